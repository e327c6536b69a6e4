// Mesh instances: a Node3D that draws a mesh, with per-surface override materials, a
// material over the whole mesh and an overlay material drawn over every surface with blending.
// MultiMeshInstance3D draws one mesh many times with per-instance transforms and colours in a
// single instanced draw (particles, scattered props).
#pragma once
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/node3d.h"

namespace zul {

class MeshInstance3D : public Node3D {
public:
    MeshInstance3D() = default;
    explicit MeshInstance3D(std::string node_name, MeshPtr m = nullptr) : Node3D(std::move(node_name)), mesh(std::move(m)) {}

    MeshPtr mesh;
    MaterialPtr material_override;  // replaces every surface's material when set
    MaterialPtr material_overlay;   // drawn over every surface, blended
    bool cast_shadow = true;
    // Set by the kit's toon look: standard materials of this instance are drawn toon-shaded with
    // this strength (0: off).
    float toon_strength = 0.0f;

    size_t surface_count() const { return mesh ? mesh->surface_count() : 0; }
    void set_surface_override_material(size_t i, MaterialPtr m);
    MaterialPtr surface_override_material(size_t i) const;
    // The material that is drawn for a surface: the whole-mesh material, else the surface's
    // override, else the mesh's own surface material.
    MaterialPtr active_material(size_t i) const;
    // The mesh's box in this node's own frame (empty without a mesh).
    Aabb local_aabb() const { return mesh ? mesh->aabb() : Aabb{}; }

private:
    std::vector<MaterialPtr> _overrides;
};

class MultiMeshInstance3D : public Node3D {
public:
    MultiMeshInstance3D() = default;
    explicit MultiMeshInstance3D(std::string node_name) : Node3D(std::move(node_name)) {}

    MeshPtr mesh;
    MaterialPtr material;  // every surface; the mesh's own materials when null
    bool cast_shadow = false;
    // Per instance: a transform in this node's frame and a colour multiplied into the albedo.
    std::vector<glm::mat4> transforms;
    std::vector<Color> colors;
};

}  // namespace zul
