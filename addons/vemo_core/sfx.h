// Sfx: named one-shot sound effects. register_sound() makes a sound file playable under a
// name; play() plays it with a volume offset in decibels and a random pitch spread. A name
// without a sound plays nothing and is no error; while the sound setting is off nothing plays.
// The kit supplies "click", "error", "open" and "confirm" itself. Without an audio device
// (headless, CI) everything works silently.
#pragma once
#include <string>

namespace zul {

class SoundFx {
public:
    // settings_path: where the on/off setting is remembered ("" keeps it in memory only).
    explicit SoundFx(std::string settings_path = "");
    ~SoundFx();
    SoundFx(const SoundFx&) = delete;
    SoundFx& operator=(const SoundFx&) = delete;

    // Loads the sound file (Ogg Vorbis, a resource path) under the name; false when unreadable.
    bool register_sound(const std::string& name, const std::string& res_path);
    bool has_sound(const std::string& name) const;
    void play(const std::string& name, double volume_db = 0.0, double pitch_spread = 0.0);

    bool sfx_on() const { return _on; }
    void set_sfx(bool on);

    // The name of the last sound asked for (played or not); for tests and tools.
    const std::string& last_played() const { return _last; }

private:
    struct Impl;
    Impl* _impl = nullptr;
    std::string _settings_path;
    std::string _last;
    bool _on = true;
};

inline SoundFx* Sfx = nullptr;

}  // namespace zul
