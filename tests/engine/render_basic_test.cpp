// Scenes drawn off-screen and checked by their pixels: lighting, shadows, sky, clear alpha,
// overlay and no-depth materials, and the window display facts.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_device.h"
#include "engine/render/light.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/sub_viewport.h"
#include "render_test_util.h"

using namespace zul;
using namespace zul::test;

namespace {

struct Stage {
    Camera3D* cam = nullptr;
    DirectionalLight3D* sun = nullptr;
    WorldEnvironment* env = nullptr;
};

// A camera at (0, 0, 4) looking down -Z, a plain dark background and a sun.
Stage make_stage(Node* root, glm::vec3 sun_rot_deg) {
    Stage s;
    s.env = root->make_child<WorldEnvironment>();
    s.env->environment->background = Background::COLOR;
    s.env->environment->background_color = Color(0.1f, 0.1f, 0.1f);
    s.env->environment->ambient_color = Color(1, 1, 1);
    s.env->environment->ambient_energy = 0.15f;
    s.cam = root->make_child<Camera3D>("cam");
    s.cam->position = {0, 0, 4};
    s.cam->fov = 50;
    s.cam->current = true;
    s.sun = root->make_child<DirectionalLight3D>("sun");
    s.sun->set_rotation_degrees(sun_rot_deg);
    return s;
}

}  // namespace

TEST(RenderScene, LitSphereIsBrighterOnTheLitSide) {
    ZUL_REQUIRE_GL(gl, 64, 64);
    SceneTree tree;
    // Sun turned +90 degrees about Y: its -Z axis points to -X, so light travels toward -X and
    // the sphere's +X side faces it.
    make_stage(tree.root(), {0, 90, 0});
    auto* ball = tree.root()->make_child<MeshInstance3D>("ball", make_sphere_mesh(1.0f, 2.0f, 32, 16));
    ball->set_surface_override_material(0, make_standard_material(Color(0.8f, 0.8f, 0.8f)));
    Image img = draw_frame(gl, tree, 64, 64);
    ASSERT_FALSE(img.empty());
    int right = luma(img.at(44, 32));
    int left = luma(img.at(20, 32));
    EXPECT_GT(right, left + 60) << "right " << right << " left " << left;
    EXPECT_GT(left, luma(img.at(2, 2)));  // ambient still lights the dark side above the background
}

TEST(RenderScene, TransparentClearReadsAlphaZero) {
    ZUL_REQUIRE_GL(gl, 32, 32);
    SceneTree tree;
    Stage s = make_stage(tree.root(), {-45, 0, 0});
    s.env->environment->background = Background::TRANSPARENT;
    auto* box = tree.root()->make_child<MeshInstance3D>("box", make_box_mesh({1, 1, 1}));
    box->set_surface_override_material(0, make_standard_material(Color(1, 0, 0)));
    Image img = draw_frame(gl, tree, 32, 32);
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(img.at(1, 1).a, 0);
    EXPECT_EQ(img.at(16, 16).a, 255);
    EXPECT_GT(img.at(16, 16).r, 100);
}

TEST(RenderScene, SunShadowFallsUnderTheBlocker) {
    ZUL_REQUIRE_GL(gl, 64, 64);
    SceneTree tree;
    // Straight-down sun: -Z turned -90 degrees about X points down.
    Stage s = make_stage(tree.root(), {-90, 0, 0});
    s.sun->shadow_enabled = true;
    s.sun->shadow_max_distance = 30.0f;
    // An oblique camera sees the ground under the blocker past the blocker's front edge.
    s.cam->look_at_from_position({0, 4, 8}, {0, 0, 0});
    auto* ground = tree.root()->make_child<MeshInstance3D>("ground", make_plane_mesh({20, 20}));
    ground->set_surface_override_material(0, make_standard_material(Color(0.9f, 0.9f, 0.9f)));
    auto* blocker = tree.root()->make_child<MeshInstance3D>("blocker", make_box_mesh({2, 0.2f, 2}));
    blocker->position = {-20, 2, 0};  // out of the way first
    blocker->set_surface_override_material(0, make_standard_material(Color(0.9f, 0.9f, 0.9f)));
    glm::vec2 probe = s.cam->unproject_position({2, 0, 0.3f}, {64, 64});
    glm::vec2 far_probe = s.cam->unproject_position({-2, 0, 0.3f}, {64, 64});
    int px = static_cast<int>(probe.x), py = static_cast<int>(probe.y);
    int fx = static_cast<int>(far_probe.x), fy = static_cast<int>(far_probe.y);
    Image lit = draw_frame(gl, tree, 64, 64);
    ASSERT_FALSE(lit.empty());
    blocker->position = {2, 2, 0};  // floats right over the probe point
    Image shadowed = draw_frame(gl, tree, 64, 64);
    int before = luma(lit.at(px, py)), after = luma(shadowed.at(px, py));
    EXPECT_GT(before, after + 80) << "before " << before << " after " << after;
    EXPECT_NEAR(luma(shadowed.at(fx, fy)), luma(lit.at(fx, fy)), 6);  // ground away from it stays lit
    // Without shadows the same point is lit again.
    s.sun->shadow_enabled = false;
    EXPECT_NEAR(luma(draw_frame(gl, tree, 64, 64).at(px, py)), before, 6);
    // A mesh that does not cast shadows leaves the ground lit.
    s.sun->shadow_enabled = true;
    blocker->cast_shadow = false;
    EXPECT_NEAR(luma(draw_frame(gl, tree, 64, 64).at(px, py)), before, 6);
}

