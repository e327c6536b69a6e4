// Frames that would look the same are not drawn again, any change draws, and the window loop's
// frame-rate cap paces frames while input still ends an idle wait at once.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_instance.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/widgets.h"
#include "render_test_util.h"

using namespace zul;
using namespace zul::test;

TEST(RenderFrameSkip, OnlyFramesThatChangeAreDrawn) {
    ZUL_REQUIRE_GL(gl, 64, 64);
    SceneTree tree;
    auto* we = tree.root()->make_child<WorldEnvironment>();
    we->environment->background_color = Color(0.1f, 0.1f, 0.4f);
    auto* cam = tree.root()->make_child<Camera3D>("cam");
    cam->look_at_from_position({0, 2, 6}, {0, 0, 0});
    auto* sun = tree.root()->make_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    auto mat = make_standard_material(Color(1, 0, 0));
    auto* box = tree.root()->make_child<MeshInstance3D>("box", make_box_mesh());
    box->material_override = mat;
    uint64_t overlay_sig = 7;
    gl.renderer->draw_overlay = [](int, int) {};
    gl.renderer->overlay_signature = [&overlay_sig](int, int) { return overlay_sig; };
    gl.renderer->attach(tree, *gl.display);
    gl.display->poll_events(tree);
    auto frame = [&] {
        tree.frame(1.0 / 60.0);
        return tree.drew_last_frame();
    };
    ASSERT_TRUE(frame());
    const Image first = gl.renderer->capture_frame();
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
    EXPECT_EQ(tree.frames_drawn(), 1u);
    EXPECT_EQ(gl.renderer->capture_frame().pixels, first.pixels);  // the kept picture

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"box moved", [&] { box->position.x += 0.25f; }},
        {"box turned", [&] { box->set_rotation_degrees({0, 30, 0}); }},
        {"colour changed", [&] { mat->albedo = Color(0, 1, 0); }},
        {"box hidden", [&] { box->visible = false; }},
        {"box shown", [&] { box->visible = true; }},
        {"new mesh of another shape", [&] { box->mesh = make_box_mesh({2.0f, 0.5f, 1.0f}); }},
        {"camera moved", [&] { cam->look_at_from_position({1, 2, 6}, {0, 0, 0}); }},
        {"background changed", [&] { we->environment->background_color = Color(0.4f, 0.1f, 0.1f); }},
        {"sun dimmed", [&] { sun->energy = 0.5f; }},
        {"interface changed", [&] { ++overlay_sig; }},
        {"capture size changed", [&] { gl.display->set_capture_size(48, 80); }},
        {"window lost its picture", [&] {
             SDL_Event ev{};
             ev.type = SDL_WINDOWEVENT;
             ev.window.event = SDL_WINDOWEVENT_EXPOSED;
             SDL_PushEvent(&ev);
             gl.display->poll_events(tree);
         }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(frame()) << c.what;
        EXPECT_FALSE(frame()) << "nothing changed after: " << c.what;
    }
    // Switched off, every frame draws.
    gl.renderer->skip_unchanged_frames = false;
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    // An overlay without a signature cannot be compared: every frame draws.
    gl.renderer->skip_unchanged_frames = true;
    gl.renderer->overlay_signature = nullptr;
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    gl.renderer->detach(tree);
}

TEST(RenderFrameSkip, InterfaceSignatureFollowsWhatIsShown) {
    // Layout and draw lists need no GL: this runs anywhere.
    SceneTree tree;
    auto* canvas = tree.root()->make_child<UiCanvas>();
    auto* label = canvas->make_child<Label>("-10");
    label->set_text("-10");
    auto* panel = canvas->make_child<Panel>();
    panel->set_custom_minimum_size({100, 100});
    StyleBox look;
    look.bg = Color(0.2f, 0.3f, 0.9f);
    panel->set_style(look);
    const uint64_t a = canvas->draw_signature(540, 960);
    EXPECT_EQ(canvas->draw_signature(540, 960), a);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"text", [&] { label->set_text("-12"); }, [&] { label->set_text("-10"); }},
        {"colour", [&] { label->set_modulate(Color(1, 0, 0)); }, [&] { label->set_modulate(Color(1, 1, 1)); }},
        {"hidden", [&] { panel->set_visible(false); }, [&] { panel->set_visible(true); }},
        {"viewport", [] {}, [] {}},
    };
    for (const Case& c : cases) {
        c.change();
        const bool viewport = std::string(c.what) == "viewport";
        EXPECT_NE(canvas->draw_signature(viewport ? 960 : 540, viewport ? 540 : 960), a) << c.what;
        c.undo();
        EXPECT_EQ(canvas->draw_signature(540, 960), a) << "undone: " << c.what;
    }
}

