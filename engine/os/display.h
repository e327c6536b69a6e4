// The display side of the platform, behind one small interface so that nothing above the
// platform layer knows which one runs: the headless display (no window, no GL context), the
// desktop window (sdl_display.cpp) or a browser page. Each backend reports its sizes and
// delivers input as the engine's own events (engine/core/input_event.h).
//
// A backend implements: server_name, width/height (drawable pixels), poll_events (turn its own
// events into InputEvents and hand each to deliver()), next_dt, and, with a GL context,
// has_gl_context/present. A backend whose frames are driven from outside (a browser's animation
// frames) overrides run_frames to call the frame step from there instead of looping.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/core/input_event.h"

namespace zul {

class SceneTree;

// What a window is opened with; the program reads these from its project settings.
struct WindowOptions {
    std::string title;
    int width = 540;   // in points (the window system's units), before any high-DPI scaling
    int height = 960;
    uint32_t first_frame_rgb = 0x000000;  // the plain colour shown at once, as 0xRRGGBB
    // Where there is no screen (no X or Wayland server), draw into an off-screen window instead
    // of failing: the tools and demos make their pictures on servers this way.
    bool offscreen_without_screen = false;
    // Always draw into an off-screen window, screen or not (tests, benchmarks).
    bool offscreen = false;
};

class Display {
public:
    virtual ~Display() = default;
    // A short name of the backend or its video driver ("headless", "x11", "offscreen", ...), for
    // reports only: what the display can do is told by the calls below, never by this name.
    virtual std::string server_name() const = 0;
    // True when the display made a GL context that is current now: a renderer can draw into it.
    virtual bool has_gl_context() const { return false; }
    // A display without a GL context is headless: nothing is drawn, frames run back to back.
    bool is_headless() const { return !has_gl_context(); }
    // The GL context is OpenGL ES (else desktop GL core); false without a context.
    virtual bool is_gles() const { return false; }
    // The swap waits for the screen's refresh.
    virtual bool vsync() const { return false; }

    // Drawable size in pixels (larger than the window's size in points on high-DPI screens)
    // and the content scale, drawable pixels per window point (1 when unknown).
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double content_scale() const { return 1.0; }
    // Renders the content at exactly this size (the capture size) and fits it into the window;
    // zero or negative sizes go back to the drawable size.
    void set_capture_size(int w, int h);
    // The capture size when one is set.
    bool capture_size(int& w, int& h) const;
    // The size the frame is rendered at: the capture size when one is set, else the drawable size.
    int content_width() const { return _cap_w > 0 ? _cap_w : width(); }
    int content_height() const { return _cap_h > 0 ? _cap_h : height(); }
    // Asks the window for a new size in points; nothing where the window cannot be sized.
    virtual void set_window_size(int /*w*/, int /*h*/) {}
    // The picture the desktop shows for the window (title bar, task bar): RGBA, top row first.
    // False when there is no window, the backend has no such picture or the image is empty.
    virtual bool set_window_icon(const Image& /*img*/) { return false; }

    // Handles pending platform events: each becomes an InputEvent handed to deliver(), which
    // tells the tree about going to the background and passes the event to on_input.
    // Returns false when the user closed the window.
    virtual bool poll_events(SceneTree& tree) = 0;
    // Every input event after the display handled it (the program routes it to the interface).
    std::function<void(const InputEvent&)> on_input;