TEST(RenderScene, SkyShowsTopColourAboveAndHorizonAtEyeLevel) {
    ZUL_REQUIRE_GL(gl, 32, 64);
    SceneTree tree;
    Stage s = make_stage(tree.root(), {-45, 0, 0});
    auto sky = std::make_shared<ProceduralSkyMaterial>();
    sky->sky_top_color = Color(0, 0, 1);
    sky->sky_horizon_color = Color(1, 0, 0);
    sky->ground_horizon_color = Color(1, 0, 0);
    sky->ground_bottom_color = Color(0, 1, 0);
    s.env->environment->background = Background::SKY;
    s.env->environment->sky = sky;
    s.cam->fov = 170.0f;  // nearly straight up and down at the top and bottom rows
    s.cam->keep_aspect = KeepAspect::KEEP_HEIGHT;
    Image img = draw_frame(gl, tree, 32, 64);
    ASSERT_FALSE(img.empty());
    Image::Rgba top = img.at(16, 0), bottom = img.at(16, 63);
    EXPECT_GT(top.b, 180);
    EXPECT_LT(top.r, 80);
    EXPECT_GT(bottom.g, 150);
    EXPECT_LT(bottom.r, 110);
    // A narrow view straight at the horizon sees the horizon colour.
    s.cam->fov = 10.0f;
    Image level = draw_frame(gl, tree, 32, 64);
    Image::Rgba mid = level.at(16, 31);
    EXPECT_GT(mid.r, 200);
    EXPECT_LT(mid.b, 60);
    EXPECT_EQ(mid.a, 255);
}

TEST(RenderScene, OverlayDarkensTheMesh) {
    ZUL_REQUIRE_GL(gl, 32, 32);
    SceneTree tree;
    Stage s = make_stage(tree.root(), {-30, 20, 0});
    s.env->environment->ambient_energy = 1.0f;
    auto* box = tree.root()->make_child<MeshInstance3D>("box", make_box_mesh({2, 2, 2}));
    box->set_surface_override_material(0, make_unshaded_material(Color(0.9f, 0.9f, 0.9f)));
    int plain = luma(draw_frame(gl, tree, 32, 32).at(16, 16));
    box->material_overlay = make_unshaded_material(Color(0.06f, 0.05f, 0.05f, 0.72f), true);
    Image img = draw_frame(gl, tree, 32, 32);
    int dark = luma(img.at(16, 16));
    // 0.9 * 0.28 + 0.05 * 0.72 = 0.29 -> about 73 of 255.
    EXPECT_GT(plain, 220);
    EXPECT_NEAR(dark, 73, 8);
    EXPECT_LT(luma(img.at(1, 1)), 40);  // the overlay stays on the mesh: background untouched
}

TEST(RenderScene, NoDepthQuadDrawsOverTheModelByPriority) {
    ZUL_REQUIRE_GL(gl, 32, 32);
    SceneTree tree;
    make_stage(tree.root(), {-30, 20, 0});
    auto* box = tree.root()->make_child<MeshInstance3D>("box", make_box_mesh({2, 2, 2}));
    box->set_surface_override_material(0, make_unshaded_material(Color(1, 0, 0)));
    // Two quads behind the box: without depth testing they still show, priority 10 over 9.
    auto* back = tree.root()->make_child<MeshInstance3D>("outline", make_quad_mesh({3.0f, 3.0f}));
    back->position = {0, 0, -2};
    auto outline = make_unshaded_material(Color(0, 0, 1), true);
    outline->no_depth_test = true;
    outline->render_priority = 9;
    outline->billboard = true;
    back->set_surface_override_material(0, outline);
    auto* front = tree.root()->make_child<MeshInstance3D>("text", make_quad_mesh({1.0f, 1.0f}));
    front->position = {0, 0, -2.5f};  // even further back, yet drawn last
    auto text = outline->duplicate();
    text->albedo = Color(0, 1, 0);
    text->render_priority = 10;
    front->set_surface_override_material(0, text);
    Image img = draw_frame(gl, tree, 32, 32);
    ASSERT_FALSE(img.empty());
    Image::Rgba c = img.at(16, 16);
    EXPECT_GT(c.g, 200);
    EXPECT_LT(c.r, 30);
    // Inside the outline quad but outside the text quad: the outline's blue, over the red box.
    Image::Rgba o = img.at(16, 10);
    EXPECT_GT(o.b, 200);
    EXPECT_LT(o.r, 30);
    // A depth-tested quad at the same place stays hidden behind the box.
    text->no_depth_test = false;
    outline->no_depth_test = false;
    Image hidden = draw_frame(gl, tree, 32, 32);
    EXPECT_GT(hidden.at(16, 16).r, 200);
}

