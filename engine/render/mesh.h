// Meshes: a list of surfaces (triangle lists with positions, normals and UVs, one material each)
// and the primitive meshes: plane, box, sphere, cylinder (top and bottom radius) and prism.
// The vertex data stays on the CPU for bounding boxes; the renderer uploads it on first draw.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/aabb.h"
#include "engine/render/material.h"

namespace zul {

struct Vertex {
    glm::vec3 pos{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
};

struct Surface {
    Surface();
    ~Surface();
    Surface(Surface&& o) noexcept;
    Surface& operator=(Surface&& o) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles
    MaterialPtr material;
    Aabb aabb;
    // Only in a merged surface: for each vertex, the index of the surface it came from.
    std::vector<float> slots;

    // Unique for the life of the program (a moved surface keeps its own): tells a new surface
    // from a freed one that happened to live at the same address.
    uint64_t serial = 0;

    // GPU side, managed by the renderer.
    struct Gpu {
        unsigned vao = 0, vbo = 0, ebo = 0, slot_vbo = 0;
        uint64_t context = 0;
    };
    Gpu gpu;
};

class Mesh {
public:
    std::string name;
    std::vector<Surface> surfaces;

    // Adds a surface and computes its box; returns its index.
    size_t add_surface(std::vector<Vertex> vertices, std::vector<uint32_t> indices, MaterialPtr material = nullptr);
    size_t surface_count() const { return surfaces.size(); }
    MaterialPtr surface_material(size_t i) const { return i < surfaces.size() ? surfaces[i].material : nullptr; }
    void set_surface_material(size_t i, MaterialPtr m) {
        if (i < surfaces.size()) surfaces[i].material = std::move(m);
    }
    Aabb aabb() const;
    size_t triangle_count() const;
    // All surfaces in one (with a per-vertex surface index), built on first use, so that a
    // mesh whose surfaces differ only in colour and finish is drawn in one call. Rebuilt when
    // the surface count changes; edit surfaces' vertices only before first drawing.
    Surface* merged() const;

private:
    mutable std::unique_ptr<Surface> _merged;
};

using MeshPtr = std::shared_ptr<Mesh>;

// A horizontal plane (XZ) of size x by z, facing +Y, UVs 0..1.
MeshPtr make_plane_mesh(glm::vec2 size = {2.0f, 2.0f});
// A box of the given size, centred at the origin.
MeshPtr make_box_mesh(glm::vec3 size = {1.0f, 1.0f, 1.0f});
// A sphere (an ellipsoid when height != 2 * radius) with radial segments around and rings from
// pole to pole, centred at the origin.
MeshPtr make_sphere_mesh(float radius = 0.5f, float height = 1.0f, int radial_segments = 64, int rings = 32);
// A capped cylinder along Y (a cone when one radius is 0), centred at the origin.
MeshPtr make_cylinder_mesh(float top_radius = 0.5f, float bottom_radius = 0.5f, float height = 2.0f,
                           int radial_segments = 64);
// A triangular prism: the triangle lies in the XY plane with its base along X at the bottom
// and its apex at the top, `left_to_right` (0..1) of the way across; depth along Z.
MeshPtr make_prism_mesh(glm::vec3 size = {1.0f, 1.0f, 1.0f}, float left_to_right = 0.5f);
// A square facing +Z (used for billboards and particles), centred at the origin.
MeshPtr make_quad_mesh(glm::vec2 size = {1.0f, 1.0f});

}  // namespace zul
