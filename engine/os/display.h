// The display side of the platform, behind one small interface so that the frame loop does not
// care whether a window exists. The headless display has no window and no GL context; a window
// display (SDL + GL) plugs in behind the same calls.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace zul {

class SceneTree;

class Display {
public:
    virtual ~Display() = default;
    // "headless" for the headless display server; anything else is a real display.
    virtual std::string server_name() const = 0;
    bool is_headless() const { return server_name() == "headless"; }
    // Window size in pixels and the content scale (1 when unknown).
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double content_scale() const { return 1.0; }
    // Renders the content at exactly this size (the capture size) and scales it to the window.
    virtual void set_capture_size(int /*w*/, int /*h*/) {}

    // Handles pending platform events (input, resizing, going to the background, closing).
    // Returns false when the user closed the window.
    virtual bool poll_events(SceneTree& tree) = 0;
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
    // The most frames per second the loop runs (the battery saver lowers it); at least 1.
    void set_frame_rate_cap(int fps) { _fps_cap = fps < 1 ? 1 : fps; }
    int frame_rate_cap() const { return _fps_cap; }
    // Writes the last drawn frame as an image: PNG when png is true, else JPEG at the quality
    // (0..1). False when nothing can be captured (headless) or the file cannot be written.
    // The program installs `screenshot` once a renderer draws into this display.
    virtual bool save_screenshot(const std::string& path, bool png, double jpeg_quality = 0.88) {
        return screenshot ? screenshot(path, png, jpeg_quality) : false;
    }
    std::function<bool(const std::string& path, bool png, double jpeg_quality)> screenshot;
    // Opens a web address in the user's browser; only http and https addresses are opened.
    virtual bool open_url(const std::string& /*url*/) { return false; }

protected:
    int _fps_cap = 60;
};

// The display server for the headless mode: no window, frames of 1/60 s back to back.
std::unique_ptr<Display> make_headless_display();


// The display of the running program (set by the program entry; headless when none).
Display* current_display();
void set_current_display(Display* d);

// Runs frames until the tree asks to quit or the window closes; returns the exit code. A frame
// that drew nothing new is not presented, and each frame waits for its turn under the cap.
int run_main_loop(SceneTree& tree, Display& display);

}  // namespace zul
