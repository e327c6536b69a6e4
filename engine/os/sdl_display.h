// The window display: an SDL2 window with a GL 3.3 core context (or GLES 3.0 when asked for
// with ZUL_GLES=1, or when core is refused), vsync when the driver allows it, high-DPI aware.
// It works the same under SDL_VIDEODRIVER=offscreen (EGL, no X server). Events are turned into
// the tree's notifications; other modules may watch raw events through `event_hook`.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/os/display.h"
#include "engine/os/os.h"

namespace zul {

class SdlDisplay : public Display {
public:
    ~SdlDisplay() override;

    std::string server_name() const override;
    // Drawable size in pixels (larger than the window's size in points on high-DPI screens).
    int width() const override { return _pw; }
    int height() const override { return _ph; }
    double content_scale() const override { return _scale; }
    void set_capture_size(int w, int h) override;
    // The capture size when one is set (content is rendered at exactly that size).
    bool capture_size(int& w, int& h) const;

    bool poll_events(SceneTree& tree) override;
    double next_dt() override;
    void present() override;
    bool take_redraw_request() override;
    // Drawn frames wait for their turn under the cap; a frame that drew nothing waits for a
    // turn of at most 20 per second, but any input ends its wait at once.
    void wait_for_next_frame(bool drew) override;
    bool open_url(const std::string& url) override;

    void set_window_size(int w, int h);
    // The picture the desktop shows for the window (title bar, task bar): RGBA, top row first.
    // False when there is no window or the image is empty.
    bool set_window_icon(const Image& img);
    bool is_gles() const { return _gles; }
    bool vsync() const { return _vsync; }
    SDL_Window* window() const { return _window; }

    // Every SDL event, after the display handled it (input for the interface).
    std::function<void(const SDL_Event&)> event_hook;

    // Internal: use make_sdl_display.
    bool _open(int w, int h, uint32_t first_frame_rgb);

private:
    void _update_size();
    SDL_Window* _window = nullptr;
    SDL_GLContext _ctx = nullptr;
    int _pw = 0, _ph = 0;
    double _scale = 1.0;
    int _cap_w = 0, _cap_h = 0;
    bool _gles = false;
    bool _vsync = false;
    uint64_t _last_counter = 0;
    uint64_t _next_frame_due = 0;  // performance counter time the next frame may start
    bool _redraw = true;
    bool _sdl_inited = false;
};

// Opens a resizable window (default 540 x 960) with a GL context and shows a first frame of
// the plain colour (0xRRGGBB) at once, so the window is never black while the game loads;
// nullptr when no window or context can be made (the caller then runs headless).
std::unique_ptr<Display> make_sdl_display(int width = 540, int height = 960, uint32_t first_frame_rgb = 0x000000);



}  // namespace zul
