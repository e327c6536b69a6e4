// What makes the interface readable and pressable on a phone, as numbers: the contrast ratio
// of two colours (relative luminance as the web's accessibility guidelines define it), and the
// smallest press target and text size in canvas units for a canvas of a given size.
//
// A phone is taken as 390 CSS px across its short side, held either way: its short side shows
// the canvas's short side (1080 units in portrait; the landscape canvas's height). A press
// target must be 44 CSS px square and text at least 12 CSS px, the same physical size in both
// orientations.
#pragma once
#include "engine/render/color.h"
#include "engine/ui/ui_geom.h"

namespace zul {

// Normal text needs at least this ratio against what it is drawn on.
inline constexpr float MIN_TEXT_CONTRAST = 4.5f;
inline constexpr float PHONE_SHORT_SIDE_CSS = 390.0f;
inline constexpr float MIN_TARGET_CSS = 44.0f;
inline constexpr float MIN_TEXT_CSS = 12.0f;
// A text drawn below this fraction of its font size (scaled to fit) counts as squeezed.
inline constexpr float MIN_TEXT_SCALE = 0.8f;

// Relative luminance of the colour's red, green and blue (alpha ignored), from 0 to 1.
float relative_luminance(const Color& c);
// (lighter + 0.05) / (darker + 0.05), from 1 to 21; symmetric.
float contrast_ratio(const Color& a, const Color& b);
// The colour a translucent colour shows over an opaque one.
Color composite_over(const Color& top, const Color& below);

struct ReadableMinimums {
    float target = 0.0f;  // canvas units, both sides of a press target
    float text = 0.0f;    // canvas units, font size
};
// For a canvas of this size in units: 44 and 12 CSS px measured along its short side.
ReadableMinimums readable_minimums(Vec2 canvas_size);

}  // namespace zul
