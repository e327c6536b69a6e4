// The health bars over the battle's tanks: one small panel per unit in the interface's bar layer,
// with a coloured fill for its share of health (green for the player, red for enemies) and the
// figure over it. The arena tells where the tanks are and how healthy they are (TankMark, every
// drawn frame); the bars only follow. A unit without a bar gets one on its first mark alive; a
// unit beaten or gone hides its bar; a unit no longer marked loses it.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "scripts/tank_mark.h"

namespace zul {

class HealthBars {
public:
    // A bar in the interface's canvas units (1080 across a portrait phone): its size and the size
    // of the health figure on it (18 px at 540 x 960, digits about 13 px tall).
    static constexpr float BAR_W = 150.0f;
    static constexpr float BAR_H = 40.0f;
    static constexpr float BAR_FONT = 36.0f;
    // Air kept between a bar's top and a floating text above it.
    static constexpr float TEXT_AIR = 10.0f;

    // The layer the bars live in (under the interface's canvas).
    void set_layer(Control* layer) { _layer = WeakRef<Control>(layer); }
    // Places, fills and labels every marked unit's bar and drops the bars of units not marked.
    // Returns how tall a bar and the air above it are on screen, in window pixels (0 without a
    // canvas), so that floating texts can start clear above the bars.
    float place(const std::vector<TankMark>& marks);
    // The bar of a unit, or null before its first mark alive.
    Control* bar_of(int64_t id) const;

private:
    struct Bar {
        int64_t id = 0;
        WeakRef<Control> root;
        Control* fill = nullptr;
        Label* label = nullptr;
    };
    Bar* _find(int64_t id);
    Bar& _make(int64_t id, Control& layer);
    WeakRef<Control> _layer;
    std::vector<Bar> _bars;
};

}  // namespace zul
