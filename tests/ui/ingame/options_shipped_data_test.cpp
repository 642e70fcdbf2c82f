// The options tabs on the data the build ships, in the front end's world as the README's run
// brings it up: the graphics and sound tabs fill their views from the shipped layouts; a key
// rebound in the controls tab and a volume moved in the sound tab, then OK: the key is bound in
// the host and "/config.cfg" holds the volume, with no error on the way. (Bindings are kept with
// the hunter's profile, not in the configuration file.)
#include <string>
#include <vector>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_window.h"
#include "tolv/vfs.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

class options_shipped_data_t : public game_client_test_t {
protected:
    // Boots on the shipped data and opens the options menu in the front end's world.
    ui_window_t* open_options()
    {
        if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) return nullptr;
        game_world_proc* w = running();
        if (!w || !w->bridge || w->bridge->mode != bridge_mode_scene) return nullptr;
        run_frames(2);
        host_messages_reset();
        return ui_window_of(w->bridge->insert_window("menu", "options", 0, "/ui/moptions.esc"));
    }
    // The trigger codes bound to an impulse, in bind order.
    static std::vector<i32> bound(i32 impulse_number)
    {
        std::vector<i32> codes;
        const inp_impulse_t* impulse = host->_inp_get_impulse_code(impulse_number, 0);
        for (const inp_trigger_t* t = host->_inp_search_trigger_impulse(impulse, nullptr); t;
             t = host->_inp_search_trigger_impulse(impulse, t))
            codes.push_back(t->code);
        return codes;
    }
    // The text of a file of the game's folders, as the game reads it; empty when absent.
    static std::string read_game_file(const char* path)
    {
        const i32 file = tw__vfs_open(path, vfs_rdonly, 0);
        if (file < 0) return "";
        std::string text;
        char buffer[4096];
        for (i32 n; (n = tw_vfs_read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        (void)tw_vfs_close(file);
        return text;
    }
};

TEST_F(options_shipped_data_t, a_moved_volume_reaches_the_configuration_file)
{
    ui_window_t* options = open_options();
    ASSERT_NE(options, nullptr);
    run_frames(1);
    ui_window_t* graphics = ui_window_of(ui_wget("menu_tab", "graphics"));
    ASSERT_NE(graphics, nullptr);
    EXPECT_TRUE(graphics->visible);
    // The graphics tab lists the running device's modes and paths from the shipped layout.
    EXPECT_FALSE(screen_rows(graphics, mgraphics_mode_view).empty());
    EXPECT_FALSE(screen_rows(graphics, mgraphics_path_view).empty());
    EXPECT_EQ(screen_value(graphics, mgraphics_gore_view), "@@mm_yes@@");

    // The controls tab: "forward" (impulse 100) gets H (35) in place of its keys.
    EXPECT_TRUE(screen_activate(options, moptions_tab_view + moptions_controls_tab));
    ui_window_t* controls = ui_window_of(ui_wget("menu_tab", "controls"));
    ASSERT_NE(controls, nullptr);
    i32 forward = -1;
    for (u32 i = 0; i < mcontrols_set()->row_count; ++i)
        if (mcontrols_set()->rows[i].action == 100) forward = static_cast<i32>(i);
    ASSERT_GE(forward, 0);
    auto* categories = dynamic_cast<ui_list_t*>(controls->find_view(mcontrols_categories_view));
    auto* entries = dynamic_cast<ui_list_t*>(controls->find_view(mcontrols_triggers_view));
    ASSERT_NE(categories, nullptr);
    ASSERT_NE(entries, nullptr);
    ASSERT_TRUE(categories->select_item(mcontrols_set()->rows[forward].category, true));
    for (u32 n = 0; n < entries->item_count(); ++n) {
        ui_list_item_t item;
        item.mask = ui_item_data;
        if (entries->get_item(n, &item) && static_cast<i32>(item.data) == forward) { ASSERT_TRUE(entries->select_item(static_cast<i32>(n), true)); }
    }
    run_frames(1);
    ASSERT_TRUE(host_input_press(35, 1.0f));
    run_frames(1);
    ASSERT_TRUE(host_input_press(35, 0.0f));
    run_frames(2);
    EXPECT_EQ(mcontrols_set()->rows[forward].trigger1, 35);

    EXPECT_TRUE(screen_activate(options, moptions_tab_view + moptions_sound_tab));
    ui_window_t* sound = ui_window_of(ui_wget("menu_tab", "sound"));
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->visible);
    ui_act_param_t moved{};
    moved.value = 35;
    (void)screen_act(sound, msound_music_view, ui_act_activate, &moved);

    EXPECT_TRUE(screen_activate(options, moptions_ok_view));
    run_frames(2);
    EXPECT_FALSE(options->visible);
    const std::string config = read_game_file("/config.cfg");
    EXPECT_NE(config.find("s_music_volume \"0.350000\""), std::string::npos) << config;
    EXPECT_EQ(bound(100), std::vector<i32>{35});
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
