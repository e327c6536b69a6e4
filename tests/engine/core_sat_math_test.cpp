// Saturating arithmetic: results past the 64-bit range stop at its ends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/rng.h"
#include "engine/core/sat_math.h"

namespace zul {
namespace {

// Checks that 64-bit sums, differences, products and conversions from reals stop at the ends of
// the range, and that random draws work for bounds whose distance does not fit in a signed 64-bit
// number.
constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

TEST(SatMath, StopsAtTheEndsOfTheRange) {
    struct Case {
        char op;
        int64_t a, b, want;
    };
    // Some cases touch an end without passing it: -1 - MAX is exactly MIN, and MAX + MIN is -1.
    // But 0 - MIN would be one more than MAX, so it stops there.
    const Case cases[] = {
        {'+', 2, 3, 5},          {'+', MAX, 1, MAX},     {'+', MAX - 1, 1, MAX}, {'+', MIN, -1, MIN},
        {'+', MAX, MIN, -1},     {'-', 2, 3, -1},        {'-', MIN, 1, MIN},     {'-', 0, MIN, MAX},
        {'-', MAX, -1, MAX},     {'-', -1, MAX, MIN},    {'*', 6, 7, 42},        {'*', MAX, 2, MAX},
        {'*', MAX, -2, MIN},     {'*', MIN, -1, MAX},    {'*', -4, -5, 20},      {'*', 1LL << 62, 4, MAX},
    };
    for (const Case& c : cases) {
        const int64_t got = c.op == '+' ? sat_add(c.a, c.b) : c.op == '-' ? sat_sub(c.a, c.b) : sat_mul(c.a, c.b);
        EXPECT_EQ(got, c.want) << c.a << " " << c.op << " " << c.b;
    }
}

// The fraction is cut towards zero, so -12.9 gives -12 and not -13. NaN has no nearest end and
// becomes 0.
TEST(SatMath, RealsConvertIntoTheRange) {
    EXPECT_EQ(sat_from_real(12.9), 12);
    EXPECT_EQ(sat_from_real(-12.9), -12);
    EXPECT_EQ(sat_from_real(1e300), MAX);
    EXPECT_EQ(sat_from_real(-1e300), MIN);
    EXPECT_EQ(sat_from_real(INFINITY), MAX);
    EXPECT_EQ(sat_from_real(NAN), 0);
}

TEST(RngRange, ExtremeBoundsStayInside) {
    Rng rng(7);
    for (int i = 0; i < 200; ++i) {
        // This range holds 2^64 values, a count that wraps to 0 in 64 bits, so a draw that took a
        // remainder by it would divide by zero.
        const int64_t whole = rng.randi_range(MIN, MAX);
        (void)whole;  // any value is inside; the draw must merely be defined
        const int64_t top = rng.randi_range(MAX - 3, MAX);
        EXPECT_GE(top, MAX - 3);
        const int64_t bottom = rng.randi_range(MIN, MIN + 5);
        EXPECT_LE(bottom, MIN + 5);
        const int64_t wide = rng.randi_range(-(1LL << 62), 1LL << 62);
        EXPECT_GE(wide, -(1LL << 62));
        EXPECT_LE(wide, 1LL << 62);
    }
}

}  // namespace
}  // namespace zul
