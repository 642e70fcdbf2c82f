// The engine's seeded random source (PCG32, XSH RR output): the same seed gives the same values
// on every machine, so a stored seed reproduces antlers, populations and placements.
#pragma once

#include "tolv/types.h"

class TOLV_API randomizer_t {
public:
    u64 state = 0;                 // generator state; set by seed()
    static constexpr u64 inc = 1442695040888963407ull;   // stream constant (odd)

    // A randomizer that is never seeded behaves as one seeded with 0.
    randomizer_t() { seed(0); }
    explicit randomizer_t(u32 s) { seed(s); }

    // Restarts the sequence of the seed.
    void seed(u32 s);
    // Next 32 random bits.
    u32 next();
    // Next real in [0, 1), 24 bits of resolution.
    f32 rand();
    // Next integer in [0, n), without bias; 0 when n is 0.
    u32 below(u32 n);
    // Next integer in [lo, hi], both included; lo when hi < lo.
    i32 range(i32 lo, i32 hi);
    // Next integer in [0, 32767], for code written against a 15-bit rand().
    i32 rand15() { return static_cast<i32>(next() >> 17); }
};
