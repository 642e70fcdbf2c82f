// A new video mode through the options window of the running game: chosen in the graphics tab,
// left for the sound tab, then OK. The notice comes first; its OK switches the mode and shows the
// confirmation; keeping it closes the options and stores the configuration, silence brings the
// old mode back and keeps the options open.
#include <fstream>
#include <sstream>
#include <string>

#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/console.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "ui/ingame/msgboxhdl.h"
#include "ui/menus/menus.h"

namespace {

int mgraphics_confirm_stores = 0;   // configurations the options stored

std::string mgraphics_confirm_shipped(const char* path)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class mgraphics_confirm_t : public game_client_test_t {
protected:
    // Boots the game on the shipped options layouts and opens the options window in the front
    // end's world, on the graphics tab, with the headless device at 1024x768x32 in full screen.
    ui_window_t* open_options()
    {
        for (const char* layout : {"/ui/moptions.esc", "/ui/mgraphics.esc", "/ui/msound.esc", "/ui/mcontrols.esc",
                                   "/ui/msgbox.esc", "/ui/mmain.esc", "/ui/mconfirm.esc", "/ui/minformer.esc"})
            write_file(layout, mgraphics_confirm_shipped(layout));
        game_world_proc* w = running();
        if (!w || !w->bridge) return nullptr;
        mgraphics_confirm_stores = 0;
        table.process_store_cfg = [](const char* path) {
            mgraphics_confirm_stores += path && std::string(path) == "/config.cfg";
            return tw_process_store_cfg(path);
        };
        headless = host_gfx_find_device("gl", "headless");
        if (!headless || mode_index() != 2) return nullptr;
        return ui_window_of(w->bridge->insert_window("menu", "options", 0, "/ui/moptions.esc"));
    }
    // The headless device's mode index now; -1 without a mode.
    i32 mode_index() const
    {
        i32 index = -1, refresh = 0;
        bool fullscreen = false;
        return host_gfx_current_mode(headless, &index, &refresh, &fullscreen) ? index : -1;
    }
    // Chooses 800x600x32 in the graphics tab, goes to the sound tab and presses OK; then the
    // frame that asks the tabs.
    void choose_mode_and_ok(ui_window_t* options)
    {
        ui_window_t* graphics = ui_window_of(ui_wget("menu_tab", "graphics"));
        ASSERT_NE(graphics, nullptr);
        auto* list = dynamic_cast<ui_list_t*>(graphics->find_view(mgraphics_mode_view));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->item_count(), 4u);   // 640x480x16, 800x600x32, 1024x768x32, 1280x720x32
        ASSERT_TRUE(list->select_item(1, true));
        EXPECT_TRUE(screen_activate(options, moptions_tab_view + moptions_sound_tab));
        EXPECT_FALSE(graphics->visible);
        EXPECT_TRUE(screen_activate(options, moptions_ok_view));
        run_frames(1);
    }
    static bool shown(const char* group, const char* name)
    {
        const ui_window_t* w = ui_window_of(ui_wget(group, name));
        return w && w->visible;
    }

    gfx_device_t* headless = nullptr;
};

