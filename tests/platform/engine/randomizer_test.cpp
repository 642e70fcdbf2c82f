/*
 * Checks a seeded generator in two ways: exact outputs for fixed seeds, then ranges and spread
 * over many draws. All draw kinds advance one shared state, so the expected values depend on call
 * order and each sequence check starts from a fresh seed.
 */
#include <gtest/gtest.h>

#include "tolv/randomizer.h"

namespace {

// Golden values from an independent implementation of PCG32 (XSH RR, multiplier
// 6364136223846793005, increment 1442695040888963407, PCG's seeding). A change here changes
// every stored seed's antlers and populations.
TEST(randomizer_t, sequences_are_frozen_for_a_seed)
{
    const struct { u32 seed; u32 bits[5]; i32 r15[4]; } rows[] = {
        {42, {0xc2f57bd6u, 0x6b07c4a9u, 0x72b7b29bu, 0x44215383u, 0xf5af5eadu}, {24954, 13699, 14683, 8720}},
        {12345, {0x5421840fu, 0xbca9019bu, 0xc8519e77u, 0x9105380bu, 0x257c177cu}, {10768, 24148, 25640, 18562}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.seed);
        randomizer_t g;
        g.seed(r.seed);
        for (u32 want : r.bits) EXPECT_EQ(g.next(), want);
        g.seed(r.seed);   // reseeding restarts the sequence
        // A float is the draw's top 24 bits over 2^24, which a float holds exactly and below 1:
        // 0xc2f57bd6 gives about 0.7616.
        EXPECT_FLOAT_EQ(g.rand(), static_cast<float>(r.bits[0] >> 8) / 16777216.0f);
        randomizer_t h(r.seed);
        // These are the top 15 bits of the same draws: 0xc2f57bd6 >> 17 is 24954.
        for (i32 want : r.r15) EXPECT_EQ(h.rand15(), want);
    }
    randomizer_t never_seeded;
    EXPECT_EQ(never_seeded.next(), 0xe823a24eu);
}

TEST(randomizer_t, draws_stay_in_their_ranges_and_reach_both_ends)
{
    randomizer_t g(7);
    float lo = 1.0f, hi = 0.0f;
    int counts[6] = {};
    bool seen_min = false, seen_max = false, r15_low = false, r15_high = false;
    for (int i = 0; i < 60000; ++i) {
        const float f = g.rand();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        lo = f < lo ? f : lo;
        hi = f > hi ? f : hi;
        const u32 b = g.below(6);
        ASSERT_LT(b, 6u);
        ++counts[b];
        const i32 r = g.range(-3, 3);
        ASSERT_GE(r, -3);
        ASSERT_LE(r, 3);
        seen_min |= r == -3;
        seen_max |= r == 3;
        const i32 s = g.rand15();
        ASSERT_GE(s, 0);
        ASSERT_LE(s, 32767);
        // Each end band covers 1024 of the 32768 values.
        r15_low |= s < 1024;
        r15_high |= s > 31743;
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    // 60000 draws over six values average 10000 each.
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
    EXPECT_TRUE(seen_min && seen_max);
    EXPECT_TRUE(r15_low && r15_high);
    EXPECT_EQ(g.below(0), 0u);
    EXPECT_EQ(g.range(5, 5), 5);
    // With reversed bounds the first one is returned.
    EXPECT_EQ(g.range(5, 2), 5);
    // This span has 2^32 values, a count that wraps to zero in 32 bits.
    const i32 wide = g.range(INT32_MIN, INT32_MAX);   // the whole span does not overflow
    (void)wide;
}

}  // namespace
