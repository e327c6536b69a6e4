// The mixer's output in the browser: the page's Web Audio through OpenAL, fed from the main
// thread (a page has no audio thread of ours). A timer tops up a short queue of buffers every
// 20 ms with the mix. Browsers refuse to start sound before the player has touched the page, so
// the OpenAL context is made in the first tap, click or key event; until then the voices are
// mixed into nothing, so a sound started before the tap does not all come out at once later.
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <vector>

#include "engine/audio/mixer.h"

namespace zul {

namespace {

constexpr int BUFFERS = 4;
constexpr int BUFFER_FRAMES = 2048;  // about 43 ms each at 48 kHz: 170 ms queued at most
constexpr double PUMP_MS = 20.0;
constexpr ALenum FORMAT_STEREO_FLOAT32 = 0x10011;  // AL_EXT_float32

struct WebOutput {
    Mixer* mixer = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    ALuint buffers[BUFFERS] = {};
    bool started = false;
    bool failed = false;
    long timer = 0;
    double last_ms = 0.0;
    std::vector<float> scratch;
};

void fill(WebOutput& o, ALuint buffer) {
    o.scratch.resize(size_t(BUFFER_FRAMES) * 2);
    o.mixer->mix(o.scratch.data(), BUFFER_FRAMES);
    alBufferData(buffer, FORMAT_STEREO_FLOAT32, o.scratch.data(), ALsizei(o.scratch.size() * sizeof(float)),
                 o.mixer->output_rate());
}

// Makes the OpenAL context; called inside a user gesture so the browser lets it play.
void start(WebOutput& o) {
    if (o.started || o.failed) return;
    o.device = alcOpenDevice(nullptr);
    const ALCint attrs[] = {ALC_FREQUENCY, o.mixer->output_rate(), 0};
    o.context = o.device ? alcCreateContext(o.device, attrs) : nullptr;
    if (!o.context || !alcMakeContextCurrent(o.context)) {
        o.failed = true;  // stays silent, as without any device
        return;
    }
    alGenSources(1, &o.source);
    alGenBuffers(BUFFERS, o.buffers);
    for (ALuint b : o.buffers) fill(o, b);
    alSourceQueueBuffers(o.source, BUFFERS, o.buffers);
    alSourcePlay(o.source);
    o.started = true;
}

void pump(void* user) {
    WebOutput& o = *static_cast<WebOutput*>(user);
    const double now = emscripten_get_now();
    const double elapsed_ms = now - o.last_ms;
    o.last_ms = now;
    if (!o.started) {
        // Silent until the first gesture: the voices advance by the time that passed.
        const int frames = std::clamp(int(elapsed_ms * o.mixer->output_rate() / 1000.0), 0, BUFFER_FRAMES * 4);
        o.scratch.resize(size_t(frames) * 2 + 2);
        if (frames > 0) o.mixer->mix(o.scratch.data(), frames);
        return;
    }
    ALint done = 0;
    alGetSourcei(o.source, AL_BUFFERS_PROCESSED, &done);
    for (ALint i = 0; i < done; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(o.source, 1, &b);
        fill(o, b);
        alSourceQueueBuffers(o.source, 1, &b);
    }
    // After a stall (a hidden tab gets few timer calls) the queue ran dry: play on.
    ALint state = 0;
    alGetSourcei(o.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(o.source);
}

EM_BOOL on_gesture_mouse(int, const EmscriptenMouseEvent*, void* user);
EM_BOOL on_gesture_touch(int, const EmscriptenTouchEvent*, void* user);
EM_BOOL on_gesture_key(int, const EmscriptenKeyboardEvent*, void* user);

void watch_gestures(WebOutput* o, bool on) {
    const char* doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_mousedown_callback(doc, on ? o : nullptr, EM_TRUE, on ? on_gesture_mouse : nullptr);
    emscripten_set_touchend_callback(doc, on ? o : nullptr, EM_TRUE, on ? on_gesture_touch : nullptr);
    emscripten_set_keydown_callback(doc, on ? o : nullptr, EM_TRUE, on ? on_gesture_key : nullptr);
}

void on_gesture(WebOutput* o) {
    start(*o);
    watch_gestures(o, false);
}

EM_BOOL on_gesture_mouse(int, const EmscriptenMouseEvent*, void* user) {
    on_gesture(static_cast<WebOutput*>(user));
    return EM_FALSE;  // the game still gets the event
}
EM_BOOL on_gesture_touch(int, const EmscriptenTouchEvent*, void* user) {
    on_gesture(static_cast<WebOutput*>(user));
    return EM_FALSE;
}
EM_BOOL on_gesture_key(int, const EmscriptenKeyboardEvent*, void* user) {
    on_gesture(static_cast<WebOutput*>(user));
    return EM_FALSE;
}

}  // namespace

bool Mixer::open_device() {
    if (_device != 0) return true;
    auto* o = new WebOutput();
    o->mixer = this;
    o->last_ms = emscripten_get_now();
    o->timer = emscripten_set_interval(pump, PUMP_MS, o);
    watch_gestures(o, true);
    _output = o;
    _device = 1;
    return true;
}

void Mixer::close_device() {
    auto* o = static_cast<WebOutput*>(_output);
    if (o) {
        emscripten_clear_interval(o->timer);
        if (!o->started) watch_gestures(o, false);
        if (o->source) {
            alSourceStop(o->source);
            alDeleteSources(1, &o->source);
            alDeleteBuffers(BUFFERS, o->buffers);
        }
        if (o->context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(o->context);
        }
        if (o->device) alcCloseDevice(o->device);
        delete o;
    }
    _output = nullptr;
    _device = 0;
}

// One thread: the timer and the game both run on the page's main thread.
void Mixer::_lock() const {}
void Mixer::_unlock() const {}

}  // namespace zul
