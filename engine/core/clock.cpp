/*
 * Reads the system clock for wall time and the steady clock for durations. The steady clock's
 * starting point is unspecified, so only differences between its readings mean anything.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <ctime>

namespace zul {

double unix_time() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string local_date_text() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // The date takes 10 characters and a terminator for four-digit years.
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double monotonic_sec() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace zul