TEST(RenderScene, SurfacesThatDifferOnlyInColourShareOneDraw) {
    ZUL_REQUIRE_GL(gl, 64, 32);
    SceneTree tree;
    Stage s = make_stage(tree.root(), {-30, 20, 0});
    tree.root()->remove_child(s.sun);  // no shadow pass: count only the mesh draws
    s.env->environment->ambient_energy = 1.0f;
    s.cam->projection = Projection::ORTHOGONAL;
    s.cam->size = 4.0f;
    // One mesh of two surfaces: a left box and a right box.
    auto mesh = std::make_shared<Mesh>();
    for (int side = 0; side < 2; ++side) {
        MeshPtr box = make_box_mesh({0.8f, 0.8f, 0.8f});
        std::vector<Vertex> v = box->surfaces[0].vertices;
        for (Vertex& x : v) x.pos.x += side == 0 ? -1.0f : 1.0f;
        mesh->add_surface(v, box->surfaces[0].indices,
                          make_standard_material(side == 0 ? Color(1, 0, 0) : Color(0, 0, 1)));
    }
    // Ten instances in a row along the depth axis, each showing both colours.
    for (int i = 0; i < 10; ++i) {
        auto* mi = tree.root()->make_child<MeshInstance3D>("m", mesh);
        mi->position = {0, 0, -1.0f * i};
    }
    Image img = draw_frame(gl, tree, 64, 32);
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(gl.renderer->stats().draw_calls, 1);
    EXPECT_EQ(gl.renderer->stats().instances, 10);
    Image::Rgba left = img.at(24, 16), right = img.at(40, 16);  // 8 px per unit, centre at 32
    EXPECT_GT(left.r, 150);
    EXPECT_LT(left.b, 30);
    EXPECT_GT(right.b, 150);
    EXPECT_LT(right.r, 30);
}

TEST(RenderScene, ToonShadingBandsTheLight) {
    ZUL_REQUIRE_GL(gl, 64, 64);
    auto distinct_levels = [&](bool toon) {
        SceneTree tree;
        make_stage(tree.root(), {0, 90, 0});
        auto* ball = tree.root()->make_child<MeshInstance3D>("ball", make_sphere_mesh(1.0f, 2.0f, 48, 24));
        auto mat = make_standard_material(Color(0.8f, 0.8f, 0.8f));
        mat->toon = toon;
        mat->toon_strength = 3.0f;
        mat->rim = 0.0f;
        ball->set_surface_override_material(0, mat);
        Image img = draw_frame(gl, tree, 64, 64);
        std::set<int> levels;
        for (int x = 14; x < 50; ++x) levels.insert(luma(img.at(x, 32)) / 4);
        return levels.size();
    };
    size_t smooth = distinct_levels(false), banded = distinct_levels(true);
    EXPECT_GT(smooth, 12u);
    EXPECT_LE(banded, 8u) << "smooth " << smooth;
}

TEST(RenderScene, PointLightLightsOnlyWithinItsRange) {
    ZUL_REQUIRE_GL(gl, 64, 64);
    SceneTree tree;
    Stage s = make_stage(tree.root(), {0, 0, 0});
    tree.root()->remove_child(s.sun);  // only the point light and a little ambient
    s.cam->look_at_from_position({0, 8, 0.01f}, {0, 0, 0});
    auto* ground = tree.root()->make_child<MeshInstance3D>("ground", make_plane_mesh({20, 20}));
    ground->set_surface_override_material(0, make_standard_material(Color(1, 1, 1)));
    auto* lamp = tree.root()->make_child<OmniLight3D>("lamp");
    lamp->position = {0, 0.5f, 0};
    lamp->color = Color(1.0f, 0.75f, 0.4f);
    lamp->range = 2.0f;
    lamp->energy = 1.5f;
    glm::vec2 under = s.cam->unproject_position({0, 0, 0}, {64, 64});
    glm::vec2 away = s.cam->unproject_position({3, 0, 0}, {64, 64});
    Image img = draw_frame(gl, tree, 64, 64);
    Image::Rgba lit = img.at(int(under.x), int(under.y)), dark = img.at(int(away.x), int(away.y));
    EXPECT_GT(lit.r, 200);
    EXPECT_GT(lit.r, lit.b + 40);  // the light's warm colour
    EXPECT_LT(luma(dark), 50);     // beyond the range: ambient only
    lamp->energy = 0.0f;           // a flash at rest lights nothing
    Image off = draw_frame(gl, tree, 64, 64);
    EXPECT_LT(luma(off.at(int(under.x), int(under.y))), 50);
}

