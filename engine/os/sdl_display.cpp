#include "engine/os/sdl_display.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/core/scene_tree.h"
#include "engine/render/gl_device.h"

namespace zul {

namespace {

bool env_on(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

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

bool SdlDisplay::_open(int w, int h, uint32_t first_frame_rgb) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    _sdl_inited = true;
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    bool want_gles = env_on("ZUL_GLES");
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
            _window = SDL_CreateWindow("Zul Tanks", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, w),
                                       std::max(1, h), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!_window) return false;
        }
        _ctx = SDL_GL_CreateContext(_window);
        if (_ctx) _gles = gles;
    }
    if (!_ctx) return false;
    SDL_GL_MakeCurrent(_window, _ctx);
    gl_context_created(_gles);
    // Adaptive vsync, then plain vsync, then none: a refusal is never fatal (Xvfb, offscreen).
    _vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    if (!_vsync) SDL_GL_SetSwapInterval(0);
    _update_size();
    // The first picture goes up now, before shaders, models and the interface load.
    SDL_PumpEvents();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(1, _pw), std::max(1, _ph));
    glClearColor(((first_frame_rgb >> 16) & 0xff) / 255.0f, ((first_frame_rgb >> 8) & 0xff) / 255.0f,
                 (first_frame_rgb & 0xff) / 255.0f, 1.0f);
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

void SdlDisplay::set_capture_size(int w, int h) {
    if (w > 0 && h > 0) {
        _cap_w = w;
        _cap_h = h;
    } else {
        _cap_w = _cap_h = 0;
    }
}

bool SdlDisplay::capture_size(int& w, int& h) const {
    if (_cap_w <= 0 || _cap_h <= 0) return false;
    w = _cap_w;
    h = _cap_h;
    return true;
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
        switch (ev.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                tree.went_to_background.emit();
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) tree.went_to_background.emit();
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED)
                    _update_size();
                // The system may have dropped the window's picture: draw the next frame anew.
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                    ev.window.event == SDL_WINDOWEVENT_RESTORED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    _redraw = true;
                break;
            default:
                break;
        }
        if (event_hook) event_hook(ev);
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
    // second: input still ends the wait at once, and a change shows on the next frame.
    constexpr int IDLE_FPS = 20;
    const int fps = drew ? std::max(1, _fps_cap) : std::max(1, std::min(_fps_cap, IDLE_FPS));
    const uint64_t interval = freq / static_cast<uint64_t>(fps);
    uint64_t now = SDL_GetPerformanceCounter();
    // Paced here even with vsync: virtual and off-screen displays accept a swap interval and
    // then never wait. With a real vsync the swap has already waited, so this wait is short.
    if (now >= _next_frame_due) {
        // On time or late: the next turn counts from now, so a slow frame causes no burst.
        _next_frame_due = now + interval;
        return;
    }
    const uint32_t ms = static_cast<uint32_t>(((_next_frame_due - now) * 1000 + freq - 1) / freq);
    if (drew)
        SDL_Delay(ms);
    else
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));  // input ends the wait at once
    now = SDL_GetPerformanceCounter();
    _next_frame_due = std::min(now, _next_frame_due) + interval;
}

bool SdlDisplay::open_url(const std::string& url) {
    return open_web_address(url);
}

std::unique_ptr<Display> make_sdl_display(int width, int height, uint32_t first_frame_rgb) {
    auto d = std::make_unique<SdlDisplay>();
    if (!d->_open(width > 0 ? width : 540, height > 0 ? height : 960, first_frame_rgb)) return nullptr;
    return d;
}


}  // namespace zul
