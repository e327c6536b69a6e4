// The battery saver: a player setting that lowers the frame-rate cap from 60 to 30 frames per
// second and keeps the frames to at most 0.4 s of processor time per second (a device too slow
// for 30 still rests one and a half times as long as it works), remembered by the kit's settings store beside the
// language and sound choices; the graphics quality goes to Low with it (graphics_quality.h).
// Idle games stay open for hours; this halves the drawing work or better.
#pragma once
#include "addons/vemo_core/settings.h"

namespace zul {

class BatterySaver {
public:
    static constexpr int NORMAL_FPS = 60;
    static constexpr int SAVER_FPS = 30;
    static constexpr double SAVER_BUSY_SHARE = 0.4;

    // settings: where the choice is remembered (key "battery_saver"); nullptr keeps it in
    // memory only. The store must outlive the saver. Off unless the settings say otherwise.
    explicit BatterySaver(SettingsStore* settings = nullptr);

    bool on() const { return _on; }
    // Switches it and writes the choice; the cap of the running display follows at once.
    void set(bool on);
    int frame_rate() const { return _on ? SAVER_FPS : NORMAL_FPS; }
    // Gives the running display (if any) this setting's frame-rate cap and busy share.
    void apply() const;

private:
    SettingsStore* _settings = nullptr;
    bool _on = false;
};

}  // namespace zul
