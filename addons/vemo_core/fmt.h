// Fmt: the text forms of numbers used everywhere in the interface and the console lines.
//   big: below 1000 the whole number ("950"); above, three significant digits with K, M, B, T
//     (thousand, million, billion, trillion), trailing zeros dropped: 1000 "1K", 1050 "1.05K",
//     12345 "12.3K", 4560000 "4.56M", 7.8e9 "7.8B", 1.5e15 "1500T". Digits are cut, not rounded
//     (999999 "999K"), so an amount never looks larger than it is; reals are cut to whole numbers
//     first; a negative keeps its minus sign ("-7.8B"), and anything between -1 and 1 is "0".
//   clock: "M:SS" below an hour, "H:MM:SS" from an hour: 45 "0:45", 725 "12:05",
//     11229 "3:07:09". Fractions of a second are rounded up (0.2 "0:01"), so a timer never shows
//     0:00 while time remains; zero, negative and NaN give "0:00".
//   pct: a fraction as a percentage with at most one decimal, rounded, ".0" dropped:
//     0.05 "5%", 0.005 "0.5%", 0.125 "12.5%", 0.0004 "0%", -0.02 "-2%".
#pragma once
#include <cstdint>
#include <string>

namespace zul::Fmt {

std::string big(double value);
std::string clock(double seconds);
std::string pct(double fraction);

}  // namespace zul::Fmt
