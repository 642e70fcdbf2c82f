// The shuffle bag of the mini games: a permutation per round, replayed by its seed, each place
// swapping with one drawn from the whole tail.
#include "rules/ranges/shuffle_bag.h"

#include <algorithm>
#include <vector>

#include "tests/support/bound_host.h"

namespace {

using shuffle_bag_test_t = bound_host_t;

std::vector<u32> draw_all(shuffle_bag_t* bag)
{
    std::vector<u32> order;
    u32 value = 0;
    while (bag->draw(&value)) order.push_back(value);
    return order;
}

// The swaps written out by hand from the generator's draws: place i swaps with k + below(n - k).
std::vector<u32> tail_swaps(u32 n, u32 seed)
{
    randomizer_t random(seed);
    std::vector<u32> values(n);
    for (u32 i = 0; i < n; ++i) values[i] = i;
    for (u32 i = 0; i < n; ++i) std::swap(values[i], values[random.below(n)]);
    return values;
}

TEST_F(shuffle_bag_test_t, a_fixed_seed_gives_the_order_of_its_tail_swaps_every_time)
{
    shuffle_bag_t bag;
    ASSERT_TRUE(bag.create(8, 4711));
    const std::vector<u32> order = draw_all(&bag);
    EXPECT_EQ(order, tail_swaps(8, 4711));
    std::vector<u32> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(bag.entries[i].index, i);

    shuffle_bag_t again;
    ASSERT_TRUE(again.create(8, 4711));
    EXPECT_EQ(draw_all(&again), order);
}

// Draws past the last place give nothing; a reshuffle from 0 with the cursor back starts a round.
TEST_F(shuffle_bag_test_t, a_round_ends_after_every_place_and_a_reshuffle_starts_the_next)
{
    shuffle_bag_t bag;
    ASSERT_TRUE(bag.create(5, 9));
    EXPECT_EQ(draw_all(&bag).size(), 5u);
    u32 value = 77;
    EXPECT_FALSE(bag.draw(&value));
    EXPECT_EQ(value, 77u);
    bag.shuffle(0);
    bag.cursor = 0;
    std::vector<u32> next = draw_all(&bag);
    std::sort(next.begin(), next.end());
    EXPECT_EQ(next, (std::vector<u32>{0, 1, 2, 3, 4}));
}

// Reshuffling from k leaves the places before k as they are.
TEST_F(shuffle_bag_test_t, a_shuffle_from_k_keeps_the_head)
{
    shuffle_bag_t bag;
    ASSERT_TRUE(bag.create(16, 3));
    std::vector<u32> before;
    for (u32 i = 0; i < 16; ++i) before.push_back(bag.entries[i].value);
    bag.shuffle(10);
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(bag.entries[i].value, before[i]) << i;
    std::vector<u32> tail_before(before.begin() + 10, before.end()), tail_after;
    for (u32 i = 10; i < 16; ++i) tail_after.push_back(bag.entries[i].value);
    std::sort(tail_before.begin(), tail_before.end());
    std::sort(tail_after.begin(), tail_after.end());
    EXPECT_EQ(tail_after, tail_before);
}

void* no_memory(size_t)
{
    return nullptr;
}

TEST_F(shuffle_bag_test_t, without_memory_the_bag_is_refused_and_empty)
{
    table.mem_sys_alloc = &no_memory;
    shuffle_bag_t bag;
    EXPECT_FALSE(bag.create(4, 1));
    EXPECT_EQ(bag.count, 0u);
    u32 value = 0;
    EXPECT_FALSE(bag.draw(&value));
    EXPECT_EQ(log_count_containing(msg_error, "[shuffle_bag_t] no memory for 4 places"), 1);
}

}  // namespace
