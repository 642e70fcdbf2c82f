// The draw profile: which calls it keeps, and the report's order by the whole cycle counts.
#include "module/draw_profile.h"

#include <gtest/gtest.h>

namespace {

c_item_t* tag(uintptr_t n)
{
    return reinterpret_cast<c_item_t*>(n);
}

TEST(draw_profile_t, sorts_by_the_whole_cycle_count_longest_first)
{
    draw_profile_t p;
    p.clear();
    // 2^32 + 1 cycles has 1 in its low word: a sort by the low 32 bits would put it last.
    const u64 counts[] = {5, (1ull << 32) + 1, 7, 1ull << 33};
    for (uintptr_t i = 0; i < 4; ++i) p.add(tag(i + 1), counts[i], 200.0, true);
    p.sort();
    ASSERT_EQ(p.count, 4);
    EXPECT_EQ(p.records[0].cycles, 1ull << 33);
    EXPECT_EQ(p.records[1].cycles, (1ull << 32) + 1);
    EXPECT_EQ(p.records[2].cycles, 7u);
    EXPECT_EQ(p.records[3].cycles, 5u);
}

TEST(draw_profile_t, keeps_ten_long_calls_and_replaces_the_shortest_only_with_a_new_longest)
{
    draw_profile_t p;
    p.clear();
    p.add(tag(99), 1000, 50.0, false);   // under 100 us: counted, not recorded
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.total, 1000u);
    for (uintptr_t i = 1; i <= 10; ++i) p.add(tag(i), 100 + i, 150.0, true);
    ASSERT_EQ(p.count, 10);
    p.add(tag(11), 105, 150.0, true);    // longer than the shortest but not the longest: dropped
    EXPECT_EQ(p.records[0].item, tag(1));
    p.add(tag(12), 500, 150.0, true);    // a new longest replaces the shortest (item 1, 101 cycles)
    EXPECT_EQ(p.records[0].item, tag(12));
    EXPECT_EQ(p.longest, 500u);
    EXPECT_EQ(p.total, 1000u + 1055u + 105u + 500u);
}

}  // namespace
