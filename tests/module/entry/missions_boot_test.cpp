// The missions screen on the data the build ships: from the front end the player opens it, reads
// the editor warning away and the demo mission's summary, and starts the mission with the host's
// mouse; the mission's level loads with its animals and checkpoints.
#include <string>

#include "module/module.h"
#include "platform/host/input.h"
#include "platform/testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

constexpr i32 mouse_left = 262;   // the host's trigger code of the left button

// Centres of the shipped layouts' buttons (reference screen, y upward).
constexpr f32 missions_x = 170, missions_y = 590;       // "/ui/mmain.esc" view 50
constexpr f32 warning_ok_x = 527, warning_ok_y = 309;   // "/ui/muserwarn.esc" view 1
constexpr f32 start_x = 125, start_y = 185;             // "/ui/mmissions.esc" view 2

class missions_boot_t : public game_client_test_t {
protected:
    void click_at(f32 x, f32 y)
    {
        ASSERT_TRUE(host_input_move_pointer(x, y));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 0.0f));
        run_frames(1);
    }
};

TEST_F(missions_boot_t, the_demo_mission_is_listed_summarised_and_started_by_the_host_input)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot();
    run_frames(8);   // "menu", the front end's world and its loading frames
    game_world_proc* front = world();
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->bridge, nullptr);
    host_messages_reset();

    ASSERT_NE(front->bridge->find_window("menu", "main"), nullptr);
    click_at(missions_x, missions_y);
    ui_window_t* screen = ui_window_of(front->bridge->find_window("menu", "user_missions"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->visible);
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
    const ui_window_t* warning = ui_window_of(ui_wget("modal", "editor_warning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->visible);
    click_at(warning_ok_x, warning_ok_y);
    EXPECT_FALSE(warning->visible);

    click_at(start_x, start_y);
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
