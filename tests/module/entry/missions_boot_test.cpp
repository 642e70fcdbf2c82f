// The missions screen on the data the build ships: from the front end the player opens it, reads
// the editor warning away and the demo mission's summary, and starts the mission with the host's
// mouse; the mission's level loads with its animals and checkpoints.
#include <string>

#include "module/module.h"
#include "platform/host/input.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

using missions_boot_t = game_client_test_t;

TEST_F(missions_boot_t, the_demo_mission_is_listed_summarised_and_started_by_the_host_input)
{
    boot_shipped_front_end();
    ASSERT_NE(world(), nullptr);
    ASSERT_TRUE(window_shown("menu", "main"));
    host_messages_reset();

    click_view("menu", "main", mmain_missions_button);
    ASSERT_TRUE(window_shown("menu", "user_missions"));
    EXPECT_FALSE(window_shown("menu", "main"));
    ui_window_t* screen = ui_window_of(ui_wget("menu", "user_missions"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen_rows(screen, missions_list_view), std::vector<std::string>{"/missions/demo_stag.def"});
    EXPECT_EQ(screen_selected_row(screen, missions_list_view), 0);
    EXPECT_EQ(screen_value(screen, missions_path_view), "/missions/demo_stag.def");
    const std::string line = screen_value(screen, summary_line_view);
    EXPECT_NE(line.find("@@g_en_12@@@@g_en_pm@@"), std::string::npos) << line;
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    EXPECT_EQ(screen_rows(screen, summary_species_view).size(), 1u);
    EXPECT_FALSE(screen_rows(screen, summary_bonus_view).empty());
    // The gear section hands the hunter the rifle with its scope.
    const std::vector<std::string> weapons = screen_rows(screen, summary_weapons_view);
    ASSERT_EQ(weapons.size(), 2u);
    EXPECT_EQ(weapons[0], "30-06_bolt|scope_4x");
    ASSERT_NE(game_get_profile()->gear.find("30-06_bolt"), nullptr);

    // A fresh profile is warned once about the editor; the warning takes the input until closed.
    ASSERT_TRUE(window_shown("modal", "editor_warning"));
    click_view("modal", "editor_warning", userwarn_close_view);
    EXPECT_FALSE(window_shown("modal", "editor_warning"));

    click_view("menu", "user_missions", missions_start_view);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 3);
    for (int i = 0; i < 60 && !(world() && world()->bridge && world()->bridge->scene_ready); ++i) run_frames(1);
    game_world_proc* hunt = world();
    ASSERT_NE(hunt, nullptr);
    ASSERT_NE(hunt->bridge, nullptr);
    EXPECT_TRUE(hunt->bridge->scene_ready);
    EXPECT_EQ(log_count_containing(msg_message, ": 3 checkpoints"), 1);
    EXPECT_EQ(log_count_containing(msg_message, ": 2 animals created"), 1);
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
