#include "tolv/randomizer.h"

namespace {
constexpr u64 multiplier = 6364136223846793005ull;
}

void randomizer_t::seed(u32 s)
{
    // PCG's own seeding: a step from zero, the seed added, another step.
    state = 0;
    next();
    state += s;
    next();
}

u32 randomizer_t::next()
{
    const u64 old = state;
    state = old * multiplier + inc;
    const u32 xorshifted = static_cast<u32>(((old >> 18) ^ old) >> 27);
    const u32 rot = static_cast<u32>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

f32 randomizer_t::rand()
{
    return static_cast<f32>(next() >> 8) * (1.0f / 16777216.0f);
}

u32 randomizer_t::below(u32 n)
{
    if (n == 0) return 0;
    // Values below 2^32 mod n would be drawn once more often than the rest; they are redrawn.
    const u32 threshold = (0u - n) % n;
    for (;;) {
        const u32 r = next();
        if (r >= threshold) return r % n;
    }
}

i32 randomizer_t::range(i32 lo, i32 hi)
{
    if (hi <= lo) return lo;
    const u32 span = static_cast<u32>(static_cast<i64>(hi) - lo + 1);   // 0 means all 2^32 values
    const u32 r = span == 0 ? next() : below(span);
    return static_cast<i32>(static_cast<i64>(lo) + r);
}
