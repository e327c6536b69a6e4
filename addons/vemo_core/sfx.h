// Sfx: named one-shot sound effects. register_sound() makes a sound file playable under a
// name; play() plays it with a volume offset in decibels and a random pitch spread. A name
// without a sound plays nothing and is no error; while the sound setting is off nothing plays.
// The kit supplies "click", "error", "open" and "confirm" itself. Without an audio device
// (headless, CI) everything works silently. A sound is decoded when it is first played, and never
// without an audio device, so that starting the game costs no decoding.
#pragma once
#include <string>

#include "addons/vemo_core/settings.h"

namespace zul {

class SoundFx {
public:
    // settings: where the on/off setting is remembered (key "sfx"); nullptr keeps it in memory
    // only. The store must outlive the player. open_device false leaves the player silent
    // without asking for an audio device.
    explicit SoundFx(SettingsStore* settings = nullptr, bool open_device = true);
    ~SoundFx();
    SoundFx(const SoundFx&) = delete;
    SoundFx& operator=(const SoundFx&) = delete;

    // Reads the sound file (Ogg Vorbis, a resource path) under the name; false when it cannot be
    // read or is not an Ogg Vorbis stream. A stream that then fails to decode plays nothing.
    bool register_sound(const std::string& name, const std::string& res_path);
    bool has_sound(const std::string& name) const;
    void play(const std::string& name, double volume_db = 0.0, double pitch_spread = 0.0);

    bool sfx_on() const { return _on; }
    void set_sfx(bool on);

    // The name of the last sound asked for (played or not); for tests and tools.
    const std::string& last_played() const { return _last; }
    // How many registered sounds have been decoded so far; for tests and tools.
    int decoded_count() const;

private:
    struct Impl;
    Impl* _impl = nullptr;
    SettingsStore* _settings = nullptr;
    std::string _last;
    bool _on = true;
};

inline SoundFx* Sfx = nullptr;

}  // namespace zul
