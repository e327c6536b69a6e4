// An off-screen colour + depth target, optionally multisampled (4x) with a single-sample
// texture that receives the resolved picture. Used for the frame (so that it can be captured
// and scaled to the window) and for off-screen views.
#pragma once
#include <cstdint>

#include "engine/core/image.h"

namespace zul {

struct RenderTarget {
    unsigned fbo = 0, color_tex = 0, depth_rb = 0;           // resolved, single sample
    unsigned msaa_fbo = 0, msaa_color_rb = 0, msaa_depth_rb = 0;  // only with multisampling
    int w = 0, h = 0;
    bool msaa = false;
    uint64_t context = 0;
};

// (Re)creates the target when its size, sampling or context changed; false without a context
// or when the framebuffer is incomplete.
bool target_ensure(RenderTarget& t, int w, int h, bool msaa);
// Binds the framebuffer to draw into (the multisampled one when present) and sets the viewport.
void target_bind_draw(const RenderTarget& t);
// Copies the multisampled picture into the texture (nothing without multisampling).
void target_resolve(const RenderTarget& t);
// The resolved picture, RGBA, top row first; empty when the target does not exist.
Image target_read(const RenderTarget& t);
void target_release(RenderTarget& t);

}  // namespace zul
