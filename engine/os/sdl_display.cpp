// The window display: an SDL2 window with a GL 3.3 core context (or GLES 3.0 when asked for
// with ZUL_GLES=1, or when core is refused), vsync when the driver allows it, high-DPI aware.
// It works the same under SDL_VIDEODRIVER=offscreen (EGL, no X server). SDL's events become
// the engine's InputEvents here and nowhere else.
#include "engine/os/sdl_display.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/os/gl_context.h"
#include "engine/os/os.h"

namespace zul {

namespace {

bool env_on(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

Key key_of(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::NUM_0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE: return Key::ESCAPE;
        case SDLK_AC_BACK: return Key::BACK;
        case SDLK_RETURN: return Key::ENTER;
        case SDLK_SPACE: return Key::SPACE;
        case SDLK_TAB: return Key::TAB;
        case SDLK_BACKSPACE: return Key::BACKSPACE;
        case SDLK_DELETE: return Key::DELETE;
        case SDLK_LEFT: return Key::LEFT;
        case SDLK_RIGHT: return Key::RIGHT;
        case SDLK_UP: return Key::UP;
        case SDLK_DOWN: return Key::DOWN;
        case SDLK_HOME: return Key::HOME;
        case SDLK_END: return Key::END;
        case SDLK_PAGEUP: return Key::PAGE_UP;
        case SDLK_PAGEDOWN: return Key::PAGE_DOWN;
        default: return Key::UNKNOWN;
    }
}

// The window's size in points into the event (left at zero without a window).
void set_view(SDL_Window* w, InputEvent& out) {
    int iw = 0;
    int ih = 0;
    if (w != nullptr) SDL_GetWindowSize(w, &iw, &ih);
    out.view_w = float(iw);
    out.view_h = float(ih);
}

class SdlDisplay : public Display {
public:
    ~SdlDisplay() override;

    std::string server_name() const override;
    bool has_gl_context() const override { return _ctx != nullptr; }
    bool is_gles() const override { return _gles; }
    bool vsync() const override { return _vsync; }
    int width() const override { return _pw; }
    int height() const override { return _ph; }
    double content_scale() const override { return _scale; }
    void set_window_size(int w, int h) override;
    bool set_window_icon(const Image& img) override;

    bool poll_events(SceneTree& tree) override;
    double next_dt() override;
    void present() override;
    bool take_redraw_request() override;
    // Drawn frames wait for their turn under the cap; a frame that drew nothing waits for a
    // turn of at most 20 per second, but any input ends its wait at once.
    void wait_for_next_frame(bool drew) override;
    bool open_url(const std::string& url) override;

    bool open(const WindowOptions& opt, std::string* error);

private:
    void _update_size();
    SDL_Window* _window = nullptr;
    SDL_GLContext _ctx = nullptr;
    int _pw = 0, _ph = 0;
    double _scale = 1.0;
    bool _gles = false;
    bool _vsync = false;
    uint64_t _last_counter = 0;
    uint64_t _next_frame_due = 0;  // performance counter time the next frame may start
    uint64_t _frame_start = 0;     // when the last wait ended (the frame's work began)
    double _frame_cpu_ms = 0.0;    // the program's processor time then
    bool _redraw = true;
    bool _sdl_inited = false;
};

SdlDisplay::~SdlDisplay() {
    if (_ctx) {
        gl_context_lost();
        SDL_GL_DeleteContext(_ctx);
    }
    if (_window) SDL_DestroyWindow(_window);
    if (_sdl_inited) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string SdlDisplay::server_name() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "sdl";
}

bool SdlDisplay::open(const WindowOptions& opt, std::string* error) {
    auto fail = [error](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return false;
    };
    // SDL's off-screen driver makes a real GL context through EGL without any server.
    const bool no_screen = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (opt.offscreen)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    else if (opt.offscreen_without_screen && no_screen)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("no video");
    _sdl_inited = true;
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    const bool want_gles = env_on("ZUL_GLES");
    const int w = opt.width > 0 ? opt.width : 540;
    const int h = opt.height > 0 ? opt.height : 960;
    // Try the preferred profile first, then the other one.
    for (int attempt = 0; attempt < 2 && !_ctx; ++attempt) {
        bool gles = (attempt == 0) == want_gles;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        if (!_window) {
            _window = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!_window) return fail("no window");
        }
        _ctx = SDL_GL_CreateContext(_window);
        if (_ctx) _gles = gles;
    }
    if (!_ctx) return fail("no GL context");
    SDL_GL_MakeCurrent(_window, _ctx);
    gl_context_created(_gles);
    // Adaptive vsync, then plain vsync, then none: a refusal is never fatal (Xvfb, offscreen).
    _vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    if (!_vsync) SDL_GL_SetSwapInterval(0);
    _update_size();
    // The first picture goes up now, before shaders, models and the interface load.
    const uint32_t rgb = opt.first_frame_rgb;
    SDL_PumpEvents();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(1, _pw), std::max(1, _ph));
    glClearColor(((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(_window);
    _last_counter = SDL_GetPerformanceCounter();
    return true;
}

bool SdlDisplay::set_window_icon(const Image& img) {
    if (!_window || img.empty()) return false;
    // SDL reads the pixels while setting the icon; the surface only borrows them.
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.pixels.data()), img.width,
                                                           img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surf) return false;
    SDL_SetWindowIcon(_window, surf);
    SDL_FreeSurface(surf);
    return true;
}

void SdlDisplay::_update_size() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    SDL_GL_GetDrawableSize(_window, &_pw, &_ph);
    if (_pw <= 0 || _ph <= 0) {
        _pw = ww;
        _ph = wh;
    }
    _scale = ww > 0 ? static_cast<double>(_pw) / ww : 1.0;
    if (_scale <= 0.0) _scale = 1.0;
}

