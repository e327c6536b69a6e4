#include "addons/vemo_core/sfx.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/audio/mixer.h"
#include "engine/audio/sound_clip.h"
#include "engine/core/json_read.h"
#include "engine/core/res.h"
#include "engine/core/rng.h"

namespace zul {

namespace {

// The kit's own interface sounds, shipped in the kit folder.
constexpr const char* KIT_SOUNDS[] = {"click", "error", "open", "confirm"};
constexpr const char* KIT_SOUND_FORMAT = "addons/vemo_core/sfx/%s.ogg";
constexpr const char* SETTING_KEY = "sfx";

}  // namespace

struct SoundFx::Impl {
    // A registered sound: its file's bytes until the first play decodes them.
    struct Entry {
        std::string bytes;
        std::shared_ptr<const SoundClip> clip;
        bool failed = false;  // the bytes did not decode: plays nothing
    };
    Mixer mixer;
    std::map<std::string, Entry> sounds;
    Rng rng;
};

SoundFx::SoundFx(SettingsStore* settings, bool open_device) : _impl(new Impl), _settings(settings) {
    _impl->rng.seed_from_entropy();
    if (_settings) _on = _settings->get_bool(SETTING_KEY, true);
    if (open_device) _impl->mixer.open_device();  // no device: stays silent
    for (const char* name : KIT_SOUNDS) {
        char rel[128] = {};
        std::snprintf(rel, sizeof rel, KIT_SOUND_FORMAT, name);
        register_sound(name, rel);
    }
}

SoundFx::~SoundFx() { delete _impl; }

bool SoundFx::register_sound(const std::string& name, const std::string& res_path_rel) {
    if (name.empty()) return false;
    Impl::Entry entry;
    if (!read_file_bytes(res_path(res_path_rel), entry.bytes) || !looks_like_ogg_vorbis(entry.bytes)) return false;
    _impl->sounds[name] = std::move(entry);
    return true;
}

int SoundFx::decoded_count() const {
    int n = 0;
    for (const auto& [name, entry] : _impl->sounds) n += entry.clip ? 1 : 0;
    return n;
}

bool SoundFx::has_sound(const std::string& name) const { return _impl->sounds.count(name) > 0; }

void SoundFx::play(const std::string& name, double volume_db, double pitch_spread) {
    _last = name;
    if (!_on) return;
    auto it = _impl->sounds.find(name);
    if (it == _impl->sounds.end()) return;
    // Nobody would hear it: no decoding, no voice.
    if (!_impl->mixer.has_device()) return;
    Impl::Entry& entry = it->second;
    if (!entry.clip && !entry.failed) {
        entry.clip = decode_ogg(entry.bytes);
        entry.failed = !entry.clip;
        std::string().swap(entry.bytes);  // decoded (or useless): the file's bytes are done with
    }
    if (!entry.clip) return;
    double pitch = 1.0;
    if (pitch_spread > 0.0) pitch = _impl->rng.randf_range(1.0 - pitch_spread, 1.0 + pitch_spread);
    _impl->mixer.play(entry.clip, volume_db, pitch);
}

void SoundFx::set_sfx(bool on) {
    _on = on;
    if (!on) _impl->mixer.stop_all();
    if (_settings) _settings->set_bool(SETTING_KEY, on);
}

}  // namespace zul
