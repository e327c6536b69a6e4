#include "engine/core/rng.h"

#include "engine/core/sat_math.h"
#include <random>

namespace zul {

void Rng::seed(uint64_t s) {
    _state = 0;
    randu32();
    _state += s;
    randu32();
}

void Rng::seed_from_entropy() {
    std::random_device rd;
    uint64_t s = (uint64_t(rd()) << 32) ^ uint64_t(rd());
    seed(s);
}

int64_t Rng::randi_range(int64_t lo, int64_t hi) {
    if (hi < lo) std::swap(lo, hi);
    uint64_t span = uint64_t(hi) - uint64_t(lo) + 1;  // 0 means the whole 64-bit range
    if (span == 0) return int64_t((uint64_t(randu32()) << 32) | randu32());
    if (span <= 0xffffffffULL) {
        // Lemire's multiply-shift with rejection: unbiased, one draw in the common case.
        uint32_t range = uint32_t(span);
        uint64_t m = uint64_t(randu32()) * range;
        uint32_t low = uint32_t(m);
        if (low < range) {
            uint32_t threshold = uint32_t(-range) % range;
            while (low < threshold) {
                m = uint64_t(randu32()) * range;
                low = uint32_t(m);
            }
        }
        return int64_t(uint64_t(lo) + (m >> 32));
    }
    // Wider than 32 bits: two draws, rejection against the largest multiple of span.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do {
        v = (uint64_t(randu32()) << 32) | randu32();
    } while (v >= limit);
    return int64_t(uint64_t(lo) + v % span);
}

Rng& global_rng() {
    static Rng rng = [] {
        Rng r;
        r.seed_from_entropy();
        return r;
    }();
    return rng;
}

}  // namespace zul
