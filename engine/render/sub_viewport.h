// Off-screen views: a node whose children form a world of their own (own camera, environment
// and lights), rendered every frame into a texture of width x height pixels, optionally with
// 4x multisampling and a transparent clear. The main world's drawing never enters it.
// capture() reads the last picture back as an image (empty in headless runs).
#pragma once
#include <functional>

#include "engine/core/image.h"
#include "engine/core/node.h"
#include "engine/render/render_target.h"

namespace zul {

class SubViewport : public Node {
public:
    SubViewport() : Node("SubViewport") {}
    SubViewport(int w, int h) : Node("SubViewport"), width(w), height(h) {}
    ~SubViewport() override;

    int width = 512;
    int height = 512;
    bool msaa_4x = false;
    bool transparent_bg = false;
    bool active = true;  // rendered every frame while true
    // Optional 2D layers drawn into the view's target before and after the 3D world (the
    // target is bound and the GL viewport set to the view's size when they run). For the
    // background layer to show, give the view's environment the KEEP background.
    std::function<void(int w, int h)> draw_background;
    std::function<void(int w, int h)> draw_overlay;

    // The last rendered picture, RGBA, top row first; empty when never rendered or headless.
    Image capture() const;
    // The GL texture holding the picture (0 when none), for drawing it elsewhere.
    unsigned texture_id() const;
    uint64_t frames_rendered() const { return _frames; }

    // GPU side, managed by the renderer.
    RenderTarget target;
    uint64_t _frames = 0;
};

}  // namespace zul
