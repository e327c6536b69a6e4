// The sound mixer: up to 32 voices playing decoded sounds into one audio output, each with its
// own volume (decibels) and pitch (linear-interpolation resampling). The output is an SDL audio
// device on the desktop (mixer_sdl.cpp) and the page's Web Audio through OpenAL in the browser
// (mixer_web.cpp). Without a device the mixer still accepts voices and mix() can be called
// directly (tests); nothing fails.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/sound_clip.h"

namespace zul {

class Mixer {
public:
    static constexpr int MAX_VOICES = 32;
    static constexpr int DEFAULT_RATE = 48000;

    explicit Mixer(int output_rate = DEFAULT_RATE);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the audio output (stereo float at the mixer's rate); false when there is none, in
    // which case the mixer stays silent. In the browser the sound starts with the player's first
    // tap, click or key (pages may not play before); until then the voices run silently.
    bool open_device();
    void close_device();
    bool has_device() const { return _device != 0; }

    // Starts a voice; when all voices are busy the one that has played longest is replaced.
    // pitch 1 plays at the sound's own speed. Returns the voice slot, or -1 for no sound.
    int play(std::shared_ptr<const SoundClip> clip, double volume_db, double pitch);
    void stop_all();
    int active_voices() const;

    // Fills frames stereo frames (2 * frames floats) with the sum of all voices and advances
    // them. Called by the device's thread; callable directly when there is no device.
    void mix(float* out, int frames);

    int output_rate() const { return _rate; }

    // A volume offset in decibels as a linear gain (0 dB -> 1, -6 dB -> about 0.5).
    static double db_to_gain(double db);

private:
    struct Voice {
        std::shared_ptr<const SoundClip> clip;
        double pos = 0.0;   // in the clip's frames
        double step = 1.0;  // clip frames per output frame
        float gain = 1.0f;
        uint64_t started = 0;  // start order, to find the oldest voice
    };
    void _lock() const;
    void _unlock() const;

    Voice _voices[MAX_VOICES];
    int _rate = DEFAULT_RATE;
    uint32_t _device = 0;  // the output's id (SDL_AudioDeviceID on the desktop), 0 when none
    void* _output = nullptr;  // the browser output's state (mixer_web.cpp)
    bool _subsystem = false;
    uint64_t _started = 0;
};

}  // namespace zul
