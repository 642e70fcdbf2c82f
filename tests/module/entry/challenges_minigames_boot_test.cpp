// The challenges and mini games screens on the data the build ships: from the front end the
// player opens each screen with the host's mouse, finds the first tier's first challenge or the
// archery range with its bow, and starts it; the hunt's world starts and comes to play.
#include <string>
#include <vector>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

class challenges_minigames_boot_t : public game_client_test_t {
protected:
    // Frames until the started hunt's scene is ready, at most 60; whether it came.
    bool hunt_ready()
    {
        for (int i = 0; i < 60 && !(world() && world()->bridge && world()->bridge->scene_ready); ++i) run_frames(1);
        return world() && world()->bridge && world()->bridge->scene_ready;
    }
};

TEST_F(challenges_minigames_boot_t, the_first_challenge_starts_from_its_screen)
{
    boot_shipped_front_end();
    ASSERT_TRUE(window_shown("menu", "main"));
    host_messages_reset();
    click_view("menu", "main", mmain_challenges_button);
    ASSERT_TRUE(window_shown("menu", "challenges"));
    ui_window_t* screen = ui_window_of(ui_wget("menu", "challenges"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen_rows(screen, challenges_tier_list_view).size(), 2u);
    EXPECT_EQ(screen_selected_row(screen, challenges_tier_list_view), 0);
    EXPECT_EQ(screen_rows(screen, challenges_list_view),
              (std::vector<std::string>{"/challenges/dawn_stag.def", "/challenges/meadow_heart.def"}));
    EXPECT_EQ(screen_selected_row(screen, challenges_list_view), 0);
    EXPECT_EQ(screen_rows(screen, summary_weapons_view)[0], "30-06_bolt|scope_4x");

    click_view("menu", "challenges", challenges_start_view);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 2);
    ASSERT_TRUE(hunt_ready());
    EXPECT_EQ(log_count_containing(msg_message, ": start /challenges/dawn_stag.def"), 1);
    EXPECT_EQ(log_count_containing(msg_message, ": 2 animals created"), 1);
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

TEST_F(challenges_minigames_boot_t, the_archery_range_starts_from_its_screen)
{
    boot_shipped_front_end();
    ASSERT_TRUE(window_shown("menu", "main"));
    host_messages_reset();
    click_view("menu", "main", mmain_minigames_button);
    ASSERT_TRUE(window_shown("menu", "minigames"));
    ui_window_t* screen = ui_window_of(ui_wget("menu", "minigames"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen_rows(screen, summary_weapons_view)[0], "recurve|");
    EXPECT_TRUE(screen_active(screen, minigames_weapons_view));

    click_view("menu", "minigames", minigames_start_view);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 8);
    EXPECT_EQ(game_get_context()->get_int("minigame_type", -1), 0);
    ASSERT_TRUE(hunt_ready());
    EXPECT_EQ(log_count_containing(msg_message, ": map archeryrange"), 1);
    EXPECT_NE(game_get_profile()->gear.find("recurve"), nullptr);
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
