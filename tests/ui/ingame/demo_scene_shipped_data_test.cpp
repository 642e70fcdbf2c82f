// The shown demo valley on the data the build ships ("map demo_show"): its camera opens the demo
// display, Escape opens the display's menu once the opening view has ended, and the menu's quit
// ends the run.
#include "module/game_world_proc.h"
#include "module/module.h"
#include "platform/host/input.h"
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

    ASSERT_TRUE(host_input_press(key_escape, 1.0f));
    run_frames(1);
    ASSERT_TRUE(host_input_press(key_escape, 0.0f));
    run_frames(1);
    EXPECT_TRUE(demo->menu_open);
    EXPECT_TRUE(w->freeze_count > 0);

    click_view("game", "hud", gdemohud_quit_button);
    run_frames(2);
    EXPECT_EQ(world(), nullptr);
    for (const log_line_t& line : log_lines()) EXPECT_LT(line.level, msg_warning) << line.text;
}

}  // namespace
