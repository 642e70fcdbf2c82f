// The options menu on the data the build ships, in the front end's running world: opened as the
// main menu opens it, it shows the graphics tab of the registered tabs; OK stores the
// configuration and Back returns to the main menu, with no error on the way.
#include <string>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

int moptions_shipped_stores = 0;   // configurations the menu stored

class moptions_shipped_data_t : public game_client_test_t {
protected:
    // Boots on the shipped data and opens the options menu in the front end's world.
    ui_window_t* open_options()
    {
        if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) return nullptr;
        game_world_proc* w = running();
        if (!w || !w->bridge || w->bridge->mode != bridge_mode_scene) return nullptr;
        run_frames(2);
        host_messages_reset();
        moptions_shipped_stores = 0;
        table.process_store_cfg = [](const char* path) {
            moptions_shipped_stores += path && std::string(path) == "/config.cfg";
            return true;
        };
        return ui_window_of(w->bridge->insert_window("menu", "options", 0, "/ui/moptions.esc"));
    }
    static bool visible(const char* group, const char* name)
    {
        const ui_window_t* w = ui_window_of(ui_wget(group, name));
        return w && w->visible;
    }
};

TEST_F(moptions_shipped_data_t, the_menu_shows_the_graphics_tab_and_returns_to_the_main_menu)
{
    ui_window_t* options = open_options();
    ASSERT_NE(options, nullptr);
    run_frames(1);
    EXPECT_TRUE(options->visible);
    EXPECT_FALSE(visible("menu", "main"));
    const ui_window_t* graphics = ui_window_of(ui_wget("menu_tab", "graphics"));
    ASSERT_NE(graphics, nullptr);
    EXPECT_TRUE(graphics->visible);
    EXPECT_NE(dynamic_cast<mgraphicshdl_t*>(graphics->get_handler()), nullptr);
    EXPECT_NE(dynamic_cast<msoundhdl_t*>(ui_window_of(ui_wget("menu_tab", "sound"))->get_handler()), nullptr);
    EXPECT_NE(dynamic_cast<mcontrolshdl_t*>(ui_window_of(ui_wget("menu_tab", "controls"))->get_handler()), nullptr);

    EXPECT_TRUE(screen_activate(options, moptions_ok_view));
    run_frames(1);   // the bare tabs are ready at once
    EXPECT_FALSE(options->visible);
    EXPECT_FALSE(graphics->visible);
    EXPECT_TRUE(visible("menu", "main"));
    EXPECT_EQ(moptions_shipped_stores, 1);

    ASSERT_TRUE(ui_wshow(ui_wget("menu", "options"), 0));
    EXPECT_TRUE(graphics->visible);
    EXPECT_TRUE(screen_activate(options, moptions_back_view));
    run_frames(1);
    EXPECT_FALSE(options->visible);
    EXPECT_TRUE(visible("menu", "main"));
    EXPECT_EQ(moptions_shipped_stores, 1);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
