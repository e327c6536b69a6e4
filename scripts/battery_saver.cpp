#include "scripts/battery_saver.h"

#include "addons/vemo_core/save.h"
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
    // The file holds the other settings too: read it, change one key, write it back whole with
    // the kit's atomic writer (the one the save uses), so a crash never leaves half a file.
    Json doc = Json::object();
    Json old;
    if (json_read_file(_settings_path, old) && old.is_object()) doc = std::move(old);
    doc[SETTING_KEY] = _on;
    write_file_atomic(_settings_path, doc.dump(1, ' ', false, Json::error_handler_t::replace) + "\n");
}

void BatterySaver::apply() const {
    if (Display* d = current_display()) d->set_frame_rate_cap(frame_rate());
}

}  // namespace zul