    // Seconds for the next frame: real elapsed time with a window, a fixed step headless.
    virtual double next_dt() = 0;
    // Presents the drawn frame (swap buffers); nothing headless.
    virtual void present() {}
    // True once after the window lost its picture (shown again, uncovered, resized): the next
    // frame must be drawn even if nothing in it changed.
    virtual bool take_redraw_request() { return false; }
    // Waits until the next frame is due under the frame-rate cap; `drew` tells whether the
    // frame just run made a new picture. Returns at once headless.
    virtual void wait_for_next_frame(bool /*drew*/) {}
    // Calls `frame` once per frame until it returns false. The default loops here; a backend
    // whose frames come from outside (one per browser animation frame) calls it from there.
    virtual void run_frames(const std::function<bool()>& frame);
    // The most frames per second the loop runs (the battery saver lowers it); at least 1.
    void set_frame_rate_cap(int fps) { _fps_cap = fps < 1 ? 1 : fps; }
    int frame_rate_cap() const { return _fps_cap; }
    // Ambient pacing: while set (the program sets it for a menu or a popup, whose own motion
    // only loops: a waving flag, a pulsing button), frames run at most AMBIENT_FPS times a
    // second. Input within the last LIVELY_AFTER_INPUT_MS, or transient motion (a tween that
    // ends, such as a toast), lifts the rate to the cap at once.
    static constexpr int AMBIENT_FPS = 20;
    // Ambient frames also keep to this share (see set_busy_share): a device too slow for
    // AMBIENT_FPS rests twice as long as each frame worked.
    static constexpr double AMBIENT_BUSY_SHARE = 1.0 / 3.0;
    // The most processor time the frames may use per second of real time, in seconds (1: no
    // limit; the window display counts all of the program's threads): at 0.5 a frame that took
    // 60 ms of processor time is followed by at least 60 ms of rest, so that a battery saver
    // still saves where the frames are slower than its frame-rate cap (a software renderer).
    void set_busy_share(double share) { _busy_share = share > 0.05 && share < 1.0 ? share : 1.0; }
    double busy_share() const { return _busy_share; }
    // The interval from one frame's start to the next one's for a frame of work_ms: the cap's
    // interval, or longer to keep within the busy share.
    static double paced_interval_ms(int fps, double work_ms, double busy_share);
    static constexpr int64_t LIVELY_AFTER_INPUT_MS = 600;
    void set_ambient(bool on) { _ambient = on; }
    bool ambient() const { return _ambient; }
    // Told by the loop after each frame: whether transient motion is playing.
    void set_transient_motion(bool on) { _transient = on; }
    // The frame rate the loop paces the next frame to, at now_ms (a monotonic clock).
    int pace_fps(int64_t now_ms) const;
    // The rate rule itself: the cap, or the ambient rate while nothing lively happens.
    static int pace_rule(int cap, bool ambient, bool transient, int64_t ms_since_input);
    // Writes the last drawn frame as an image: PNG when png is true, else JPEG at the quality
    // (0..1). False when nothing can be captured (headless) or the file cannot be written.
    // The program installs `screenshot` once a renderer draws into this display.
    virtual bool save_screenshot(const std::string& path, bool png, double jpeg_quality = 0.88) {
        return screenshot ? screenshot(path, png, jpeg_quality) : false;
    }
    std::function<bool(const std::string& path, bool png, double jpeg_quality)> screenshot;
    // The visible interface as text (a JSON document), for a page's own tests: the browser build
    // hands it to the page as Module.zulUiSnapshot(). The program installs it; without it the
    // page gets empty text.
    std::function<std::string()> interface_snapshot;
    // Opens a web address in the user's browser; only http and https addresses are opened.
    virtual bool open_url(const std::string& /*url*/) { return false; }

protected:
    // The reaction every backend shares to one of its events: going to the background (or
    // losing the focus) tells the tree, then on_input sees the event. False for QUIT.
    bool deliver(SceneTree& tree, const InputEvent& e);

    int _fps_cap = 60;
    bool _ambient = false;
    double _busy_share = 1.0;
    bool _transient = false;
    int64_t _last_input_ms = -1000000;
    int _cap_w = 0;
    int _cap_h = 0;
};

// The display for the headless mode: no window, frames of 1/60 s back to back, a fixed size.
std::unique_ptr<Display> make_headless_display(int width = 540, int height = 960);

// Opens the platform's window display: a resizable window with a GL context that shows the
// first frame's colour at once, so the window is never black while the game loads. nullptr
// (and the reason in `error`) when no window or context can be made; the caller then runs
// headless. Each platform build links exactly one backend that defines this.
std::unique_ptr<Display> make_window_display(const WindowOptions& options, std::string* error = nullptr);

// The display of the running program (set by the program entry; headless when none).
Display* current_display();
void set_current_display(Display* d);

// One frame of the loop: platform events, the tree's frame, presenting what it drew and the
// wait for the next turn. False when the run is over: the tree asked to quit, the window was
// closed, or a stop signal arrived (then `exit_code` is 128 + the signal, as a shell reports it).
bool run_one_frame(SceneTree& tree, Display& display, int& exit_code);
// Runs frames through the display's run_frames until the run is over; returns the exit code.
int run_main_loop(SceneTree& tree, Display& display);

}  // namespace zul
