#include "engine/os/display.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/os/os.h"

namespace zul {

namespace {

// The headless display: no window and no GL context, so is_headless() holds by its type.
class HeadlessDisplay : public Display {
public:
    HeadlessDisplay(int w, int h) : _w(w > 0 ? w : 540), _h(h > 0 ? h : 960) {}
    std::string server_name() const override { return "headless"; }
    int width() const override { return _w; }
    int height() const override { return _h; }
    bool poll_events(SceneTree&) override { return true; }
    // A fixed step keeps headless runs deterministic and lets them run as fast as the CPU can.
    double next_dt() override { return 1.0 / 60.0; }

private:
    int _w;
    int _h;
};

Display* the_display = nullptr;

}  // namespace

void Display::set_capture_size(int w, int h) {
    if (w > 0 && h > 0) {
        _cap_w = w;
        _cap_h = h;
    } else {
        _cap_w = _cap_h = 0;
    }
}

bool Display::capture_size(int& w, int& h) const {
    if (_cap_w <= 0 || _cap_h <= 0) return false;
    w = _cap_w;
    h = _cap_h;
    return true;
}

int Display::pace_rule(int cap, bool ambient, bool transient, int64_t ms_since_input) {
    cap = std::max(1, cap);
    if (!ambient || transient || ms_since_input < LIVELY_AFTER_INPUT_MS) return cap;
    return std::min(cap, AMBIENT_FPS);
}

double Display::paced_interval_ms(int fps, double work_ms, double busy_share) {
    const double cap_ms = 1000.0 / double(std::max(1, fps));
    if (!(busy_share > 0.0) || busy_share >= 1.0 || !(work_ms > 0.0)) return cap_ms;
    return std::max(cap_ms, std::min(work_ms / busy_share, 1000.0));
}

int Display::pace_fps(int64_t now_ms) const {
    return pace_rule(_fps_cap, _ambient, _transient, now_ms - _last_input_ms);
}

bool Display::deliver(SceneTree& tree, const InputEvent& e) {
    switch (e.kind) {
        case InputKind::POINTER_DOWN:
        case InputKind::POINTER_UP:
        case InputKind::POINTER_MOVE:
        case InputKind::WHEEL:
        case InputKind::KEY_DOWN:
        case InputKind::KEY_UP:
        case InputKind::TEXT: _last_input_ms = monotonic_ms(); break;
        default: break;
    }
    if (e.kind == InputKind::BACKGROUND || e.kind == InputKind::FOCUS_LOST) tree.went_to_background.emit();
    if (on_input) on_input(e);
    return e.kind != InputKind::QUIT;
}

#ifdef __EMSCRIPTEN__
// In a page the loop must hand the browser its thread back between frames, or the page would
// freeze until the run ends: frames that nothing paces (headless: the fast driver) run in
// slices of about 12 ms, one slice per animation frame.
void Display::run_frames(const std::function<bool()>& frame) {
    auto* slice = new std::function<bool()>(frame);  // lives as long as the page's loop
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* f = static_cast<std::function<bool()>*>(arg);
            const double end = emscripten_get_now() + 12.0;
            do {
                if (!(*f)()) {
                    emscripten_cancel_main_loop();
                    delete f;
                    return;
                }
            } while (emscripten_get_now() < end);
        },
        slice, 0, EM_TRUE);
}
#else
void Display::run_frames(const std::function<bool()>& frame) {
    while (frame()) {
    }
}
#endif

std::unique_ptr<Display> make_headless_display(int width, int height) {
    return std::make_unique<HeadlessDisplay>(width, height);
}

Display* current_display() { return the_display; }
void set_current_display(Display* d) { the_display = d; }

bool run_one_frame(SceneTree& tree, Display& display, int& exit_code) {
    if (tree.quit_requested()) {
        exit_code = tree.exit_code();
        return false;
    }
    // A request to stop from outside ends the run like closing the window; the exit code
    // says which signal it was, as a shell reports it.
    if (const int sig = quit_signal_received()) {
        exit_code = 128 + sig;
        return false;
    }
    if (!display.poll_events(tree)) {
        exit_code = tree.exit_code();
        return false;
    }
    tree.frame(display.next_dt());
    display.set_transient_motion(tree.has_transient_tweens());
    const bool drew = tree.drew_last_frame();
    if (drew) display.present();
    display.wait_for_next_frame(drew);
    return true;
}

int run_main_loop(SceneTree& tree, Display& display) {
    int code = 0;
    display.run_frames([&tree, &display, &code] { return run_one_frame(tree, display, code); });
    return code;
}

}  // namespace zul
