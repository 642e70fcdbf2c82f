// The test range: its list of targets and their references, its slot in the bridge, the hits it
// hands the level controller and the clearing of every target's marks.
#include "rules/ranges/test_range.h"

#include <string>

#include "actors/actors.h"
#include "tests/rules/ranges/range_world.h"
#include "tests/support/bound_host.h"

namespace {

// ---- The list on its own ------------------------------------------------------------------------

class test_range_list_t : public bound_host_t {
protected:
    void SetUp() override
    {
        bound_host_t::SetUp();
        for (c_item_t& item : items) {
            item.refs = 1;
            item.flags = ci_resident | ci_held;
        }
    }

    c_item_t items[17] = {};
};

TEST_F(test_range_list_t, the_17th_target_doubles_the_list_to_32_in_order)
{
    test_range_t range;
    EXPECT_EQ(range.targets_capacity, 0u);   // nothing allocated before the first target
    for (u32 i = 0; i < 16; ++i) ASSERT_TRUE(range.register_target(&items[i]));
    EXPECT_EQ(range.targets_capacity, 16u);
    ASSERT_TRUE(range.register_target(&items[16]));
    EXPECT_EQ(range.targets_capacity, 32u);
    ASSERT_EQ(range.targets_count, 17u);
    for (u32 i = 0; i < 17; ++i) {
        EXPECT_EQ(range.targets[i], &items[i]) << i;
        EXPECT_EQ(items[i].refs, 2) << i;
    }
    range.destroy(0);
}

// Stage 0 of destroy gives back every reference; any other stage keeps the list.
TEST_F(test_range_list_t, destroy_0_drops_every_reference_and_another_stage_none)
{
    struct case_t {
        const char* name;
        i32 stage;
        u32 count_after;
        i32 refs_after;
    };
    const case_t cases[] = {{"stage_0", 0, 0, 1}, {"stage_1", 1, 3, 2}, {"stage_10", 10, 3, 2}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        test_range_t range;
        for (u32 i = 0; i < 3; ++i) ASSERT_TRUE(range.register_target(&items[i]));
        range.destroy(c.stage);
        EXPECT_EQ(range.targets_count, c.count_after);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(items[i].refs, c.refs_after) << i;
        range.destroy(0);
    }
}

TEST_F(test_range_list_t, a_target_without_an_item_is_refused)
{
    test_range_t range;
    EXPECT_FALSE(range.register_target(nullptr));
    EXPECT_EQ(range.targets_count, 0u);
    EXPECT_EQ(log_count_containing(msg_error, "[test_range_t] a target needs an item"), 1);
}

// ---- In a running world -------------------------------------------------------------------------

using test_range_world_t = range_world_t;

TEST_F(test_range_world_t, a_second_range_is_refused_and_the_first_keeps_the_slot)
{
    test_range_t* first = range();
    write_file("/scripts/range2.esc", "entity \"test_ranges.test_range\" { name \"range2\" }\n");
    ASSERT_NE(spawn_initialised("/scripts/range2.esc"), nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "[game_bridge_t] test_range already registered"), 1);
    EXPECT_EQ(range(), first);
}

// Each pellet of a shot of three counts a third of a hit; the points are truncated, and below
// zero they count as none.
TEST_F(test_range_world_t, a_hit_of_a_3_pellet_shot_counts_a_third)
{
    projectile_t shot;
    shot.pellet_count = 3;
    level()->eval_shot();
    range()->on_target_hit(&shot, 7.9f, 500.0f, 0.0f);
    EXPECT_FLOAT_EQ(level()->hits, 1.0f / 3.0f);
    EXPECT_EQ(level()->target_points, 7u);
    range()->on_target_hit(&shot, 10.0f, 500.0f, 0.0f);
    EXPECT_EQ(level()->target_points, 10u);
    range()->on_target_hit(&shot, -3.0f, 500.0f, 0.0f);   // a part named "-3" scores nothing
    EXPECT_EQ(level()->target_points, 0u);
    EXPECT_NEAR(level()->hits, 1.0f, 1e-6f);
}

TEST_F(test_range_world_t, using_the_level_controller_clears_every_target_and_says_so)
{
    counting_target_t a, b;
    ASSERT_TRUE(range()->register_target(&a.handle));
    ASSERT_TRUE(range()->register_target(&b.handle));
    level()->poll_first_map_object();   // the hunt lists nothing usable: nothing happens
    EXPECT_EQ(a.cleared, 0);
    level()->activated(0);
    EXPECT_EQ(a.cleared, 1);
    EXPECT_EQ(b.cleared, 1);
    EXPECT_STREQ(hud()->message_text, "@@g_lc_targetscleared@@");
    range()->destroy(0);
    EXPECT_EQ(a.handle.refs, 1);
    EXPECT_EQ(b.handle.refs, 1);
}

}  // namespace
