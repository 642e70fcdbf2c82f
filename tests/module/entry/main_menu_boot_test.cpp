// The game booted on the data folder the build ships, as `bash scripts/run.sh` runs it: the front
// end opens on the main menu, whose recorded frame shows the version line and the hunter's name;
// a click on Options opens the options menu on its graphics tab and Back returns to the menu.
#include <string>

#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/input.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/lcl.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "tolv/vfs.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

class main_menu_boot_t : public game_client_test_t {
protected:
    // The glyphs a view drew in the last recorded frame.
    static std::string drawn(u32 view_id)
    {
        char text[512] = {};
        (void)host_gfx_ui_text(view_id, text, sizeof text);
        return text;
    }
};

TEST_F(main_menu_boot_t, the_shipped_front_end_opens_on_the_main_menu_and_its_options)
{
    boot_shipped_front_end();
    ASSERT_NE(world(), nullptr);
    ASSERT_TRUE(window_shown("menu", "main"));
    EXPECT_FALSE(game_world_frozen());

    EXPECT_EQ(drawn(mmain_version_view), "Version 1.0");
    const def_obj_t* hunter = game_get_profile()->get_hunter();
    ASSERT_NE(hunter, nullptr);
    char name[256] = {};
    (void)lcl_translate(hunter->get_dvalue("name", ""), name, static_cast<i32>(sizeof name));
    ASSERT_NE(name[0], '\0');
    EXPECT_EQ(drawn(mmain_name_view), name);

    click_view("menu", "main", mmain_options_button);
    EXPECT_TRUE(window_shown("menu", "options"));
    EXPECT_FALSE(window_shown("menu", "main"));
    EXPECT_TRUE(window_shown("menu_tab", "graphics"));
    EXPECT_TRUE(game_world_frozen());   // the scene waits behind the options

    click_view("menu", "options", moptions_back_view);
    EXPECT_FALSE(window_shown("menu", "options"));
    EXPECT_TRUE(window_shown("menu", "main"));
    run_frames(5 + 30);
    EXPECT_FALSE(game_world_frozen());
    EXPECT_EQ(drawn(mmain_version_view), "Version 1.0");

    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

// The graphics tab's choice of the menus' backdrop, clicked and confirmed as a player does: Yes
// (the plain backdrop, g_ui_map 0) restarts the front end without its landscape, No brings the
// landscape back; each time the main menu comes back and takes a click (Options opens).
TEST_F(main_menu_boot_t, either_menu_backdrop_brings_back_a_working_main_menu)
{
    boot_shipped_front_end();
    ASSERT_TRUE(window_shown("menu", "main"));
    struct step_t { const char* name; const char* ui_map; bool backdrop; };
    const step_t steps[] = {{"plain_backdrop", "0", true}, {"landscape", "1", false}};
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.name);
        click_view("menu", "main", mmain_options_button);
        ASSERT_TRUE(window_shown("menu_tab", "graphics"));
        click_view("menu_tab", "graphics", mgraphics_menu_map_view);
        click_view("menu", "options", moptions_ok_view);
        const cvar_t* ui_map = host->cvar_get("g_ui_map");
        ASSERT_NE(ui_map, nullptr);
        EXPECT_STREQ(cvar_t::get_value(ui_map), s.ui_map);
        run_frames(2 + 5 + 30);   // "menu", its "start", the loading and the fade in
        ASSERT_TRUE(window_shown("menu", "main"));
        EXPECT_EQ(window_shown("menu", "main") && screen_shown(ui_window_of(ui_wget("menu", "main")), mmain_nomap_view), s.backdrop);
        EXPECT_FALSE(game_world_frozen());
        click_view("menu", "main", mmain_options_button);
        EXPECT_TRUE(window_shown("menu", "options"));
        click_view("menu", "options", moptions_back_view);
        EXPECT_TRUE(window_shown("menu", "main"));
        run_frames(5 + 30);
    }
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
