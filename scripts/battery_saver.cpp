/*
 * Reads the remembered choice at construction without touching the display, so a restored setting
 * takes effect only once apply() runs.
 */
#include "scripts/battery_saver.h"

#include "engine/os/display.h"

namespace zul {

namespace {

constexpr const char* SETTING_KEY = "battery_saver";

}  // namespace

BatterySaver::BatterySaver(SettingsStore* settings) : _settings(settings) {
    if (_settings) _on = _settings->get_bool(SETTING_KEY, false);
}

void BatterySaver::set(bool on) {
    _on = on;
    apply();
    if (_settings) _settings->set_bool(SETTING_KEY, _on);
}

void BatterySaver::apply() const {
    if (Display* d = current_display()) {
        d->set_frame_rate_cap(frame_rate());
        // Switching off must write 1.0, or the display would keep the earlier 0.4.
        d->set_busy_share(_on ? SAVER_BUSY_SHARE : 1.0);
    }
}

}  // namespace zul
