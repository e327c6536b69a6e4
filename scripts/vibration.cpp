/*
 * Keeps the player's buzz choice, starting from the stored value or else from can_vibrate; without
 * a store, set changes memory only and nothing is written.
 */
#include "scripts/vibration.h"

#include "engine/os/os.h"

namespace zul {

namespace {
constexpr const char* KEY = "vibration";
}

Vibration::Vibration(SettingsStore* settings, bool can_vibrate)
    : _settings(settings), _available(can_vibrate), _on(settings ? settings->get_bool(KEY, can_vibrate) : can_vibrate) {}

void Vibration::set(bool on) {
    _on = on;
    if (_settings) _settings->set_bool(KEY, on);
}

void Vibration::pulse(int ms) const {
    if (_on && _available && ms > 0) vibrate_device(ms);
}

}  // namespace zul
