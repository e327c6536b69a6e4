// StyleBox: how a panel-like rectangle looks: fill colour, a radius per corner, a border,
// a soft drop shadow, and the content margins that containers and buttons keep inside it.
// Edges are always anti-aliased.
#pragma once
#include "engine/render/color.h"
#include "engine/ui/ui_geom.h"

namespace zul {

struct StyleBox {
    Color bg = Color(0, 0, 0, 0);
    bool draw_center = true;
    // top-left, top-right, bottom-right, bottom-left
    float radius[4] = {0, 0, 0, 0};
    float border_width = 0.0f;
    Color border_color = Color(0, 0, 0, 0);
    Color shadow_color = Color(0, 0, 0, 0);
    float shadow_size = 0.0f;  // blur distance
    Vec2 shadow_offset;
    // left, top, right, bottom
    float margin[4] = {0, 0, 0, 0};

    bool visible() const {
        return (draw_center && bg.a > 0.0f) || (border_width > 0.0f && border_color.a > 0.0f) ||
               (shadow_size > 0.0f && shadow_color.a > 0.0f);
    }
    void set_radius(float r) { radius[0] = radius[1] = radius[2] = radius[3] = r; }
    void set_margins(float l, float t, float r, float b) {
        margin[0] = l;
        margin[1] = t;
        margin[2] = r;
        margin[3] = b;
    }
    Vec2 margin_size() const { return {margin[0] + margin[2], margin[1] + margin[3]}; }
    Rect2 content_rect(const Rect2& r) const {
        return {r.x + margin[0], r.y + margin[1], std::max(0.0f, r.w - margin[0] - margin[2]),
                std::max(0.0f, r.h - margin[1] - margin[3])};
    }
};

}  // namespace zul
