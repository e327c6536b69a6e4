// Plain 2D geometry of the interface: points and rectangles in canvas units (the canvas is
// 1080 units wide in portrait; y grows downward).
#pragma once
#include <algorithm>

namespace zul {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float k) const { return {x * k, y * k}; }
    bool operator==(const Vec2&) const = default;
};

struct Rect2 {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    Vec2 pos() const { return {x, y}; }
    Vec2 size() const { return {w, h}; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Rect2 intersect(const Rect2& o) const {
        const float l = std::max(x, o.x);
        const float t = std::max(y, o.y);
        const float r = std::min(right(), o.right());
        const float b = std::min(bottom(), o.bottom());
        return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
    }
    bool operator==(const Rect2&) const = default;
};

// The visual transform of a control: scale about a pivot, then a translation. Containers
// place controls; this moves them on screen (tweens) without disturbing the layout.
struct Xform2 {
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    Vec2 apply(Vec2 p) const { return {p.x * scale_x + tx, p.y * scale_y + ty}; }
    Vec2 inverse(Vec2 p) const {
        return {scale_x != 0.0f ? (p.x - tx) / scale_x : 0.0f, scale_y != 0.0f ? (p.y - ty) / scale_y : 0.0f};
    }
    Rect2 apply(const Rect2& r) const {
        const Vec2 a = apply(r.pos());
        return {a.x, a.y, r.w * scale_x, r.h * scale_y};
    }
    // this after inner (inner is applied first).
    Xform2 then(const Xform2& outer) const {
        return {scale_x * outer.scale_x, scale_y * outer.scale_y, tx * outer.scale_x + outer.tx,
                ty * outer.scale_y + outer.ty};
    }
};

}  // namespace zul