TEST(RenderFramePacing, CapPacesFramesAndInputEndsAnIdleWait) {
    ZUL_REQUIRE_GL(gl, 32, 32);
    SceneTree tree;
    gl.display->poll_events(tree);
    ASSERT_FALSE(gl.display->is_headless());
    // The cap paces frames even where the driver claims vsync (off-screen and virtual screens
    // accept a swap interval and then never wait).
    // Ten drawn frames under a cap of 50 take at least nine intervals of 20 ms.
    gl.display->set_frame_rate_cap(50);
    gl.display->wait_for_next_frame(true);
    const int64_t t0 = monotonic_ms();
    for (int i = 0; i < 10; ++i) gl.display->wait_for_next_frame(true);
    EXPECT_GE(monotonic_ms() - t0, 9 * 20 - 2);
    // Frames that draw nothing only look for change, at most 20 times a second.
    gl.display->set_frame_rate_cap(60);
    gl.display->wait_for_next_frame(false);
    const int64_t t_idle = monotonic_ms();
    for (int i = 0; i < 5; ++i) gl.display->wait_for_next_frame(false);
    EXPECT_GE(monotonic_ms() - t_idle, 4 * 50 - 2);
    // A frame that drew nothing waits for its turn (one second here) unless input arrives.
    gl.display->set_frame_rate_cap(1);
    gl.display->wait_for_next_frame(false);
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&ev);
    const int64_t t1 = monotonic_ms();
    gl.display->wait_for_next_frame(false);
    EXPECT_LT(monotonic_ms() - t1, 500);
    gl.display->poll_events(tree);
    EXPECT_EQ(gl.display->frame_rate_cap(), 1);
    gl.display->set_frame_rate_cap(0);
    EXPECT_EQ(gl.display->frame_rate_cap(), 1);  // never zero or below
}

// A world that stands still behind a changing interface (a popup over a paused game) is kept and
// only the interface is drawn again; the kept picture is the one the world would draw. At a
// render scale below 1 the world draws at fewer pixels and the frame keeps its full size.
TEST(RenderFrameSkip, AStillWorldIsKeptBehindAChangingOverlayAndScalesUp) {
    ZUL_REQUIRE_GL(gl, 64, 64);
    SceneTree tree;
    auto* we = tree.root()->make_child<WorldEnvironment>();
    we->environment->background_color = Color(0.1f, 0.1f, 0.4f);
    auto* cam = tree.root()->make_child<Camera3D>("cam");
    cam->look_at_from_position({0, 2, 6}, {0, 0, 0});
    auto* sun = tree.root()->make_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    auto* box = tree.root()->make_child<MeshInstance3D>("box", make_box_mesh());
    box->material_override = make_standard_material(Color(1, 0, 0));
    uint64_t overlay_sig = 1;
    gl.renderer->draw_overlay = [](int, int) {};
    gl.renderer->overlay_signature = [&overlay_sig](int, int) { return overlay_sig; };
    gl.renderer->attach(tree, *gl.display);
    gl.display->poll_events(tree);
    auto frame = [&] {
        ++overlay_sig;  // the interface changes every frame
        tree.frame(1.0 / 60.0);
        return tree.drew_last_frame();
    };
    ASSERT_TRUE(frame());
    const Image drawn = gl.renderer->capture_frame();
    ASSERT_TRUE(frame());  // drawn again: now known to stand still, a copy is kept
    EXPECT_FALSE(gl.renderer->stats().world_kept);
    ASSERT_TRUE(frame());
    EXPECT_TRUE(gl.renderer->stats().world_kept);
    EXPECT_EQ(gl.renderer->stats().draw_calls, 0) << "the kept world is not drawn";
    EXPECT_EQ(gl.renderer->capture_frame().pixels, drawn.pixels);
    box->position.x += 0.5f;
    ASSERT_TRUE(frame());
    EXPECT_FALSE(gl.renderer->stats().world_kept) << "a world that moved is drawn";
    EXPECT_GT(gl.renderer->stats().draw_calls, 0);

    gl.renderer->render_scale = 0.5f;
    ASSERT_TRUE(frame());
    EXPECT_FLOAT_EQ(gl.renderer->stats().render_scale, 0.5f);
    const Image half = gl.renderer->capture_frame();
    EXPECT_EQ(half.width, drawn.width) << "the frame keeps its size; the world is scaled up";
    EXPECT_EQ(half.height, drawn.height);
    // The scaled-up world still shows the red box in the middle and the background at the corner.
    const uint8_t* mid = &half.pixels[(size_t(half.height / 2) * half.width + half.width / 2) * 4];
    EXPECT_GT(mid[0], 100);
    EXPECT_LT(mid[2], 100);
    const uint8_t* corner = &half.pixels[0];
    EXPECT_GT(corner[2], corner[0]);
}
