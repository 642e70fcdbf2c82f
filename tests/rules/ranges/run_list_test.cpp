// The run list of the mini games and the bounce target: nodes move between the free and the
// active list without allocating, in the order they were taken.
#include "rules/ranges/run_list.h"

#include <cstring>
#include <new>
#include <vector>

#include "tests/support/bound_host.h"

namespace {

using run_list_test_t = bound_host_t;

std::vector<void*> active_of(const run_list_t& list)
{
    std::vector<void*> out;
    for (const run_node_t* node = list.first(); node; node = list.next(node)) out.push_back(node->data);
    return out;
}

TEST_F(run_list_test_t, nodes_run_in_the_order_taken_until_the_block_is_used_up)
{
    int a = 0, b = 0, c = 0, d = 0;
    run_list_t list;
    ASSERT_TRUE(list.create(3));
    EXPECT_EQ(list.first(), nullptr);
    ASSERT_NE(list.take(&a), nullptr);
    ASSERT_NE(list.take(&b), nullptr);
    ASSERT_NE(list.take(&c), nullptr);
    EXPECT_EQ(list.take(&d), nullptr);   // three nodes, all running
    EXPECT_EQ(active_of(list), (std::vector<void*>{&a, &b, &c}));
    EXPECT_EQ(list.active_count(), 3u);
}

// Removing gives back the first node of the object only; an object that is not running changes
// nothing; the node given back is taken again.
TEST_F(run_list_test_t, removing_frees_the_first_node_of_the_object_and_a_missing_one_changes_nothing)
{
    int a = 0, b = 0, missing = 0;
    run_list_t list;
    ASSERT_TRUE(list.create(4));
    (void)list.take(&a);
    (void)list.take(&b);
    (void)list.take(&a);
    EXPECT_TRUE(list.remove(&a));
    EXPECT_EQ(active_of(list), (std::vector<void*>{&b, &a}));
    EXPECT_FALSE(list.remove(&missing));
    EXPECT_EQ(active_of(list), (std::vector<void*>{&b, &a}));
    list.clear();
    EXPECT_EQ(list.first(), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_NE(list.take(&b), nullptr) << i;
}

// The record moves with its entity: the lists live in the block, not in the record.
TEST_F(run_list_test_t, the_lists_survive_a_move_of_the_record)
{
    int a = 0, b = 0;
    alignas(run_list_t) unsigned char first_place[sizeof(run_list_t)];
    alignas(run_list_t) unsigned char second_place[sizeof(run_list_t)];
    auto* list = new (first_place) run_list_t();
    ASSERT_TRUE(list->create(2));
    (void)list->take(&a);
    std::memcpy(second_place, first_place, sizeof(run_list_t));
    std::memset(first_place, 0xcd, sizeof(run_list_t));
    auto* moved = reinterpret_cast<run_list_t*>(second_place);
    (void)moved->take(&b);
    EXPECT_EQ(active_of(*moved), (std::vector<void*>{&a, &b}));
    moved->~run_list_t();
}

}  // namespace
