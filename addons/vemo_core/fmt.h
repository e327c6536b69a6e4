// Fmt: the text forms of numbers used everywhere in the interface and the console lines.
//   big(950) "950", big(12345) "12.3K", big(4560000) "4.56M", big(-7800000000) "-7.8B"
//   clock(45) "0:45", clock(725) "12:05", clock(11229) "3:07:09"
//   pct(0.05) "5%", pct(0.005) "0.5%", pct(0.125) "12.5%"
#pragma once
#include <cstdint>
#include <string>

namespace zul::Fmt {

std::string big(double value);
std::string clock(double seconds);
std::string pct(double fraction);

}  // namespace zul::Fmt
