// The mixer's output on the desktop: one SDL audio device whose thread pulls the mix.
#include <SDL.h>

#include "engine/audio/mixer.h"

namespace zul {

namespace {

// The device thread's entry: SDL holds the device lock around this call.
void audio_callback(void* user, Uint8* stream, int len) {
    Mixer* mixer = static_cast<Mixer*>(user);
    mixer->mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

}  // namespace

bool Mixer::open_device() {
    if (_device != 0) return true;
    if (!_subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        _subsystem = true;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = _rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    want.userdata = this;
    SDL_AudioSpec have;
    SDL_zero(have);
    // No changes allowed: SDL converts to whatever the hardware wants, so mix() always
    // produces stereo float at our rate.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) return false;
    _device = dev;
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void Mixer::close_device() {
    if (_device != 0) {
        SDL_CloseAudioDevice(_device);
        _device = 0;
    }
    if (_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _subsystem = false;
    }
}

void Mixer::_lock() const {
    if (_device != 0) SDL_LockAudioDevice(_device);
}

void Mixer::_unlock() const {
    if (_device != 0) SDL_UnlockAudioDevice(_device);
}

}  // namespace zul
