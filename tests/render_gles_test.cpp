// The renderer on a GLES 3.0 context (Mesa limited to GLES 3.0): every shader builds and a
// shadowed, textured, toon-lit scene draws the same way as on GL 3.3 core.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>

#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/game_look.h"
#include "engine/core/rng.h"
#include "engine/os/display.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/sub_viewport.h"
#include "render_test_util.h"

using namespace zul;
using namespace zul::test;

namespace {

// Builds the same small scene for either context and returns its picture.
Image draw_probe_scene(GlContext& gl) {
    global_rng().seed(1);  // the same particles on both contexts
    SceneTree tree;
    GameLook->auto_toon(tree, 3.0);
    LookSetup look = GameLook->setup(tree.root(), "day");
    look.sun->set_rotation_degrees({-60, 30, 0});
    auto* cam = tree.root()->make_child<Camera3D>("cam");
    cam->look_at_from_position({0, 3, 6}, {0, 0.5f, 0});
    cam->make_current();
    auto* ground = tree.root()->make_child<MeshInstance3D>("g", make_plane_mesh({10, 10}));
    auto noise = std::make_shared<NoiseTexture>(32, 2, 0.1, 3);
    noise->set_gradient(Color(0.3f, 0.6f, 0.3f), Color(0.5f, 0.8f, 0.4f));
    auto gm = make_standard_material(Color(1, 1, 1));
    gm->albedo_texture = noise;
    ground->set_surface_override_material(0, gm);
    auto* ball = tree.root()->make_child<MeshInstance3D>("ball", make_sphere_mesh(0.7f, 1.4f, 24, 12));
    ball->position = {0, 0.8f, 0};
    ball->set_surface_override_material(0, make_standard_material(Color(0.9f, 0.3f, 0.2f), 0.5f));
    GameFX->burst(tree.root(), {1, 1, 0}, "hit", Color(1, 1, 0.5f), 1.0);
    auto* view = tree.root()->make_child<SubViewport>(16, 16);
    view->msaa_4x = true;
    view->transparent_bg = true;
    view->make_child<Camera3D>("vc")->position = {0, 0, 3};
    view->make_child<MeshInstance3D>("vb", make_box_mesh());
    return draw_frame(gl, tree, 64, 64);
}

}  // namespace

TEST(RenderGles, SameSceneOnGles30AsOnCore) {
    // The GL driver reads the version override once, when it is first loaded, and a core
    // context ignores it: set it before the first context of the process.
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 1);
    Image core;
    {
        ZUL_REQUIRE_GL(gl, 64, 64);
        EXPECT_FALSE(gl.display->is_gles());
        core = draw_probe_scene(gl);
        ASSERT_FALSE(core.empty());
    }
    setenv("ZUL_GLES", "1", 1);
    Image es;
    bool was_gles = false;
    std::string version;
    {
        GlContext gl = open_gl(64, 64);
        unsetenv("ZUL_GLES");
        unsetenv("MESA_GLES_VERSION_OVERRIDE");
        if (!gl.ok()) {
            if (in_ci()) FAIL() << "GLES context required in CI: " << gl.error;
            GTEST_SKIP() << "no GLES context: " << gl.error;
        }
        was_gles = gl.display->is_gles();
        version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        es = draw_probe_scene(gl);
    }
    EXPECT_TRUE(was_gles);
    EXPECT_NE(version.find("OpenGL ES 3.0"), std::string::npos) << version;
    ASSERT_EQ(es.width, core.width);
    // The pictures agree closely (particles are random, so allow a few differing pixels).
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (std::abs(luma(es.at(x, y)) - luma(core.at(x, y))) > 24) ++differing;
    EXPECT_LT(differing, 64 * 64 / 20);
}
