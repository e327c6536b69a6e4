// Frame cost of the arena-like diorama at 1080 x 1920 off-screen: 80 props of 10 models,
// 4 tanks, ground and road planes, the procedural sky and the sun's shadow map, with the toon
// look. Reports milliseconds per frame (real time: the software rasteriser works on its own
// threads) and draw calls per frame. Run with LP_NUM_THREADS unset and set to 2 to compare.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "addons/vemo_core/game_look.h"
#include "engine/core/res.h"
#include "engine/core/rng.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/render/camera.h"
#include "engine/render/model.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

using namespace zul;

namespace {

const char* PROPS[10] = {"q_nature/CommonTree_1.fbx", "q_nature/CommonTree_2.fbx", "q_nature/Bush_1.fbx",
                         "q_nature/Rock_Moss_1.fbx",  "q_nature/Rock_Moss_2.fbx",  "q_nature/Grass.fbx",
                         "q_nature/TreeStump.fbx",    "q_props/Crate.gltf",        "q_props/TrafficCone.gltf",
                         "q_props/ExplodingBarrel.gltf"};
const char* TANKS[4] = {"q_tanks/Tank2.fbx", "q_tanks/Tank.fbx", "q_tanks/Tank3.fbx", "q_tanks/Tank4.fbx"};

Node3D* place(Node* parent, const std::string& file, glm::vec3 pos, float height, float turn) {
    ModelPtr m = load_model("assets/models/" + file);
    if (!m) return nullptr;
    Node3D* n = parent->add_child(instantiate_model(*m));
    Aabb box = subtree_aabb(n, n);
    n->scale = glm::vec3(height / std::max(box.size.y, 0.001f));
    n->position = pos;
    n->set_rotation({0, turn, 0});
    return n;
}

// Builds the scene; false when a model file is missing.
bool build_diorama(SceneTree& tree) {
    GameLook->auto_toon(tree, 3.0);
    Node3D* world = tree.root()->make_child<Node3D>("Arena");
    LookSetup look = GameLook->setup(world, "day");
    look.sun->set_rotation_degrees({-46, -32, 0});
    look.sun->shadow_max_distance = 40;
    auto* cam = world->make_child<Camera3D>("Camera");
    cam->keep_aspect = KeepAspect::KEEP_WIDTH;
    cam->fov = 60;
    cam->far = 160;
    cam->position = {1.0f, 5.6f, 9.2f};
    cam->set_rotation_degrees({-42, 0, 0});
    cam->make_current();
    for (int k = 0; k < 2; ++k) {
        auto tex = std::make_shared<NoiseTexture>(256, 3, k == 0 ? 0.035 : 0.06, 1);
        tex->set_gradient(Color::from_hex(k == 0 ? "#7fae4a" : "#c9a86e"), Color::from_hex(k == 0 ? "#a3c35c" : "#e2c48e"));
        auto mat = make_standard_material(Color(1, 1, 1), 0.95f);
        mat->albedo_texture = tex;
        mat->toon = true;
        mat->uv_scale = k == 0 ? glm::vec2(14, 8) : glm::vec2(20, 2);
        auto* plane = world->make_child<MeshInstance3D>(k == 0 ? "Ground" : "Road",
                                                         make_plane_mesh(k == 0 ? glm::vec2(140, 80) : glm::vec2(140, 6.4f)));
        plane->position = k == 0 ? glm::vec3(0, 0, -12) : glm::vec3(0, 0.02f, 0.6f);
        plane->set_mark("no_toon");
        plane->cast_shadow = false;  // flat ground casts on nothing; skipping it saves a full-map raster
        plane->set_surface_override_material(0, mat);
    }
    Rng rng(7919);
    for (int i = 0; i < 80; ++i) {
        const char* file = PROPS[i % 10];
        float h = i % 10 < 2 ? 4.5f : 1.0f;
        float x = static_cast<float>(rng.randf_range(-24, 24));
        float z = i < 50 ? static_cast<float>(rng.randf_range(-15, -4.2)) : static_cast<float>(rng.randf_range(4.6, 7.0));
        if (!place(world, file, {x, 0, z}, h * static_cast<float>(rng.randf_range(0.85, 1.15)),
                   static_cast<float>(rng.randf_range(0, 6.283))))
            return false;
    }
    float xs[4] = {-2.5f, 2.5f, 3.8f, 4.6f};
    for (int i = 0; i < 4; ++i) {
        Node3D* t = place(world, TANKS[i], {xs[i], 0, 0.3f}, 1.1f, i == 0 ? 3.14159f : 0.0f);
        if (!t) return false;
        GameLook->blob_shadow(t, 1.67 / t->scale.x, 0.32);
    }
    return true;
}

void BM_RenderDiorama1080x1920(benchmark::State& state) {
    if (const char* res = std::getenv("ZUL_RES")) set_res_root(res);
    else set_res_root(ZUL_SOURCE_DIR);
    WindowOptions window{"bench", 64, 64};
    window.offscreen = true;
    auto display = make_window_display(window);
    std::string err;
    auto renderer = display ? Renderer::create(&err) : nullptr;
    if (!renderer) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    SceneTree tree;
    if (!build_diorama(tree)) {
        state.SkipWithError("diorama models missing under assets/models");
        return;
    }
    tree.frame(1.0 / 60.0);
    renderer->render_frame(tree.root(), 1080, 1920);  // warm-up: uploads meshes and textures
    glFinish();
    int draws = 0;
    for (auto _ : state) {
        tree.frame(1.0 / 60.0);
        renderer->render_frame(tree.root(), 1080, 1920);
        glFinish();  // count the rasteriser's work in the frame it belongs to
        draws = renderer->stats().draw_calls;
    }
    state.counters["draw_calls"] = draws;
    state.counters["shadow_draws"] = renderer->stats().shadow_draw_calls;
    state.counters["instances"] = renderer->stats().instances;
    state.counters["triangles"] = static_cast<double>(renderer->stats().triangles);
    state.counters["triangles"] = static_cast<double>(renderer->stats().triangles);
}
BENCHMARK(BM_RenderDiorama1080x1920)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

// The arena's two ground textures (ground and road, 256 x 256, three octaves), made at the
// start of the first battle scene: part of the time to the first full frame.
static void BM_GroundNoiseTextures(benchmark::State& state) {
    for (auto _ : state) {
        NoiseTexture ground(256, 3, 0.035, 11);
        NoiseTexture road(256, 3, 0.06, 23);
        benchmark::DoNotOptimize(ground.noise_at(7, 9) + road.noise_at(9, 7));
    }
}
BENCHMARK(BM_GroundNoiseTextures)->Unit(benchmark::kMillisecond);
