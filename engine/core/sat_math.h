// Saturating 64-bit integer arithmetic: a result beyond the range stops at its end instead of
// wrapping around (which is undefined for signed integers and shows as negative coins). Used
// where stored or data values may be extreme: an old, edited or damaged save, a hostile file.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace zul {

inline int64_t sat_add(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t sat_sub(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t sat_mul(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

// A real truncated toward zero into the range (NaN gives 0); a plain cast of an out-of-range
// real is undefined.
inline int64_t sat_from_real(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (x <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return int64_t(x);
}

}  // namespace zul
