// Scenes drawn off-screen and checked by their pixels: lighting, shadows, sky, clear alpha,
// overlay and no-depth materials, and the window display facts.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_instance.h"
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
