// The graphics setting: Auto, High or Low, remembered by the kit's settings store (key
// "graphics") beside the battery saver. It tells the renderer what to draw the 3D scene with:
// High draws the full picture at the screen's pixels; Low at 0.7 of them with a small shadow
// map; Auto starts at High and steps down (and back up) on the frame times of battle. At Auto and
// Low a screen of more than 2 pixels per point draws the 3D scene at 2 per point, scaled up; the
// interface always draws at the screen's full resolution. The battery saver means Low.
#pragma once
#include <string>

#include "addons/vemo_core/settings.h"
#include "engine/render/render_quality.h"

namespace zul {

class Renderer;

class GraphicsQuality {
public:
    // settings: where the choice is remembered; nullptr keeps it in memory only. Auto unless the
    // settings say otherwise (an unknown word counts as Auto).
    explicit GraphicsQuality(SettingsStore* settings = nullptr);

    GraphicsChoice choice() const { return _choice; }
    // Switches it, writes the choice and applies it to the running renderer.
    void set(GraphicsChoice c);
    // The next choice of the settings line: Auto, High, Low, Auto...
    static GraphicsChoice next(GraphicsChoice c);
    // The battery saver's state (it forces Low while on).
    void set_battery_saver(bool on);

    // The step in use (0 high .. 2 low) and its name, as the frame report shows it.
    int step() const;
    std::string name() const;
    // The 3D scene's scale of the frame's pixels for a display of this content scale.
    float render_scale(double content_scale) const;
    // Gives the running renderer (if any) this quality.
    void apply() const;

    // A drawn frame of battle, ms after the previous one, at this frame-rate cap: Auto steps.
    void battle_frame(double frame_ms, int fps_cap);
    // Battle stopped: the next battle frame starts a new measuring window.
    void battle_paused() { _auto.restart_window(); }
    const AutoQuality& auto_quality() const { return _auto; }

private:
    SettingsStore* _settings = nullptr;
    GraphicsChoice _choice = GraphicsChoice::AUTO;
    bool _battery = false;
    AutoQuality _auto;
};

}  // namespace zul
