#include "scenes/tools/lib/tool_runtime.h"

#include <cstdlib>



namespace zul {

ToolRuntime::~ToolRuntime() {
    if (_tree && _renderer) _renderer->detach(*_tree);
    _tree.reset();
    _renderer.reset();
    if (current_display() == _display.get()) set_current_display(nullptr);
    _display.reset();
}

bool ToolRuntime::open(int w, int h, std::string* error) {
    WindowOptions window;
    window.title = "tool";
    window.width = w;
    window.height = h;
    window.offscreen_without_screen = true;  // no X server and no Wayland: an off-screen window
    std::string why;
    _display = make_window_display(window, &why);
    if (!_display) {
        if (error) *error = "no window or GL context: " + why;
        return false;
    }
    _display->set_capture_size(w, h);
    std::string err;
    _renderer = Renderer::create(&err);
    if (!_renderer) {
        if (error) *error = "renderer: " + err;
        return false;
    }
    _tree = std::make_unique<SceneTree>();
    set_current_display(_display.get());
    _renderer->attach(*_tree, *_display);
    return true;
}

void ToolRuntime::frame() {
    _display->poll_events(*_tree);
    _tree->frame(STEP);
    _display->present();
    // Let the frame finish before the next one starts. Off-screen (no window swap to wait on),
    // llvmpipe otherwise lets a frame's drawing overlap the next one's, and on busy scenes
    // triangles then go missing at random; the tools' pictures must not depend on timing.
    _renderer->finish();
}

void ToolRuntime::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

}  // namespace zul
