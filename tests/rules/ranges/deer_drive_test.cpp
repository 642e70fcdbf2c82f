// Deer drive: three to five deer a wave, sent again while the wave's count is not done; a doe
// that leaves its course counts off, a buck does not; a buck's tines score, a doe costs time.
#include "rules/ranges/deer_drive.h"

#include "tests/rules/ranges/mini_game_world.h"

namespace {

using deer_drive_world_t = mini_game_world_base_t<deer_drive_t>;

// With two deer and a wave of three to five, the wave sends both, then what is left, until its
// count is done; only then comes the pause.
TEST_F(deer_drive_world_t, fewer_deer_than_the_wave_are_sent_again_until_it_is_done)
{
    add(&deer, 2);
    ASSERT_EQ(game().init(10), 0);
    game().handler();   // leaves the start: the wave's count is drawn
    const u32 wave = game().remaining;
    ASSERT_GE(wave, 3u);
    ASSERT_LE(wave, 5u);
    u32 sent = 0;
    for (int frame = 0; frame < 32 && game().state != mini_game_pause; ++frame) {
        if (game().state == mini_game_playing) {
            EXPECT_LE(game().runs.active_count(), 2u);
            for (fake_deer_t& one : deer) {
                if (one.state != path_running) continue;
                ++sent;
                one.state = path_idle;
                game().on_target_finished(&one.handle);
            }
        }
        game().handler();
    }
    EXPECT_EQ(game().state, mini_game_pause);
    EXPECT_EQ(sent, wave);
    EXPECT_EQ(static_cast<u32>(deer[0].runs() + deer[1].runs()), wave);
}

TEST_F(deer_drive_world_t, a_doe_leaving_its_course_counts_off_and_a_buck_does_not)
{
    struct case_t {
        const char* name;
        bool buck;
        u32 taken;
    };
    const case_t cases[] = {{"buck", true, 0}, {"doe", false, 1}};
    add(&deer, 2);
    ASSERT_EQ(game().init(10), 0);
    ASSERT_TRUE(run_until(mini_game_playing));
    for (u32 i = 0; i < 2; ++i) {
        const case_t& c = cases[i];
        SCOPED_TRACE(c.name);
        deer[i].is_buck = c.buck;
        const u32 before = game().remaining;
        const u32 running = game().runs.active_count();
        game().on_target_removed(&deer[i].handle);
        EXPECT_EQ(game().remaining, before - c.taken);
        EXPECT_EQ(game().runs.active_count(), running - 1);
    }
    // Reports about deer that no longer run may not wrap the count round.
    game().remaining = 0;
    game().on_target_finished(&deer[1].handle);
    game().on_target_removed(&deer[1].handle);
    EXPECT_EQ(game().remaining, 0u);
}

TEST_F(deer_drive_world_t, a_buck_scores_its_tines_and_a_doe_costs_50_and_time)
{
    struct case_t {
        const char* name;
        f32 points;
        i32 score;
        f32 time;
    };
    const case_t cases[] = {{"doe", -50.0f, -50, -10.0f}, {"buck_of_3", 3.0f, 3, 10.0f}, {"plain_buck", 0.0f, 0, 10.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        level()->score = 0;
        level()->time_left = 100.0f;
        level()->minigame_hit_counted = 0;
        const vec3 at{0.0f, 0.0f, 0.0f};
        game().on_minigame_hit(nullptr, c.points, 900.0f, &at);
        EXPECT_EQ(level()->score, c.score);
        EXPECT_FLOAT_EQ(level()->time_left, 100.0f + c.time);
    }
}

}  // namespace
