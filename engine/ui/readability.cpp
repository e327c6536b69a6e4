/*
 * Turns colours and a canvas size into the numbers that legibility checks compare against:
 * luminance, contrast ratio, blended colour and minimum sizes.
 */
#include "engine/ui/readability.h"

#include <algorithm>
#include <cmath>

namespace zul {

namespace {

float channel(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    // The sRGB curve is undone first, because the luminance weights hold for linear light.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float relative_luminance(const Color& c) {
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

float contrast_ratio(const Color& a, const Color& b) {
    const float la = relative_luminance(a);
    const float lb = relative_luminance(b);
    // Black on white gives 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color composite_over(const Color& top, const Color& below) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), 1.0f};
}

ReadableMinimums readable_minimums(Vec2 canvas_size) {
    const float short_side = std::min(canvas_size.x, canvas_size.y);
    // Written as a negation so that NaN is turned away too.
    if (!(short_side > 0.0f)) return {};
    // A short side of 1080 gives 122 and 33 units.
    const float per_css = short_side / PHONE_SHORT_SIDE_CSS;
    // Rounded up to whole units so that a size of exactly the minimum passes.
    return {std::ceil(MIN_TARGET_CSS * per_css - 0.5f), std::ceil(MIN_TEXT_CSS * per_css - 0.5f)};
}

}  // namespace zul
