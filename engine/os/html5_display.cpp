// The browser display: a WebGL2 context on the page's canvas (#canvas), its drawing buffer sized
// to the canvas's CSS size times the device pixel ratio (portrait or landscape, followed on every
// frame), and the browser's mouse, touch, wheel and key events turned into the engine's
// InputEvents. The browser drives the frames: one frame per animation frame through
// emscripten_set_main_loop_arg, so nothing here waits. A hidden page is the program going to the
// background (the game saves and pauses); leaving the page is too.
//
// Browser events arrive between frames; they are queued and handed to the tree by poll_events,
// so the interface sees them at the same point of the frame as on the desktop.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/os/gl_context.h"
#include "engine/os/os.h"

namespace zul {

namespace {

constexpr const char* CANVAS = "#canvas";

// The engine's key for a browser key name (KeyboardEvent.key).
Key key_of(const char* k) {
    const size_t n = std::strlen(k);
    if (n == 1) {
        const char c = k[0];
        if (c >= 'a' && c <= 'z') return Key(int(Key::A) + (c - 'a'));
        if (c >= 'A' && c <= 'Z') return Key(int(Key::A) + (c - 'A'));
        if (c >= '0' && c <= '9') return Key(int(Key::NUM_0) + (c - '0'));
        if (c == ' ') return Key::SPACE;
        return Key::UNKNOWN;
    }
    if (k[0] == 'F' && n <= 3) {
        const int f = std::atoi(k + 1);
        if (f >= 1 && f <= 12) return Key(int(Key::F1) + (f - 1));
    }
    struct Named {
        const char* name;
        Key key;
    };
    static const Named NAMED[] = {
        {"Escape", Key::ESCAPE},  {"GoBack", Key::BACK},      {"BrowserBack", Key::BACK},
        {"Enter", Key::ENTER},    {"Tab", Key::TAB},          {"Backspace", Key::BACKSPACE},
        {"Delete", Key::DELETE},  {"ArrowLeft", Key::LEFT},   {"ArrowRight", Key::RIGHT},
        {"ArrowUp", Key::UP},     {"ArrowDown", Key::DOWN},   {"Home", Key::HOME},
        {"End", Key::END},        {"PageUp", Key::PAGE_UP},   {"PageDown", Key::PAGE_DOWN},
    };
    for (const Named& e : NAMED)
        if (std::strcmp(k, e.name) == 0) return e.key;
    return Key::UNKNOWN;
}

// Keys whose browser meaning (scrolling, moving the focus) would fight the game's own; every
// other key keeps its browser meaning (reload, developer tools, zoom).
bool keep_from_browser(Key k) {
    switch (k) {
        case Key::SPACE:
        case Key::ENTER:
        case Key::ESCAPE:
        case Key::TAB:
        case Key::BACKSPACE:
        case Key::LEFT:
        case Key::RIGHT:
        case Key::UP:
        case Key::DOWN:
        case Key::PAGE_UP:
        case Key::PAGE_DOWN:
        case Key::HOME:
        case Key::END: return true;
        default: return false;
    }
}

class Html5Display : public Display {
public:
    ~Html5Display() override;

    std::string server_name() const override { return "html5"; }
    bool has_gl_context() const override { return _ctx > 0; }
    bool is_gles() const override { return true; }
    // The browser shows at most one picture per screen refresh.
    bool vsync() const override { return true; }
    int width() const override { return _pw; }
    int height() const override { return _ph; }
    double content_scale() const override { return _scale; }

    bool poll_events(SceneTree& tree) override;
    double next_dt() override;
    void present() override;
    bool take_redraw_request() override;
    void run_frames(const std::function<bool()>& frame) override;
    bool open_url(const std::string& url) override;

    bool open(const WindowOptions& opt, std::string* error);

