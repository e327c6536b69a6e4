#include "addons/vemo_core/sfx.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "addons/vemo_core/save.h"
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

bool read_settings(const std::string& path, Json& out) {
    if (path.empty()) return false;
    Json doc;
    if (!json_read_file(path, doc) || !doc.is_object()) return false;
    out = std::move(doc);
    return true;
}

// Writes the settings document whole or not at all, so a crash mid-write never leaves a
// half-written settings file behind.
bool write_settings(const std::string& path, const Json& doc) {
    if (path.empty()) return false;
    return write_file_atomic(path, doc.dump(1, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace

struct SoundFx::Impl {
    Mixer mixer;
    std::map<std::string, std::shared_ptr<const SoundClip>> sounds;
    Rng rng;
};

SoundFx::SoundFx(std::string settings_path) : _impl(new Impl), _settings_path(std::move(settings_path)) {
    _impl->rng.seed_from_entropy();
    Json doc;
    if (read_settings(_settings_path, doc)) _on = json_bool_at(doc, SETTING_KEY, true);
    _impl->mixer.open_device();  // no device: stays silent
    for (const char* name : KIT_SOUNDS) {
        char rel[128] = {};
        std::snprintf(rel, sizeof rel, KIT_SOUND_FORMAT, name);
        register_sound(name, rel);
    }
}

SoundFx::~SoundFx() { delete _impl; }

bool SoundFx::register_sound(const std::string& name, const std::string& res_path_rel) {
    if (name.empty()) return false;
    std::shared_ptr<const SoundClip> clip = load_ogg_file(res_path(res_path_rel));
    if (!clip) return false;
    _impl->sounds[name] = std::move(clip);
    return true;
}

bool SoundFx::has_sound(const std::string& name) const { return _impl->sounds.count(name) > 0; }

void SoundFx::play(const std::string& name, double volume_db, double pitch_spread) {
    _last = name;
    if (!_on) return;
    auto it = _impl->sounds.find(name);
    if (it == _impl->sounds.end()) return;
    double pitch = 1.0;
    if (pitch_spread > 0.0) pitch = _impl->rng.randf_range(1.0 - pitch_spread, 1.0 + pitch_spread);
    _impl->mixer.play(it->second, volume_db, pitch);
}

void SoundFx::set_sfx(bool on) {
    _on = on;
    if (!on) _impl->mixer.stop_all();
    if (_settings_path.empty()) return;
    // Other settings may share the file: keep their keys.
    Json doc = Json::object();
    read_settings(_settings_path, doc);
    doc[SETTING_KEY] = on;
    write_settings(_settings_path, doc);
}

}  // namespace zul
