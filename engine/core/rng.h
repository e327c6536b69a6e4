// The one seedable random generator of the engine and the game.
// Algorithm: PCG32 (O'Neill's permuted congruential generator, XSH-RR output), a 64-bit LCG
// state with multiplier 6364136223846793005 and a fixed odd increment, each output a 32-bit
// xorshift-and-rotate of the old state. Seeding follows the reference pcg32_srandom: state 0,
// one step, add the seed, one step. The same seed always yields the same sequence.
// Reals come from 32 bits and lie in [0, 1), so a chance of 1.0 always succeeds.
#pragma once
#include <cstdint>

namespace zul {

class Rng {
public:
    Rng() { seed(0x853c49e6748fea9bULL); }
    explicit Rng(uint64_t s) { seed(s); }

    void seed(uint64_t s);
    // Seeds from the operating system's entropy source (std::random_device).
    void seed_from_entropy();

    // Uniform over all 32-bit values (inline: the battle simulation draws millions a second).
    uint32_t randu32() {
        uint64_t old = _state;
        _state = old * 6364136223846793005ULL + INC;
        uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = uint32_t(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    double randf() { return randu32() * (1.0 / 4294967296.0); }                  // uniform real in [0, 1)
    double randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }  // uniform real in [lo, hi)
    int64_t randi_range(int64_t lo, int64_t hi); // uniform integer in [lo, hi], both included

private:
    uint64_t _state = 0;
    static constexpr uint64_t INC = 1442695040888963407ULL;  // the reference default stream
};

// The platform's global random source for cosmetic jitter (not for anything reproducible).
Rng& global_rng();

}  // namespace zul