    // Event intake, called by the browser between frames.
    void queue(const InputEvent& e) { _events.push_back(e); }
    void queue_pointer(InputKind kind, PointerType type, int64_t id, int button, double x, double y);
    // Sets the turn of the wheel event just queued.
    void queue_wheel_last(float notches);
    // Leaving the page: no frame comes after this, so the tree hears it at once.
    void deliver_now(InputKind kind);
    void step();

private:
    void _update_size();

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE _ctx = 0;
    int _pw = 0, _ph = 0;        // drawing buffer in pixels
    double _css_w = 0.0, _css_h = 0.0;  // canvas in CSS pixels
    double _scale = 1.0;         // device pixel ratio
    double _last_dt_ms = 0.0;
    double _last_step_ms = 0.0;
    bool _redraw = true;
    bool _first_present = true;
    bool _running = false;
    std::vector<InputEvent> _events;
    SceneTree* _tree = nullptr;
    std::function<bool()> _frame;
};

Html5Display* the_page = nullptr;

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* d = static_cast<Html5Display*>(user);
    const int button = e->button == 0 ? BUTTON_LEFT : e->button == 2 ? BUTTON_RIGHT : BUTTON_MIDDLE;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            d->queue_pointer(InputKind::POINTER_DOWN, PointerType::MOUSE, 0, button, e->targetX, e->targetY);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            d->queue_pointer(InputKind::POINTER_UP, PointerType::MOUSE, 0, button, e->targetX, e->targetY);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            d->queue_pointer(InputKind::POINTER_MOVE, PointerType::MOUSE, 0, button, e->targetX, e->targetY);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSELEAVE: {
            InputEvent ev;
            ev.kind = InputKind::POINTER_LEAVE;
            d->queue(ev);
            return EM_TRUE;
        }
        default: return EM_FALSE;
    }
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void* user) {
    auto* d = static_cast<Html5Display*>(user);
    // The browser's wheel grows toward the user in pixels, lines or pages; the engine counts
    // notches away from the user.
    double dy = e->deltaY;
    if (e->deltaMode == DOM_DELTA_PIXEL) dy /= 100.0;
    else if (e->deltaMode == DOM_DELTA_PAGE) dy *= 3.0;
    d->queue_pointer(InputKind::WHEEL, PointerType::MOUSE, 0, BUTTON_LEFT, e->mouse.targetX, e->mouse.targetY);
    d->queue_wheel_last(float(-dy));
    return EM_TRUE;
}

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* d = static_cast<Html5Display*>(user);
    const InputKind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART ? InputKind::POINTER_DOWN
                           : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? InputKind::POINTER_MOVE
                                                                : InputKind::POINTER_UP;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        d->queue_pointer(kind, PointerType::TOUCH, int64_t(t.identifier) + 1, BUTTON_LEFT, t.targetX, t.targetY);
    }
    return EM_TRUE;  // no emulated mouse events after the touch
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* d = static_cast<Html5Display*>(user);
    InputEvent ev;
    ev.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? InputKind::KEY_DOWN : InputKind::KEY_UP;
    ev.key = key_of(e->key);
    ev.scancode = int(e->keyCode);
    ev.repeat = e->repeat != 0;
    d->queue(ev);
    return keep_from_browser(ev.key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto* d = static_cast<Html5Display*>(user);
    // A hidden page gets no animation frames, so the tree hears it now, not at the next frame.
    d->deliver_now(e->hidden ? InputKind::BACKGROUND : InputKind::FOREGROUND);
    return EM_FALSE;
}

const char* on_before_unload(int, const void*, void* user) {
    static_cast<Html5Display*>(user)->deliver_now(InputKind::BACKGROUND);
    return nullptr;  // never ask the player to stay
}

EM_BOOL on_context_lost(int, const void*, void* user) {
    // The page offers a reload (the save is on disk); no GL call may run on the lost context.
    auto* d = static_cast<Html5Display*>(user);
    d->deliver_now(InputKind::BACKGROUND);
    gl_context_lost();
    return EM_TRUE;
}

void step_callback(void* user) { static_cast<Html5Display*>(user)->step(); }

Html5Display::~Html5Display() {
    if (the_page == this) the_page = nullptr;
    emscripten_html5_remove_all_event_listeners();
    if (_ctx > 0) {
        gl_context_lost();
        emscripten_webgl_destroy_context(_ctx);
    }
}

