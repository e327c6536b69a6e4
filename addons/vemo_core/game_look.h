// GameLook: the kit's look of 3D scenes. auto_toon() gives every mesh of a scene tree the toon
// look (now and whenever one enters), except below nodes marked "no_toon"; setup() builds the
// "day" environment with a procedural sky and a sun under a root; blob_shadow() puts a soft
// round shadow on the ground under a node. Headless runs build the same nodes (nothing draws).
#pragma once
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_instance.h"

namespace zul {

struct LookSetup {
    WorldEnvironment* env_node = nullptr;
    Environment* env = nullptr;               // its sky is env->sky (a procedural sky material)
    ProceduralSkyMaterial* sky = nullptr;
    DirectionalLight3D* sun = nullptr;
};

class SceneLook {
public:
    // From now on every mesh in the tree draws its standard materials toon-shaded with this
    // strength; a later call changes the strength. Meshes below a "no_toon" node keep their look.
    void auto_toon(SceneTree& tree, double strength);
    // Builds environment, sky and sun under root for a preset ("day"; unknown names give "day").
    LookSetup setup(Node* root, const std::string& preset = "day");
    // A soft dark disc of `size` across on the ground under `node`, moving with it; `strength`
    // is its darkness (alpha at the centre). Returns the shadow node.
    MeshInstance3D* blob_shadow(Node* node, double size, double strength);

    double toon_strength() const { return _strength; }

private:
    double _strength = 0.0;
    SceneTree* _tree = nullptr;
    uint64_t _connection = 0;
};

SceneLook& scene_look_instance();
inline SceneLook* GameLook = &scene_look_instance();

}  // namespace zul
