// Number texts: short amounts, clocks and percentages, including the rounding edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "addons/vemo_core/fmt.h"

namespace zul {
namespace {

// Checks the number texts of Fmt with tables that pair an input value with its exact expected
// text. The same pair type serves amounts, seconds and fractions, and each test loops over its own
// table, naming the failing value. Inputs that are not finite are checked apart from the ordinary
// ones.
struct NumberCase {
    double value;
    const char* text;
};

TEST(KitFmt, BigShortForms) {
    // Amounts are cut, not rounded, to three digits: 9999 gives 9.99K and 999999 stays 999K.
    // Trailing zeros go, and -0.4 loses its sign with its fraction. T is the largest unit, so
    // 5e19, beyond a 64-bit integer, is written as 50000000T.
    const NumberCase cases[] = {
        {0, "0"},           {950, "950"},           {999, "999"},         {999.9, "999"},
        {1000, "1K"},       {1001, "1K"},           {1010, "1.01K"},      {1050, "1.05K"},
        {1100, "1.1K"},     {9999, "9.99K"},        {10500, "10.5K"},     {12345, "12.3K"},
        {100000, "100K"},   {999999, "999K"},       {1e6, "1M"},          {4560000, "4.56M"},
        {4.56e6, "4.56M"},  {7.8e9, "7.8B"},        {1.23e12, "1.23T"},   {1.5e15, "1500T"},
        {-950, "-950"},     {-12345, "-12.3K"},     {-7800000000, "-7.8B"}, {-0.4, "0"},
        {0.7, "0"},         {-1, "-1"},             {5e19, "50000000T"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(Fmt::big(c.value), c.text) << "value " << c.value;
}

TEST(KitFmt, BigNonFiniteDoesNotCrash) {
    EXPECT_EQ(Fmt::big(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(Fmt::big(std::numeric_limits<double>::infinity()), "∞");
    EXPECT_EQ(Fmt::big(-std::numeric_limits<double>::infinity()), "-∞");
}

TEST(KitFmt, ClockForms) {
    // Part seconds round up before the split into units, so 59.5 becomes 60 and reads 1:00.
    // Negative times count as zero.
    const NumberCase cases[] = {
        {0, "0:00"},     {-5, "0:00"},     {0.2, "0:01"},      {44.01, "0:45"},   {45, "0:45"},
        {59.5, "1:00"},  {60, "1:00"},     {725, "12:05"},     {3599, "59:59"},   {3600, "1:00:00"},
        {11229, "3:07:09"}, {36000, "10:00:00"}, {360000, "100:00:00"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(Fmt::clock(c.value), c.text) << "seconds " << c.value;
    EXPECT_EQ(Fmt::clock(std::numeric_limits<double>::quiet_NaN()), "0:00");
}

TEST(KitFmt, ClockNeverShowsZeroWhileTimeRemains) {
    for (double left = 1e-6; left < 3.0; left += 0.0137) EXPECT_NE(Fmt::clock(left), "0:00") << left;
}

TEST(KitFmt, PctForms) {
    // Percentages round to one decimal: 0.0149 is 1.49 and reads 1.5%, while 0.0004 is 0.04 and
    // reads 0%.
    const NumberCase cases[] = {
        {0.05, "5%"},   {0.005, "0.5%"}, {0.125, "12.5%"}, {0.1, "10%"},   {1.0, "100%"},
        {0.0004, "0%"}, {0.0, "0%"},     {-0.02, "-2%"},   {0.333, "33.3%"}, {0.07, "7%"},
        {0.0149, "1.5%"}, {2.5, "250%"},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(Fmt::pct(c.value), c.text) << "fraction " << c.value;
    EXPECT_EQ(Fmt::pct(std::numeric_limits<double>::quiet_NaN()), "0%");
}

}  // namespace
}  // namespace zul