void SdlDisplay::set_window_size(int w, int h) {
    if (!_window || w <= 0 || h <= 0) return;
    SDL_SetWindowSize(_window, w, h);
    _update_size();
}

bool SdlDisplay::poll_events(SceneTree& tree) {
    SDL_Event ev;
    bool open = true;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_WINDOWEVENT) {
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED)
                _update_size();
            // The system may have dropped the window's picture: draw the next frame anew.
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                ev.window.event == SDL_WINDOWEVENT_RESTORED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                _redraw = true;
        }
        InputEvent e;
        if (!sdl_input_event(ev, _window, e)) continue;
        if (e.kind == InputKind::RESIZE) {
            e.width = content_width();
            e.height = content_height();
        }
        if (!deliver(tree, e)) open = false;
    }
    return open;
}

double SdlDisplay::next_dt() {
    uint64_t now = SDL_GetPerformanceCounter();
    double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    double dt = freq > 0 ? static_cast<double>(now - _last_counter) / freq : 0.0;
    _last_counter = now;
    return std::clamp(dt, 0.0, 0.1);
}

void SdlDisplay::present() {
    if (_window) SDL_GL_SwapWindow(_window);
}

bool SdlDisplay::take_redraw_request() {
    const bool r = _redraw;
    _redraw = false;
    return r;
}

void SdlDisplay::wait_for_next_frame(bool drew) {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    // While nothing changes on screen the loop only looks for change, at most IDLE_FPS times a
    // second: input still ends the wait at once, and a change shows on the next frame. A menu
    // or popup whose motion only loops runs at the ambient rate (pace_fps), and input ends
    // that wait at once too.
    constexpr int IDLE_FPS = 20;
    const int paced = pace_fps(monotonic_ms());
    const bool ambient_wait = paced < _fps_cap;
    const int fps = drew ? std::max(1, paced) : std::max(1, std::min(paced, IDLE_FPS));
    const uint64_t interval = freq / static_cast<uint64_t>(fps);
    uint64_t now = SDL_GetPerformanceCounter();
    uint64_t due = _next_frame_due;
    // Under a busy share (the battery saver, ambient frames) a slow frame is followed by a rest
    // in proportion.
    const double share = ambient_wait ? std::min(_busy_share, AMBIENT_BUSY_SHARE) : _busy_share;
    // The frame's work is the processor time the program used since the last wait ended, all
    // threads together: a software renderer's helper threads count as the work they are.
    const double cpu_now_ms = double(std::clock()) * 1000.0 / double(CLOCKS_PER_SEC);
    if (drew && share < 1.0 && _frame_start != 0 && now > _frame_start) {
        const double work_ms = cpu_now_ms - _frame_cpu_ms;
        const double span_ms = paced_interval_ms(fps, work_ms, share);
        due = std::max(due, _frame_start + static_cast<uint64_t>(span_ms * double(freq) / 1000.0));
    }
    // Paced here even with vsync: virtual and off-screen displays accept a swap interval and
    // then never wait. With a real vsync the swap has already waited, so this wait is short.
    if (now >= due) {
        // On time or late: the next turn counts from now, so a slow frame causes no burst.
        _next_frame_due = now + interval;
        _frame_start = now;
        _frame_cpu_ms = cpu_now_ms;
        return;
    }
    const uint32_t ms = static_cast<uint32_t>(((due - now) * 1000 + freq - 1) / freq);
    if (drew && !ambient_wait)
        SDL_Delay(ms);
    else
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));  // input ends the wait at once
    now = SDL_GetPerformanceCounter();
    _next_frame_due = std::min(now, due) + interval;
    _frame_start = now;
    _frame_cpu_ms = double(std::clock()) * 1000.0 / double(CLOCKS_PER_SEC);
}