TEST(RenderScene, EmissiveSurfaceGlowsWithoutLight) {
    ZUL_REQUIRE_GL(gl, 32, 32);
    SceneTree tree;
    Stage s = make_stage(tree.root(), {0, 0, 0});
    tree.root()->remove_child(s.sun);
    s.env->environment->ambient_energy = 0.0f;
    auto* shell = tree.root()->make_child<MeshInstance3D>("shell", make_sphere_mesh(1.0f, 2.0f, 16, 8));
    auto mat = make_standard_material(Color(0.2f, 0.2f, 0.2f));
    mat->emission_enabled = true;
    mat->emission = Color(1.0f, 0.45f, 0.25f);
    mat->emission_energy = 0.8f;
    shell->set_surface_override_material(0, mat);
    Image::Rgba c = draw_frame(gl, tree, 32, 32).at(16, 16);
    EXPECT_NEAR(c.r, 204, 4);  // 1.0 * 0.8
    EXPECT_NEAR(c.g, 92, 4);   // 0.45 * 0.8
}

// Drawing a world tells its camera the size it is seen at: the frame's size for the main world
// (also where the 3D scene is drawn at fewer pixels and scaled up) and an off-screen view's own
// size for the camera inside it.
TEST(RenderScene, DrawingTellsEachCameraItsViewSize) {
    ZUL_REQUIRE_GL(gl, 64, 64);
    SceneTree tree;
    Stage s = make_stage(tree.root(), {-60, 0, 0});
    auto* view = tree.root()->make_child<SubViewport>(40, 24);
    auto* inner = view->make_child<Camera3D>("inner");
    inner->set_viewport_size({7, 7});  // stale: the view's drawing replaces it
    struct Case {
        const char* what;
        int w, h;
        float scale;
    };
    for (const Case& c : {Case{"portrait", 54, 96, 1.0f}, Case{"landscape", 96, 54, 1.0f}, Case{"scaled down", 90, 60, 0.5f}}) {
        SCOPED_TRACE(c.what);
        gl.renderer->render_scale = c.scale;
        draw_frame(gl, tree, c.w, c.h);
        EXPECT_EQ(s.cam->viewport_size(), glm::vec2(c.w, c.h));
        EXPECT_EQ(inner->viewport_size(), glm::vec2(40, 24));
    }
}

// Every program (the 3D passes' and the interface's) is built by one call, which says which step
// failed and why.
TEST(RenderPrograms, BuildingNamesTheStepThatFailed) {
    ZUL_REQUIRE_GL(gl, 16, 16);
    const std::string vs = "out vec4 v_tint;\nvoid main() { v_tint = vec4(1.0); gl_Position = vec4(0.0); }\n";
    const std::string fs = "in vec4 v_tint;\nout vec4 frag;\nvoid main() { frag = v_tint; }\n";
    struct Case {
        const char* what;
        std::string vs, fs;
        const char* log_starts;  // nullptr: the program builds
    };
    const Case cases[] = {
        {"both stages sound", vs, fs, nullptr},
        {"vertex stage broken", "void main() { gl_Position = no_such_thing; }\n", fs, "vertex shader: "},
        {"fragment stage broken", vs, "out vec4 frag;\nvoid main() { frag = 1.0 + ; }\n", "fragment shader: "},
        // Each stage compiles, but the fragment stage calls a function nothing defines.
        {"stages that do not link", vs, "out vec4 frag;\nvec4 tint();\nvoid main() { frag = tint(); }\n", "link: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        const unsigned prog = gl_make_program(c.vs, c.fs, &log);
        if (!c.log_starts) {
            EXPECT_NE(prog, 0u) << log;
            EXPECT_EQ(log, "");
            glDeleteProgram(prog);
            continue;
        }
        EXPECT_EQ(prog, 0u);
        EXPECT_EQ(log.rfind(c.log_starts, 0), 0u) << log;
        EXPECT_GT(log.size(), std::string(c.log_starts).size()) << "the driver's reason follows";
    }
}
