// Shared set-up of the render tests: an off-screen window with a GL context (no X server
// needed), a renderer, and small pixel helpers. Without a context the tests fail in CI and are
// skipped elsewhere.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/render/renderer.h"

namespace zul::test {

struct GlContext {
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
    std::string error;
    bool ok() const { return display && renderer; }
};

inline GlContext open_gl(int w = 64, int h = 64) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    GlContext c;
    std::string why;
    WindowOptions window{"test", w, h};
    window.offscreen = true;
    c.display = make_window_display(window, &why);
    if (!c.display) {
        c.error = "no window/context: " + why;
        return c;
    }
    c.renderer = Renderer::create(&c.error);
    return c;
}

inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

// Renders one frame of the tree at w x h and returns the picture.
inline Image draw_frame(GlContext& c, SceneTree& tree, int w, int h) {
    tree.frame(1.0 / 60.0);
    c.renderer->render_frame(tree.root(), w, h);
    return c.renderer->capture_frame();
}

inline int luma(const Image::Rgba& p) { return (p.r * 299 + p.g * 587 + p.b * 114) / 1000; }

}  // namespace zul::test

// Opens the context into `var`, failing in CI and skipping elsewhere when none can be made.
#define ZUL_REQUIRE_GL(var, w, h)                                                       \
    zul::test::GlContext var = zul::test::open_gl(w, h);                                \
    if (!var.ok()) {                                                                    \
        if (zul::test::in_ci()) FAIL() << "GL context required in CI: " << var.error;  \
        GTEST_SKIP() << "no GL context: " << var.error;                                 \
    }