bool SdlDisplay::open_url(const std::string& url) { return open_web_address(url); }

}  // namespace

bool sdl_input_event(const SDL_Event& e, SDL_Window* fallback, InputEvent& out) {
    out = InputEvent{};
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // the finger events carry it
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputKind::POINTER_DOWN : InputKind::POINTER_UP;
            out.button = e.button.button == SDL_BUTTON_LEFT    ? BUTTON_LEFT
                         : e.button.button == SDL_BUTTON_RIGHT ? BUTTON_RIGHT
                                                               : BUTTON_MIDDLE;
            out.x = float(e.button.x);
            out.y = float(e.button.y);
            set_view(SDL_GetWindowFromID(e.button.windowID), out);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            out.kind = InputKind::POINTER_MOVE;
            out.x = float(e.motion.x);
            out.y = float(e.motion.y);
            set_view(SDL_GetWindowFromID(e.motion.windowID), out);
            return true;
        case SDL_MOUSEWHEEL: {
            // The wheel has no position of its own: it acts where the mouse is.
            int mx = 0;
            int my = 0;
            SDL_GetMouseState(&mx, &my);
            out.kind = InputKind::WHEEL;
            out.x = float(mx);
            out.y = float(my);
            out.wheel_y = float(e.wheel.y);
            set_view(SDL_GetWindowFromID(e.wheel.windowID), out);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            out.kind = e.type == SDL_FINGERDOWN ? InputKind::POINTER_DOWN
                       : e.type == SDL_FINGERUP ? InputKind::POINTER_UP
                                                : InputKind::POINTER_MOVE;
            out.pointer = PointerType::TOUCH;
            out.pointer_id = int64_t(e.tfinger.fingerId);
            SDL_Window* w = SDL_GetWindowFromID(e.tfinger.windowID);
            if (w == nullptr) w = SDL_GetKeyboardFocus();
            if (w == nullptr) w = fallback;
            set_view(w, out);
            out.x = e.tfinger.x * out.view_w;
            out.y = e.tfinger.y * out.view_h;
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = e.type == SDL_KEYDOWN ? InputKind::KEY_DOWN : InputKind::KEY_UP;
            out.key = key_of(e.key.keysym.sym);
            out.scancode = int(e.key.keysym.scancode);
            out.repeat = e.key.repeat != 0;
            return true;
        case SDL_TEXTINPUT:
            out.kind = InputKind::TEXT;
            out.text = e.text.text;
            return true;
        case SDL_QUIT:
            out.kind = InputKind::QUIT;
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
            out.kind = InputKind::BACKGROUND;
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            out.kind = InputKind::FOREGROUND;
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_LEAVE: out.kind = InputKind::POINTER_LEAVE; return true;
                case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = InputKind::FOCUS_LOST; return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = InputKind::FOCUS_GAINED; return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED: out.kind = InputKind::RESIZE; return true;
                default: return false;
            }
        default: return false;
    }
}

std::unique_ptr<Display> make_window_display(const WindowOptions& options, std::string* error) {
    auto d = std::make_unique<SdlDisplay>();
    if (!d->open(options, error)) return nullptr;
    return d;
}

}  // namespace zul
