// What the battle tells the interface about one unit each frame, for its health bar: where the
// bar's foot is on screen and the unit's health. The arena makes them; the interface draws the
// bars from them (scripts/ui_health_bars).
#pragma once
#include <cstdint>

namespace zul {

struct TankMark {
    int64_t id = 0;          // 0: the player; 1..: the wave's enemies
    bool alive = false;      // the unit has a tank and health above 0
    bool on_screen = false;  // a camera shows the spot (it is not behind it)
    // The middle of the bar's bottom edge, in window pixels: a little over the tank's top.
    float x = 0.0f;
    float y = 0.0f;
    int64_t hp = 0;
    int64_t max_hp = 0;
};

}  // namespace zul
