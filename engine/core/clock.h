// Clocks: Unix time with fractions, the local calendar date as "YYYY-MM-DD", and a monotonic
// millisecond counter for measuring durations.
#pragma once
#include <cstdint>
#include <string>

namespace zul {

double unix_time();
std::string local_date_text();
int64_t monotonic_ms();
double monotonic_sec();

}  // namespace zul