TEST_F(mgraphics_confirm_t, a_kept_mode_stays_and_the_options_close_and_store)
{
    ui_window_t* options = open_options();
    ASSERT_NE(options, nullptr);
    choose_mode_and_ok(options);

    // The notice: the options wait, the mode is still the old one, the pop-up not yet shown.
    EXPECT_TRUE(screen_box_open("messagebox"));
    EXPECT_TRUE(options->visible);
    EXPECT_FALSE(shown("options_dlg", "confirm"));
    run_frames(2);
    EXPECT_EQ(mode_index(), 2);

    ASSERT_TRUE(screen_answer_box("messagebox", msgbox_single_view));
    run_frames(2);
    EXPECT_TRUE(shown("options_dlg", "confirm"));
    EXPECT_EQ(mode_index(), 1);   // the new mode is tried while the pop-up asks
    EXPECT_TRUE(options->visible);
    EXPECT_EQ(mgraphics_confirm_stores, 0);

    ui_window_t* confirm = ui_window_of(ui_wget("options_dlg", "confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(screen_activate(confirm, mconfirm_keep_view));
    run_frames(2);
    EXPECT_FALSE(options->visible);
    EXPECT_EQ(mgraphics_confirm_stores, 1);
    EXPECT_STREQ(cvar_t::get_value(host->cvar_get("r_mode")), "800x600x32x60");
    EXPECT_EQ(mode_index(), 1);
    EXPECT_EQ(log_count_containing(msg_error, "switch"), 0);
}

TEST_F(mgraphics_confirm_t, silence_brings_the_old_mode_back_and_keeps_the_options_open)
{
    ui_window_t* options = open_options();
    ASSERT_NE(options, nullptr);
    choose_mode_and_ok(options);
    ASSERT_TRUE(screen_answer_box("messagebox", msgbox_single_view));
    run_frames(2);
    ASSERT_EQ(mode_index(), 1);

    // Nobody answers: the pop-up's time runs out.
    mconfirmhdl_t* pop_up = mconfirmhdl_of(ui_wget("options_dlg", "confirm"));
    ASSERT_NE(pop_up, nullptr);
    pop_up->seconds_left = 0.05f;
    run_frames(8);
    EXPECT_FALSE(shown("options_dlg", "confirm"));
    EXPECT_EQ(pop_up->keep, 0);
    EXPECT_EQ(mode_index(), 2);
    EXPECT_TRUE(options->visible);
    EXPECT_EQ(mgraphics_confirm_stores, 0);
    EXPECT_STREQ(cvar_t::get_value(host->cvar_get("r_mode")), "1024x768x32x0");

    // A second OK with nothing new closes at once.
    EXPECT_TRUE(screen_activate(options, moptions_ok_view));
    run_frames(1);
    EXPECT_FALSE(options->visible);
    EXPECT_EQ(mgraphics_confirm_stores, 1);
}

// Another device is asked about: No goes back to the device in use, Yes writes the new one and
// quits, since a device changes only when the game starts.
TEST_F(mgraphics_confirm_t, a_new_device_is_asked_about_no_keeps_the_old_and_yes_writes_it)
{
    gfx_device_t* second = host_gfx_add_device(tw_gfx_driver_get(0), "second", "Second card");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(host_gfx_add_mode(second, 800, 600, 32, 60));
    ui_window_t* options = open_options();
    ASSERT_NE(options, nullptr);
    ui_window_t* graphics = ui_window_of(ui_wget("menu_tab", "graphics"));
    ASSERT_NE(graphics, nullptr);
    auto* devices = dynamic_cast<ui_dropdown_t*>(graphics->find_view(mgraphics_device_view));
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(devices->get_list()->item_count(), 2u);

    ASSERT_TRUE(devices->get_list()->select_item(1, true));
    EXPECT_TRUE(screen_box_open("messagebox"));
    for (u32 id : {mgraphics_mode_view, mgraphics_fullscreen_view, mgraphics_gamma_view, mgraphics_depth_view})
        EXPECT_FALSE(screen_active(graphics, id)) << id;
    ASSERT_TRUE(screen_answer_box("messagebox", msgbox_second_view));
    run_frames(1);
    auto* tab = dynamic_cast<mgraphicshdl_t*>(graphics->get_handler());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->device_question, 0);
    EXPECT_EQ(tab->selected_device, 0);
    EXPECT_TRUE(screen_active(graphics, mgraphics_fullscreen_view));
    EXPECT_STREQ(cvar_t::get_value(host->cvar_get("r_device")), "");

    ASSERT_TRUE(devices->get_list()->select_item(1, true));
    ASSERT_TRUE(screen_answer_box("messagebox", msgbox_first_view));
    run_frames(1);
    EXPECT_STREQ(cvar_t::get_value(host->cvar_get("r_device")), "second");
    EXPECT_STREQ(cvar_t::get_value(host->cvar_get("r_driver")), "gl");
}

}  // namespace

