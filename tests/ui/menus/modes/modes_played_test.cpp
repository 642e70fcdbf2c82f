// The game modes played from the main menu on the data the build ships, through the host's input
// only: start the mode, see the world start with its targets, take a scoring shot, reach the end
// and come back where the main menu's return table says. No run logs an error.
#include <string>
#include <vector>

#include "platform/testkit/screen_kit.h"
#include "rules/rules.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

class modes_played_t : public mode_player_t {
protected:
    level_ctrl_t* level() const { return slot<level_ctrl_t>(slot_level_ctrl); }
    test_range_t* range() const { return slot<test_range_t>(slot_test_range); }
};

// The test range: its boards stand in their lanes, a shot at the 50 m board's bull scores, the
// menu's button 130 changes the weapon on the weapons screen, and the exit leads to the main menu.
TEST_F(modes_played_t, the_test_range_scores_a_board_changes_the_weapon_and_exits_to_the_main_menu)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_test_range_button));
    ASSERT_TRUE(wait_play(600));
    test_range_t* r = range();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->targets_count, 1u);
    auto* boards = dynamic_cast<static_target_t*>(entity_of(r->targets[0]));
    ASSERT_NE(boards, nullptr);
    ASSERT_EQ(boards->target_position.count, 3u);

    // The 50 m board: its bull stands 100 above the ground, 4.5 out of the board towards the bench.
    const vec3 board = *boards->board_position(1);
    ASSERT_TRUE(raise_weapon());
    ASSERT_TRUE(aim_at(board + vec3(0.0f, 100.0f, 4.5f), 2.0f));
    fire();
    run_frames(30);
    ASSERT_NE(level(), nullptr);
    EXPECT_GT(level()->hits, 0.0f);
    EXPECT_GE(level()->target_points, 8u);

    // Button 130 of the menu: the weapons screen; a double click on another rifle, then back.
    tap(key_escape);
    ASSERT_TRUE(click("game", "hud", 130));
    ASSERT_TRUE(wait_window("menu", "eq_weapons", 60));
    ui_window_t* weapons = shown("menu", "eq_weapons");
    const std::vector<std::string> rows = screen_rows(weapons, meq_list_view);
    i32 rifle = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == "30-06_bolt") rifle = static_cast<i32>(i);
    ASSERT_GE(rifle, 0);
    ASSERT_TRUE(double_click_row("menu", "eq_weapons", meq_list_view, rifle));
    ASSERT_TRUE(click("menu", "eq_weapons", meq_back_view));
    ASSERT_TRUE(wait_window("game", "hud", 60));
    run_frames(30);
    ASSERT_NE(hunter(), nullptr);
    ASSERT_NE(hunter()->get_weapon(), nullptr);
    EXPECT_STREQ(hunter()->get_weapon()->def_name, "30-06_bolt");

    // The menu's exit ends the range: the main menu again.
    tap(key_escape);
    ASSERT_TRUE(click("game", "hud", 110));
    ASSERT_TRUE(wait_window("menu", "main", 600));
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

}  // namespace