bool Html5Display::open(const WindowOptions& opt, std::string* error) {
    EmscriptenWebGLContextAttributes attr;
    emscripten_webgl_init_context_attributes(&attr);
    attr.majorVersion = 2;
    attr.minorVersion = 0;
    attr.alpha = EM_FALSE;  // the page never shows through the game
    attr.depth = EM_TRUE;
    attr.stencil = EM_FALSE;
    attr.antialias = EM_FALSE;  // the renderer does its own multisampling where it wants it
    attr.premultipliedAlpha = EM_FALSE;
    attr.preserveDrawingBuffer = EM_FALSE;
    attr.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    attr.enableExtensionsByDefault = EM_TRUE;
    _update_size();
    _ctx = emscripten_webgl_create_context(CANVAS, &attr);
    if (_ctx <= 0) {
        if (error) *error = "this browser gives no WebGL2 context";
        return false;
    }
    emscripten_webgl_make_context_current(_ctx);
    gl_context_created(true);

    emscripten_set_mousedown_callback(CANVAS, this, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback(CANVAS, this, EM_TRUE, on_mouse);
    emscripten_set_mousemove_callback(CANVAS, this, EM_TRUE, on_mouse);
    emscripten_set_mouseleave_callback(CANVAS, this, EM_TRUE, on_mouse);
    emscripten_set_wheel_callback(CANVAS, this, EM_TRUE, on_wheel);
    emscripten_set_touchstart_callback(CANVAS, this, EM_TRUE, on_touch);
    emscripten_set_touchmove_callback(CANVAS, this, EM_TRUE, on_touch);
    emscripten_set_touchend_callback(CANVAS, this, EM_TRUE, on_touch);
    emscripten_set_touchcancel_callback(CANVAS, this, EM_TRUE, on_touch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_key);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, on_visibility);
    emscripten_set_beforeunload_callback(this, on_before_unload);
    emscripten_set_webglcontextlost_callback(CANVAS, this, EM_FALSE, on_context_lost);
    the_page = this;

    // The first picture goes up now, before shaders, models and the interface load.
    const uint32_t rgb = opt.first_frame_rgb;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(1, _pw), std::max(1, _ph));
    glClearColor(((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    _last_dt_ms = emscripten_get_now();
    return true;
}

void Html5Display::_update_size() {
    double cw = 0.0, ch = 0.0;
    emscripten_get_element_css_size(CANVAS, &cw, &ch);
    double ratio = EM_ASM_DOUBLE({ return window.devicePixelRatio || 1; });
    if (!(ratio > 0.0)) ratio = 1.0;
    if (cw < 1.0 || ch < 1.0) {
        cw = 540.0;
        ch = 960.0;
    }
    const int pw = std::max(1, int(std::lround(cw * ratio)));
    const int ph = std::max(1, int(std::lround(ch * ratio)));
    const bool changed = pw != _pw || ph != _ph || cw != _css_w || ch != _css_h;
    _css_w = cw;
    _css_h = ch;
    _scale = ratio;
    if (!changed) return;
    _pw = pw;
    _ph = ph;
    emscripten_set_canvas_element_size(CANVAS, _pw, _ph);
    _redraw = true;
    if (_ctx > 0) {
        InputEvent ev;
        ev.kind = InputKind::RESIZE;
        _events.push_back(ev);  // its size is filled in when delivered (it may be a capture size)
    }
}

void Html5Display::queue_pointer(InputKind kind, PointerType type, int64_t id, int button, double x, double y) {
    InputEvent ev;
    ev.kind = kind;
    ev.pointer = type;
    ev.pointer_id = id;
    ev.button = button;
    ev.x = float(x);
    ev.y = float(y);
    ev.view_w = float(_css_w);
    ev.view_h = float(_css_h);
    _events.push_back(ev);
}

void Html5Display::queue_wheel_last(float notches) {
    if (!_events.empty() && _events.back().kind == InputKind::WHEEL) _events.back().wheel_y = notches;
}

void Html5Display::deliver_now(InputKind kind) {
    if (kind == InputKind::FOREGROUND) _redraw = true;
    InputEvent ev;
    ev.kind = kind;
    if (_tree) deliver(*_tree, ev);
    // What the game wrote on its way into the background goes to the browser's storage now.
    if (kind == InputKind::BACKGROUND) sync_user_folder();
}

bool Html5Display::poll_events(SceneTree& tree) {
    _tree = &tree;
    _update_size();
    std::vector<InputEvent> events;
    events.swap(_events);
    bool open = true;
    for (InputEvent& e : events) {
        if (e.kind == InputKind::RESIZE) {
            e.width = content_width();
            e.height = content_height();
        }
        if (!deliver(tree, e)) open = false;
    }
    return open;
}

double Html5Display::next_dt() {
    const double now = emscripten_get_now();
    const double dt = (now - _last_dt_ms) / 1000.0;
    _last_dt_ms = now;
    return std::clamp(dt, 0.0, 0.1);
}

void Html5Display::present() {
    // The browser shows the drawing buffer when the animation frame ends; the page's test reads
    // when the first full picture was made.
    if (_first_present) {
        _first_present = false;
        EM_ASM({ Module.zulFirstFrameMs = performance.now(); });
    }
}

bool Html5Display::take_redraw_request() {
    const bool r = _redraw;
    _redraw = false;
    return r;
}

void Html5Display::run_frames(const std::function<bool()>& frame) {
    _frame = frame;
    _running = true;
    _last_step_ms = 0.0;
    // The browser calls step once per animation frame; this call does not return (the program's
    // stack stays as it is, so everything the frame refers to lives on).
    emscripten_set_main_loop_arg(step_callback, this, 0, EM_TRUE);
}

void Html5Display::step() {
    if (!_running) return;
    // Animation frames come at the screen's rate; a lower cap (the battery saver) skips some.
    const double now = emscripten_get_now();
    const int fps = pace_fps(monotonic_ms());  // the cap, or the ambient rate of a still menu
    if (fps < 60 && _last_step_ms > 0.0 && now - _last_step_ms < 1000.0 / fps - 4.0) return;
    _last_step_ms = now;
    if (_frame()) return;
    // The run is over (a developer mode finished): the program's own ending never runs in a
    // page, so the game gets its going-to-background reaction (the save is written) instead.
    _running = false;
    emscripten_cancel_main_loop();
    deliver_now(InputKind::BACKGROUND);
    EM_ASM({ if (Module.zulRunEnded) Module.zulRunEnded(); });
}

bool Html5Display::open_url(const std::string& url) {
    if (!is_openable_url(url)) return false;
    // A new tab with no way back into this page.
    return EM_ASM_INT({
               const w = window.open(UTF8ToString($0), '_blank');
               if (w === null) return 0;
               w.opener = null;
               return 1;
           },
           url.c_str()) != 0;
}

}  // namespace

void sync_user_folder() {
    EM_ASM({ if (Module.zulSyncUser) Module.zulSyncUser(); });
}

// A phone's browser: the vibration call exists and the main pointer is a finger (a desktop
// browser may have the call but no motor).
bool device_can_vibrate() {
    return EM_ASM_INT({
               return (typeof navigator.vibrate === 'function' && window.matchMedia &&
                       window.matchMedia('(pointer: coarse)').matches) ? 1 : 0;
           }) != 0;
}

void vibrate_device(int ms) {
    EM_ASM({ try { if (navigator.vibrate) navigator.vibrate($0); } catch (e) {} }, ms);
}

bool offer_text_file(const std::string& name, const std::string& text, std::string* where, std::string* error) {
    const bool ok = EM_ASM_INT({
                        try {
                            const blob = new Blob([UTF8ToString($1)], {type : 'application/json'});
                            const a = document.createElement('a');
                            a.href = URL.createObjectURL(blob);
                            a.download = UTF8ToString($0);
                            document.body.appendChild(a);
                            a.click();
                            a.remove();
                            setTimeout(function() { URL.revokeObjectURL(a.href); }, 60000);
                            return 1;
                        } catch (e) {
                            return 0;
                        }
                    },
                    name.c_str(), text.c_str()) != 0;
    if (!ok && error) *error = "the browser refused the download";
    if (ok && where) *where = name;
    return ok;
}

namespace {
std::function<void(std::string)>& picked_slot() {
    static std::function<void(std::string)> done;
    return done;
}
std::string& picked_text() {
    static std::string text;
    return text;
}
}  // namespace

// The page's file picker hands the chosen file over in two steps: room for its bytes, then
// the call that passes them on.
extern "C" EMSCRIPTEN_KEEPALIVE char* zul_picked_buffer(int bytes) {
    picked_text().assign(size_t(std::max(0, bytes)) + 1, '\0');
    return picked_text().data();
}

extern "C" EMSCRIPTEN_KEEPALIVE void zul_picked_done() {
    std::string text = picked_text().c_str();
    picked_text().clear();
    if (picked_slot()) picked_slot()(std::move(text));
}

bool pick_text_file(std::function<void(std::string)> done) {
    picked_slot() = std::move(done);
    // Files larger than any save are not read at all (the check refuses them by size).
    EM_ASM({
        const input = document.createElement('input');
        input.type = 'file';
        input.accept = '.json,application/json';
        input.onchange = function() {
            const f = input.files && input.files[0];
            if (!f) return;
            if (f.size > 8 * 1024 * 1024) {
                const p = Module._zul_picked_buffer(0);
                Module._zul_picked_done();
                return;
            }
            f.text().then(function(t) {
                const n = lengthBytesUTF8(t);
                const p = Module._zul_picked_buffer(n);
                stringToUTF8(t, p, n + 1);
                Module._zul_picked_done();
            });
        };
        Module.zulFilePicker = input;  // the browser test sets its file here
        input.click();
    });
    return true;
}

std::unique_ptr<Display> make_window_display(const WindowOptions& options, std::string* error) {
    auto d = std::make_unique<Html5Display>();
    if (!d->open(options, error)) return nullptr;
    return d;
}

}  // namespace zul

// The page's view of the interface (Module.zulUiSnapshot() in web/pre.js): the running display's
// interface snapshot, empty where none is installed. The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zul_ui_snapshot() {
    static std::string text;
    zul::Display* d = zul::current_display();
    text = d && d->interface_snapshot ? d->interface_snapshot() : std::string();
    return text.c_str();
}
