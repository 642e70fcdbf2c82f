// The game booted on the data folder the build ships, as `bash scripts/run.sh` runs it: the front
// end opens on the main menu, whose recorded frame shows the version line and the hunter's name;
// a click on Options opens the options menu on its graphics tab and Back returns to the menu.
#include <string>

#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/input.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/lcl.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "tolv/vfs.h"
#include "ui/menus/menus.h"

namespace {

constexpr i32 boot_mouse1 = 262;   // the first mouse button's trigger code

class main_menu_boot_t : public game_client_test_t {
protected:
    // The glyphs a view drew in the last recorded frame.
    static std::string drawn(u32 view_id)
    {
        char text[512] = {};
        (void)host_gfx_ui_text(view_id, text, sizeof text);
        return text;
    }
    static bool shown(const char* group, const char* name)
    {
        const ui_window_t* window = ui_window_of(ui_wget(group, name));
        return window && window->visible;
    }
    // A press and release of the first mouse button on the middle of a window's view, each in a
    // frame of its own, as the player clicks it.
    void click(const char* group, const char* name, u32 view_id)
    {
        const ui_window_t* window = ui_window_of(ui_wget(group, name));
        const ui_view_t* view = window ? window->find_view(view_id) : nullptr;
        ASSERT_NE(view, nullptr) << name << " " << view_id;
        const ui_rect_t r = view->rect;   // reference coordinates, y upward, as the pointer's
        ASSERT_TRUE(host_input_move_pointer((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        run_frames(1);
        ASSERT_TRUE(host_input_press(boot_mouse1, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(boot_mouse1, 0.0f));
        run_frames(1);
    }
};

TEST_F(main_menu_boot_t, the_shipped_front_end_opens_on_the_main_menu_and_its_options)
{
    // As scripts/run.sh starts the program: the built data folder is the project.
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot({"-project", TW_BIN_DIR "/data"});
    // "menu", its "start", the starter's five loading frames, then the scene's fade in from black
    // (0.3 s), over which the flash takes the clicks.
    run_frames(2 + 5 + 30);
    ASSERT_NE(world(), nullptr);
    ASSERT_TRUE(shown("menu", "main"));
    EXPECT_FALSE(game_world_frozen());

    EXPECT_EQ(drawn(mmain_version_view), "Version 1.0");
    const def_obj_t* hunter = game_get_profile()->get_hunter();
    ASSERT_NE(hunter, nullptr);
    char name[256] = {};
    (void)lcl_translate(hunter->get_dvalue("name", ""), name, static_cast<i32>(sizeof name));
    ASSERT_NE(name[0], '\0');
    EXPECT_EQ(drawn(mmain_name_view), name);

    click("menu", "main", mmain_options_button);
    EXPECT_TRUE(shown("menu", "options"));
    EXPECT_FALSE(shown("menu", "main"));
    EXPECT_TRUE(shown("menu_tab", "graphics"));
    EXPECT_TRUE(game_world_frozen());   // the scene waits behind the options

    click("menu", "options", moptions_back_view);
    EXPECT_FALSE(shown("menu", "options"));
    EXPECT_TRUE(shown("menu", "main"));
    run_frames(5 + 30);
    EXPECT_FALSE(game_world_frozen());
    EXPECT_EQ(drawn(mmain_version_view), "Version 1.0");

    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
