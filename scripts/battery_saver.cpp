#include "scripts/battery_saver.h"

#include <cstdio>
#include <fstream>

#include "engine/core/json_read.h"
#include "engine/os/display.h"

namespace zul {

namespace {

constexpr const char* SETTING_KEY = "battery_saver";

}  // namespace

BatterySaver::BatterySaver(std::string settings_path) : _settings_path(std::move(settings_path)) {
    Json doc;
    if (!_settings_path.empty() && json_read_file(_settings_path, doc) && doc.is_object())
        _on = json_bool_at(doc, SETTING_KEY, false);
}

void BatterySaver::set(bool on) {
    _on = on;
    apply();
    if (_settings_path.empty()) return;
    // The file holds the other settings too: read it, change one key, write it back whole
    // through a temporary file so a crash never leaves half a file.
    Json doc = Json::object();
    Json old;
    if (json_read_file(_settings_path, old) && old.is_object()) doc = std::move(old);
    doc[SETTING_KEY] = _on;
    const std::string tmp = _settings_path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << doc.dump(1);
        out.flush();
        if (!out) return;
    }
    std::rename(tmp.c_str(), _settings_path.c_str());
}

void BatterySaver::apply() const {
    if (Display* d = current_display()) d->set_frame_rate_cap(frame_rate());
}

}  // namespace zul
