// Colours as four reals from 0 to 1 (red, green, blue, alpha), with the few colour operations
// the scenes use: lighten, darken, mix, component multiply, and "#rrggbb[aa]" parsing.
#pragma once
#include <string>

namespace zul {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // Each of r, g, b moved the fraction f of the way to 1; alpha unchanged.
    Color lightened(float f) const { return {r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f, a}; }
    // Each of r, g, b multiplied by 1 - f; alpha unchanged.
    Color darkened(float f) const { return {r * (1 - f), g * (1 - f), b * (1 - f), a}; }
    // a + (b - a) * w on all four components.
    Color lerp(const Color& o, float w) const {
        return {r + (o.r - r) * w, g + (o.g - g) * w, b + (o.b - b) * w, a + (o.a - a) * w};
    }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(double f) const {
        float k = static_cast<float>(f);
        return {r * k, g * k, b * k, a * k};
    }
    bool operator==(const Color&) const = default;
    // The largest of red, green and blue.
    float brightness() const;

    // "#rrggbb" or "#rrggbbaa" (the "#" is optional); `fallback` when the text is malformed.
    static Color from_hex(const std::string& hex, Color fallback);
    static Color from_hex(const std::string& hex) { return from_hex(hex, Color()); }
    // Eight hex digits with alpha, lower case ("ffbf4dff").
    std::string to_hex_rgba() const;
};

}  // namespace zul
