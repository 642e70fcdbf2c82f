// The mini games' shared state machine: the start at init, the level-up pause with its clock
// stop and flash, its length in game time and the level advance on every target and on the
// level controller.
#include "rules/ranges/mini_game.h"

#include <optional>

#include "tests/rules/ranges/range_world.h"

namespace {

// A mini game that only runs the base's states and records its transitions.
class plain_game_t : public mini_game_t {
public:
    std::vector<u32> entered;
    void on_minigame_hit(c_item_t*, f32, f32, const vec3*) override {}
    void enter_state() override
    {
        mini_game_t::enter_state();
        entered.push_back(state);
    }
};

class mini_game_world_t : public range_world_t {
protected:
    void SetUp() override
    {
        range_world_t::SetUp();
        if (HasFatalFailure()) return;
        // Made once the module's host table is bound: each allocates at construction.
        game_place.emplace();
        first_place.emplace();
        second_place.emplace();
        game().proc = world();
        ASSERT_EQ(game().init(10), 0);
        ASSERT_TRUE(game().register_target(&first().handle));
        ASSERT_TRUE(game().register_target(&second().handle));
        level()->pause_minigame_clock(false);
        world()->world_timer()->delta = frame;
    }
    void TearDown() override
    {
        if (game_place) game().destroy(0);
        game_place.reset();
        first_place.reset();
        second_place.reset();
        range_world_t::TearDown();
    }

    static constexpr f32 frame = 0.25f;   // s: eight frames make the pause, exactly
    std::optional<plain_game_t> game_place;
    std::optional<counting_target_t> first_place, second_place;
    plain_game_t& game() { return *game_place; }
    counting_target_t& first() { return *first_place; }
    counting_target_t& second() { return *second_place; }
};

TEST_F(mini_game_world_t, the_first_frame_starts_the_game_at_level_1)
{
    EXPECT_EQ(game().level, 1u);
    EXPECT_EQ(game().state, mini_game_idle);
    game().handler();
    EXPECT_EQ(game().state, mini_game_playing);
    EXPECT_EQ(game().entered, std::vector<u32>{mini_game_playing});
    EXPECT_TRUE(first().levels.empty());   // leaving the start advances nothing
}

// The pause checks its time before the frame's time comes off: 2.0 s of 0.25 s frames is eight
// frames of pause, and the ninth sees exactly 0, which has expired.
TEST_F(mini_game_world_t, the_pause_lasts_2_s_stops_the_clock_and_flashes_black)
{
    game().handler();
    game().requested_state = mini_game_pause;
    game().handler();
    ASSERT_EQ(game().state, mini_game_pause);
    EXPECT_EQ(level()->minigame_clock_running, 0);
    EXPECT_EQ(bridge()->flash_colour, 0xff000000u);
    for (int i = 1; i < 8; ++i) {
        game().handler();
        EXPECT_EQ(game().requested_state, mini_game_pause) << i;
    }
    EXPECT_EQ(game().pause_time, 0.0f);
    game().handler();
    EXPECT_EQ(game().requested_state, mini_game_playing);
    EXPECT_EQ(game().level, 1u);

    level()->minigame_level = 0;
    game().handler();   // leaving the pause
    EXPECT_EQ(game().state, mini_game_playing);
    EXPECT_EQ(game().level, 2u);
    EXPECT_EQ(first().levels, std::vector<u32>{2});
    EXPECT_EQ(second().levels, std::vector<u32>{2});
    EXPECT_EQ(level()->minigame_level, 2);
    EXPECT_EQ(level()->minigame_clock_running, 1);
}

}  // namespace
