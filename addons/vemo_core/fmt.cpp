// Fmt: number texts. Integer arithmetic is used for the digits so that values such as
// 4,560,000 never lose a digit to binary fractions (4.56 * 100 = 455.99...).
#include "addons/vemo_core/fmt.h"

#include <cmath>
#include <cstdio>

namespace zul::Fmt {

namespace {

const char* const UNITS[] = {"", "K", "M", "B", "T"};
constexpr int LAST_UNIT = 4;

// Decimal digits of v without trailing zeros, e.g. 50 with 2 places -> "5", 5 -> "05".
std::string fraction_digits(uint64_t v, int places) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < places) s.insert(s.begin(), '0');
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

}  // namespace

std::string big(double value) {
    if (std::isnan(value)) return "0";
    const bool negative = value < 0.0;
    const double mag = std::fabs(value);
    if (std::isinf(value)) return negative ? "-∞" : "∞";
    const std::string sign = negative ? "-" : "";

    // Beyond the range of 64-bit integers: whole trillions.
    if (mag >= 1.8e19) {
        char buf[64] = {};
        std::snprintf(buf, sizeof buf, "%.0fT", std::floor(mag / 1e12));
        return sign + buf;
    }
    const uint64_t n = static_cast<uint64_t>(mag);  // cut toward zero: never shows more than there is
    if (n == 0) return "0";
    if (n < 1000) return sign + std::to_string(n);

    int unit = 0;
    uint64_t scale = 1;
    while (unit < LAST_UNIT && n / scale >= 1000) {
        scale *= 1000;
        ++unit;
    }
    const uint64_t whole = n / scale;
    std::string text = std::to_string(whole);
    int places = 0;
    if (whole < 10)
        places = 2;
    else if (whole < 100)
        places = 1;
    if (places > 0) {
        const uint64_t step = scale / (places == 2 ? 100 : 10);
        const uint64_t frac = (n / step) % (places == 2 ? 100 : 10);
        const std::string digits = fraction_digits(frac, places);
        if (!digits.empty()) text += "." + digits;
    }
    return sign + text + UNITS[unit];
}

std::string clock(double seconds) {
    if (!(seconds > 0.0)) return "0:00";  // also NaN
    if (seconds > 3.6e12) seconds = 3.6e12;  // a billion hours; keeps the integer exact
    const int64_t total = static_cast<int64_t>(std::ceil(seconds));
    const int64_t h = total / 3600;
    const int64_t m = (total / 60) % 60;
    const int64_t s = total % 60;
    char buf[48] = {};
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m),
                      static_cast<long long>(s));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(m), static_cast<long long>(s));
    return buf;
}

std::string pct(double fraction) {
    if (!std::isfinite(fraction)) return "0%";
    if (std::fabs(fraction) > 1e12) fraction = fraction < 0 ? -1e12 : 1e12;
    // tenths of a percent, rounded half away from zero
    const int64_t tenths = std::llround(fraction * 1000.0);
    if (tenths == 0) return "0%";
    const uint64_t mag = static_cast<uint64_t>(tenths < 0 ? -tenths : tenths);
    std::string text = (tenths < 0 ? "-" : "") + std::to_string(mag / 10);
    if (mag % 10 != 0) text += "." + std::to_string(mag % 10);
    return text + "%";
}

}  // namespace zul::Fmt
