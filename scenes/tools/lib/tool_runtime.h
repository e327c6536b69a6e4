// What the stand-alone tool programs (icon baker, contact sheet) share: a window with a GL
// context and the game's renderer (their options are read with engine/core/cli.h, where the last
// `--name=` of a kind counts).
// Without an X server the window is an offscreen one (EGL), so the tools run on servers too.
// Frames run at a fixed step of 1/60 s, which keeps their pictures the same from run to run.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/render/renderer.h"

namespace zul {

class ToolRuntime {
public:
    ToolRuntime() = default;
    ~ToolRuntime();
    ToolRuntime(const ToolRuntime&) = delete;
    ToolRuntime& operator=(const ToolRuntime&) = delete;

    // Opens the window of w x h pixels (the main frame is rendered at exactly that size) and the
    // renderer, and attaches it to the tree. False with a message in `error` when no GL context
    // can be made.
    bool open(int w, int h, std::string* error);
    // Runs one frame: window events, the tree's frame (drawn by the renderer), presenting.
    void frame();
    void frames(int n);

    SceneTree& tree() { return *_tree; }
    Display* display() const { return _display.get(); }
    Renderer* renderer() const { return _renderer.get(); }

    static constexpr double STEP = 1.0 / 60.0;

private:
    std::unique_ptr<Display> _display;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<SceneTree> _tree;  // freed first: its views hold GL objects of the context
};

}  // namespace zul
