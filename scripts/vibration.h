// Vibration: a short buzz when the player forges or equips, where the device can vibrate (a
// phone's browser). A player setting remembered by the kit's settings store (key "vibration");
// on by default only where it can be felt, so the desktop has it off.
#pragma once
#include "addons/vemo_core/settings.h"

namespace zul {

class Vibration {
public:
    static constexpr int FORGE_MS = 20;
    static constexpr int EQUIP_MS = 35;

    // settings: where the choice is remembered; nullptr keeps it in memory only. The store must
    // outlive this. can_vibrate: whether the device has a motor to use (device_can_vibrate()).
    explicit Vibration(SettingsStore* settings = nullptr, bool can_vibrate = false);

    bool on() const { return _on; }
    bool available() const { return _available; }
    // Switches it and writes the choice.
    void set(bool on);
    // One buzz of ms milliseconds, when switched on and the device has a motor.
    void pulse(int ms) const;

private:
    SettingsStore* _settings = nullptr;
    bool _available = false;
    bool _on = false;
};

}  // namespace zul
