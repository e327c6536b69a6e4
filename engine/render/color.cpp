/*
 * Converts colours to and from hex text and measures their brightness. Parsing gives the caller's
 * fallback for a wrong length or a bad digit, never a half-read colour.
 */
#include "engine/render/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zul {

float Color::brightness() const { return std::max(r, std::max(g, b)); }

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Color Color::from_hex(const std::string& hex, Color fallback) {
    std::string s = (!hex.empty() && hex[0] == '#') ? hex.substr(1) : hex;
    if (s.size() != 6 && s.size() != 8) return fallback;
    // Alpha starts at 1 and six digits leave it so: "ff8000" gives 1, 128/255, 0, 1.
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < s.size() / 2; ++i) {
        int hi = hex_digit(s[i * 2]);
        int lo = hex_digit(s[i * 2 + 1]);
        if (hi < 0 || lo < 0) return fallback;
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

std::string Color::to_hex_rgba() const {
    // Clamping first keeps a channel within two digits; 0.5 becomes 127.5, rounds to 128 and
    // prints "80".
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buf[16] = {};
    std::snprintf(buf, sizeof(buf), "%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
    return buf;
}

}  // namespace zul
