// The shown demo valley on the data the build ships ("map demo_show"): its camera opens the demo
// display, Escape opens the display's menu once the opening view has ended, and the menu's quit
// ends the run; and the bug report window of the demo valley's hunt.
#include "module/game_world_proc.h"
#include "module/module.h"
#include "platform/host/input.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr i32 key_escape = 1;

class demo_scene_shipped_data_t : public game_client_test_t {};

TEST_F(demo_scene_shipped_data_t, the_shown_scenes_demo_display_quits_the_run)
{
    game_world_proc* w = enter_shipped_demo("map demo_show");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bridge->mode, bridge_mode_scene);
    const ui_window_t* hud = ui_window_of(ui_wget("game", "hud"));
    ASSERT_NE(hud, nullptr);
    auto* demo = dynamic_cast<gdemohudhdl_t*>(hud->get_handler());
    ASSERT_NE(demo, nullptr);
    EXPECT_TRUE(hud->visible);
    run_frames(30);   // the fade in from black, over which the flash takes the clicks

    ASSERT_TRUE(host_input_press(key_escape, 1.0f));
    run_frames(1);
    ASSERT_TRUE(host_input_press(key_escape, 0.0f));
    run_frames(1);
    EXPECT_TRUE(demo->menu_open);
    EXPECT_TRUE(w->freeze_count > 0);

    click_view("game", "hud", gdemohud_quit_button);   // the world ends with its windows
    run_frames(2);
    EXPECT_EQ(world(), nullptr);
    for (const log_line_t& line : log_lines()) EXPECT_LT(line.level, msg_warning) << line.text;
}

// In the hunt of the demo valley the report window waits hidden; the host's "ui s" shows it with
// the hunter's place, and Cancel closes it over the running hunt again.
TEST_F(demo_scene_shipped_data_t, the_hunts_bug_report_opens_by_the_hosts_command)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    const ui_window_t* report = ui_window_of(ui_wget("game", "bugreport"));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->visible);
    const i32 frozen = w->freeze_count;
    exec("ui s bugreport:game");
    EXPECT_TRUE(report->visible);
    EXPECT_EQ(w->freeze_count, frozen + 1);
    EXPECT_EQ(screen_value(const_cast<ui_window_t*>(report), bugreport_position_view).rfind("Problem at position < ", 0), 0u);
    EXPECT_TRUE(screen_activate(const_cast<ui_window_t*>(report), bugreport_cancel_button));
    EXPECT_FALSE(report->visible);
    EXPECT_EQ(w->freeze_count, frozen);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
