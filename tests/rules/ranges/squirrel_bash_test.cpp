// Squirrel bash: ten squirrels a wave, each wave faster, in the order of the game's bag; escaped
// squirrels run again; every hit is worth 10.
#include "rules/ranges/squirrel_bash.h"

#include "tests/rules/ranges/mini_game_world.h"

namespace {

using squirrel_bash_world_t = mini_game_world_base_t<squirrel_bash_t>;

// Ends the run of every running squirrel as a shot one does: it finishes.
void finish_running(std::deque<fake_eagle_t>* squirrels, squirrel_bash_t* game)
{
    for (fake_eagle_t& squirrel : *squirrels) {
        if (squirrel.state != path_running) continue;
        squirrel.state = path_idle;
        game->on_target_finished(&squirrel.handle);
    }
}

TEST_F(squirrel_bash_world_t, the_first_wave_sends_10_at_1_2_and_each_later_one_0_2_faster)
{
    add(&eagles, 12);
    ASSERT_EQ(game().init(10), 0);
    const f32 speeds[] = {1.2f, 1.4f, 1.6f};
    for (const f32 speed : speeds) {
        SCOPED_TRACE(speed);
        for (fake_eagle_t& squirrel : eagles) squirrel.calls.clear();
        ASSERT_TRUE(run_until(mini_game_playing));
        EXPECT_EQ(game().remaining, 10u);
        u32 sent = 0;
        for (fake_eagle_t& squirrel : eagles) {
            if (squirrel.calls.empty()) continue;
            ++sent;
            EXPECT_EQ(squirrel.calls, (std::vector<std::string>{"reset", "start", "clear_hits"}));
            EXPECT_FLOAT_EQ(squirrel.time_scale, speed);
        }
        EXPECT_EQ(sent, 10u);
        EXPECT_EQ(game().runs.active_count(), 10u);
        finish_running(&eagles, &game());
        EXPECT_EQ(game().remaining, 0u);
        ASSERT_TRUE(run_until(mini_game_pause));
    }
    EXPECT_EQ(game().level, 3u);
}

// An escaped squirrel leaves its node but not the count: with none left running the game sends
// the wave's rest again without a pause.
TEST_F(squirrel_bash_world_t, escaped_squirrels_are_sent_again)
{
    add(&eagles, 4);
    ASSERT_EQ(game().init(10), 0);
    ASSERT_TRUE(run_until(mini_game_playing));
    ASSERT_EQ(game().runs.active_count(), 4u);
    for (fake_eagle_t& squirrel : eagles) {
        squirrel.state = path_idle;
        game().on_target_removed(&squirrel.handle);
    }
    EXPECT_EQ(game().remaining, 10u);
    EXPECT_EQ(game().runs.active_count(), 0u);
    game().handler();
    EXPECT_EQ(game().requested_state, mini_game_wave);
    ASSERT_TRUE(run_until(mini_game_playing));
    EXPECT_EQ(game().runs.active_count(), 4u);
    EXPECT_EQ(game().level, 1u);   // no pause, no level-up
}

TEST_F(squirrel_bash_world_t, every_hit_scores_10_and_a_negative_one_costs_time)
{
    struct case_t {
        const char* name;
        f32 points;
        i32 score;
        f32 time;
    };
    const case_t cases[] = {{"plain", 1.0f, 10, 10.0f}, {"big", 250.0f, 10, 10.0f}, {"negative", -5.0f, 10, -10.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        level()->score = 0;
        level()->time_left = 100.0f;
        level()->minigame_hit_counted = 0;
        const vec3 at{1.0f, 2.0f, 3.0f};
        game().on_minigame_hit(nullptr, c.points, 100.0f, &at);
        EXPECT_EQ(level()->score, c.score);
        EXPECT_FLOAT_EQ(level()->time_left, 100.0f + c.time);
    }
}

}  // namespace
