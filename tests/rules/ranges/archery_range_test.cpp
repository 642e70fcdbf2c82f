// The archery range: two finished showings make a wave, the level-ups shorten the target's
// showing down to 5 s, the rings buy time by their worth, and the close-up is the first target's.
#include "rules/ranges/archery_range.h"

#include "tests/rules/ranges/mini_game_world.h"

namespace {

using archery_range_world_t = mini_game_world_base_t<archery_range_t>;

TEST_F(archery_range_world_t, level_ups_give_11_10_and_so_on_down_to_5_s_and_stay)
{
    add(&archers, 1);
    ASSERT_EQ(game().init(10), 0);
    const f32 showings[] = {11.0f, 10.0f, 9.0f, 8.0f, 7.0f, 6.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f};
    for (const f32 showing : showings) {
        SCOPED_TRACE(game().level);
        ASSERT_TRUE(run_until(mini_game_playing));
        game().on_target_finished(&archers[0].handle);
        game().handler();
        EXPECT_EQ(game().requested_state, mini_game_playing);   // one showing is not a wave
        game().on_target_finished(&archers[0].handle);
        ASSERT_TRUE(run_until(mini_game_pause));
        EXPECT_EQ(archers[0].time_per_showing, showing);
    }
    EXPECT_EQ(game().level, 13u);   // levels past 12 keep 5 s, not an unsigned wrap
}

TEST_F(archery_range_world_t, a_ring_buys_time_by_its_worth)
{
    struct case_t {
        f32 points;
        i32 units;
    };
    // Time units by worth: below 25 none, from 25 one, from 50 two, from 100 three.
    const case_t cases[] = {{0.0f, 0}, {24.0f, 0}, {25.0f, 1}, {49.0f, 1}, {50.0f, 2}, {99.0f, 2}, {100.0f, 3}, {150.0f, 3}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.points);
        level()->score = 0;
        level()->time_left = 100.0f;
        level()->hits = 0.0f;
        level()->minigame_hit_counted = 0;
        const vec3 at{0.0f, 0.0f, 0.0f};
        game().on_minigame_hit(nullptr, c.points, 900.0f, &at);
        EXPECT_EQ(level()->score, static_cast<i32>(c.points));
        EXPECT_FLOAT_EQ(level()->time_left, 100.0f + static_cast<f32>(c.units) * 10.0f);
        EXPECT_EQ(level()->hits, 1.0f);
    }
}

TEST_F(archery_range_world_t, the_close_up_is_the_first_targets_and_nothing_without_one)
{
    int context = 0;
    game().draw_closeup(&context);   // no target: nothing happens
    add(&archers, 2);
    game().draw_closeup(&context);
    EXPECT_EQ(archers[0].closeups, std::vector<void*>{&context});
    EXPECT_TRUE(archers[1].closeups.empty());
}

}  // namespace
