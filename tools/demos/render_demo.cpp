// render_demo: draws a small diorama (ground and road from noise textures, primitives, an
// imported tank and props, the procedural sky, the sun's shadow and a few particle bursts)
// off-screen and writes the picture.
//   render_demo --out=FILE.png [--size=WxH]
// Without a display it draws into an off-screen window (EGL), so it runs on servers too.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/game_look.h"
#include "engine/core/cli.h"
#include "engine/core/image.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/render/camera.h"
#include "engine/render/model.h"
#include "engine/render/renderer.h"

using namespace zul;

namespace {

// Builds one fixed scene in code, runs it for a short stretch of simulated time and saves a single
// frame. main settles the options first, then makes the display, the renderer and the tree, joins
// them with attach, and only then hangs objects under the world node. noise_material supplies the
// ground and road surfaces; place_model loads a model file and fits it into the scene. The exit
// code is 2 for unusable options and 1 when the window, the renderer or the picture fails.
MaterialPtr noise_material(double frequency, glm::vec2 repeats, Color low, Color high) {
    auto tex = std::make_shared<NoiseTexture>(256, 3, frequency, 7);
    tex->set_gradient(low, high);
    auto m = make_standard_material(Color(1, 1, 1), 0.95f);
    m->albedo_texture = tex;
    m->uv_scale = repeats;
    m->toon = true;
    m->toon_strength = 3.0f;
    return m;
}

// Places a model scaled to a height; false when the file cannot be read.
bool place_model(Node* parent, const std::string& path, glm::vec3 pos, float height, float turn_deg) {
    ModelPtr m = load_model(path);
    if (!m) return false;
    Node3D* inst = parent->add_child(instantiate_model(*m));
    Aabb box = subtree_aabb(inst, inst);
    // The box was measured before the scale is set, so a model 2.2 high that should be 1.1 gets
    // 0.5, for width and depth too. The 0.001 floor keeps a flat or empty box from dividing by
    // zero.
    float s = height / std::max(box.size.y, 0.001f);
    inst->scale = glm::vec3(s);
    inst->position = pos;
    inst->set_rotation_degrees({0, turn_deg, 0});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine cl = CommandLine::from_argv(argc, argv);
    const std::string out = cl.value("out");
    int w = 540, h = 960;
    std::string size_error;
    // w and h go in holding the defaults, which a run without --size keeps. Each side is capped by
    // itself: 8192 passes, 8193 is refused.
    if (!cl.read_size("size", w, h, size_error) || w > 8192 || h > 8192) {
        std::fprintf(stderr, "render_demo: bad --size (want WxH)\n");
        return 2;
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: render_demo --out=FILE.png [--size=WxH]\n");
        return 2;
    }
    if (const char* res = std::getenv("ZUL_RES")) set_res_root(res);
    std::string why;
    auto display = make_window_display({"render_demo", w, h, 0x000000, true}, &why);
    if (!display) {
        std::fprintf(stderr, "render_demo: no window or GL context: %s\n", why.c_str());
        return 1;
    }
    std::string err;
    // The display comes first because it brings the GL context. Declared earlier, it is also
    // destroyed later, so the renderer goes away while the context still stands.
    auto renderer = Renderer::create(&err);
    if (!renderer) {
        std::fprintf(stderr, "render_demo: %s\n", err.c_str());
        return 1;
    }
    display->set_capture_size(w, h);
    renderer->msaa_4x = true;
    SceneTree tree;
    set_current_display(display.get());
    renderer->attach(tree, *display);
    GameLook->auto_toon(tree, 3.0);

    Node3D* world = tree.root()->make_child<Node3D>("Diorama");
    LookSetup look = GameLook->setup(world, "day");
    look.sun->set_rotation_degrees({-46, -32, 0});

    auto* cam = world->make_child<Camera3D>("Camera");
    // The 60 degrees are held across the width and the height follows from the picture's shape: at
    // 540x960 that is about 91.5 degrees from top to bottom.
    cam->keep_aspect = KeepAspect::KEEP_WIDTH;
    cam->fov = 60;
    cam->far = 160;
    cam->position = {1.0f, 5.6f, 9.2f};
    cam->set_rotation_degrees({-36, 0, 0});
    cam->make_current();

    auto* ground = world->make_child<MeshInstance3D>("Ground", make_plane_mesh({140, 80}));
    ground->position = {0, 0, -12};
    ground->set_mark("no_toon");
    ground->cast_shadow = false;
    // 14 by 8 repeats over 140 by 80 units make tiles of 10 by 10, so the noise is not stretched.
    ground->set_surface_override_material(0, noise_material(0.035, {14, 8}, Color::from_hex("#7fae4a"), Color::from_hex("#a3c35c")));
    auto* road = world->make_child<MeshInstance3D>("Road", make_plane_mesh({140, 6.4f}));
    // Raised by 0.02 so that road and ground do not lie in one plane, where they would flicker
    // through each other.
    road->position = {0, 0.02f, 0.6f};
    road->set_mark("no_toon");
    road->cast_shadow = false;
    Color rc = Color::from_hex("#d9b77a");
    road->set_surface_override_material(0, noise_material(0.06, {20, 2}, rc.darkened(0.08f), rc.lightened(0.06f)));

    // Primitives.
    auto* ball = world->make_child<MeshInstance3D>("Ball", make_sphere_mesh(0.5f, 1.0f, 24, 12));
    ball->position = {-1.2f, 0.5f, 4.6f};
    ball->set_surface_override_material(0, make_standard_material(Color::from_hex("#e0414f"), 0.4f));
    auto* crate = world->make_child<MeshInstance3D>("Crate", make_box_mesh({1, 1, 1}));
    crate->position = {3.4f, 0.5f, 4.4f};
    crate->set_rotation_degrees({0, 25, 0});
    crate->set_surface_override_material(0, make_standard_material(Color::from_hex("#c8a060")));
    auto* pillar = world->make_child<MeshInstance3D>("Pillar", make_cylinder_mesh(0.25f, 0.45f, 2.2f, 16));
    pillar->position = {-1.5f, 1.1f, -3.5f};
    pillar->set_surface_override_material(0, make_standard_material(Color::from_hex("#8a8f99")));
    auto* flag = world->make_child<MeshInstance3D>("Pennant", make_prism_mesh({0.5f, 0.32f, 0.04f}));
    // Turned on its side, the prism's 0.5 width becomes its height: it reaches from 2.15 to 2.65,
    // its lower end 0.05 inside the pillar, whose top is at 2.2.
    flag->position = {-1.5f, 2.4f, -3.5f};
    flag->set_rotation_degrees({0, 0, -90});
    flag->set_surface_override_material(0, make_standard_material(Color::from_hex("#3aa0e6")));

    // Imported models: the player's tank and a few props (skipped when the assets are absent).
    bool tank = place_model(world, "assets/models/q_tanks/Tank2.fbx", {-2.5f, 0, 0.3f}, 1.1f, 180);
    place_model(world, "assets/models/q_tanks/Tank.fbx", {3.2f, 0, 0.3f}, 1.1f, 0);
    place_model(world, "assets/models/q_nature/CommonTree_1.fbx", {-6, 0, -7}, 4.6f, 20);
    place_model(world, "assets/models/q_nature/CommonTree_2.fbx", {5, 0, -9}, 4.8f, 70);
    place_model(world, "assets/models/q_nature/Rock_Moss_1.fbx", {1.5f, 0, -4.5f}, 0.9f, 0);
    place_model(world, "assets/models/q_props/Crate.gltf", {-5.2f, 0, -2.9f}, 0.8f, 10);
    place_model(world, "assets/models/q_props/ExplodingBarrel.gltf", {6.0f, 0, -3.1f}, 0.9f, 0);
    if (!tank) std::fprintf(stderr, "render_demo: tank model missing; drawing primitives only\n");
    for (Node* n : {static_cast<Node*>(world)}) {
        // rfind from position 0 is a test for a prefix, so both "Tank" and "Tank2" match. Only
        // direct children of world are looked at, not the nodes inside a model.
        for (const auto& c : n->children())
            if (auto* n3 = dynamic_cast<Node3D*>(c.get()); n3 && n3->name.rfind("Tank", 0) == 0) GameLook->blob_shadow(n3, 1.6, 0.32);
    }

    // Effects: a few bursts caught mid-flight.
    GameFX->burst(world, {3.2f, 0.9f, 0.3f}, "explode", Color(1.0f, 0.55f, 0.2f), 1.4);
    GameFX->burst(world, {3.2f, 1.2f, 0.3f}, "smoke", Color(0.35f, 0.33f, 0.32f, 0.7f), 1.2);
    GameFX->burst(world, {-1.2f, 1.0f, 0.3f}, "hit", Color(1.0f, 0.9f, 0.55f), 0.8);
    GameFX->burst(world, {0.0f, 2.5f, 1.0f}, "confetti", Color(1, 1, 1), 1.0);
    GameFX->burst(world, {-2.5f, 2.2f, 0.3f}, "magic", Color(1.0f, 0.9f, 0.35f), 0.7);
    GameFX->burst(world, {-3.8f, 0.1f, 0.3f}, "dust", Color(0.82f, 0.74f, 0.6f, 0.6f), 0.8);
    GameFX->burst(world, {1.0f, 1.5f, 0.5f}, "coin", Color(1.0f, 0.84f, 0.3f), 1.2);

    // The step is fixed and does not follow the clock: 12 steps of 1/60 make 0.2 seconds, which is
    // how old the bursts are in the picture. Changing the count changes how far they have spread.
    for (int i = 0; i < 12; ++i) {
        display->poll_events(tree);
        tree.frame(1.0 / 60.0);
        display->present();
    }
    Image img = renderer->capture_frame();
    if (img.empty() || !write_image(img, out)) {
        std::fprintf(stderr, "render_demo: could not write %s\n", out.c_str());
        return 1;
    }
    std::printf("render_demo: wrote %s (%dx%d, %d draw calls)\n", out.c_str(), img.width, img.height,
                renderer->stats().draw_calls);
    // The current display is a borrowed pointer, so it is cleared before the owner in this
    // function destroys the display on return.
    set_current_display(nullptr);
    return 0;
}
