// The demo head-up display and the bug report window on the layouts the build ships, over a
// running world: the demo menu's Escape, freeze, quit and way through the options; the bug
// report's file, header once, its cut blocks, Cancel and Escape, and its refusal outside a hunt.
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "module/base/object_e.h"
#include "module/game_world_proc.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "tolv/vfs.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr u16 key_escape = 1;

std::string system_windows_source(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the module asked of the host, in order: console commands with the world's freeze nesting
// at the time, and the impulse switch.
struct system_windows_calls_t {
    std::vector<std::pair<std::string, i32>> commands;
    std::vector<bool> impulses;
};
system_windows_calls_t system_windows_calls;

class system_windows_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        system_windows_calls = {};
        write_file("/ui/gdemohud.esc", system_windows_source("/ui/gdemohud.esc"));
        write_file("/ui/system/bugreport.esc", system_windows_source("/ui/system/bugreport.esc"));
        // The options window only stands in: the test shows the demo display again as it does.
        write_file("/ui/moptions.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/pointers/main.esc", "entity \"ui.window\" { name \"pointer_main\"\n"
                                            "  entity \"ui.comp.text\" { evalues { \"id\" : \"300\" \"area\" : \"0 10 10 0\" } } }\n");
        w = running();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->bridge, nullptr);
        table.cmd_execute = [](const char* text) {
            const game_world_proc* world = game_client_ptr ? game_client_ptr->world : nullptr;
            system_windows_calls.commands.emplace_back(text ? text : "", world ? world->freeze_count : -1);
        };
        table.inp_handle_impulses = [](bool on) { system_windows_calls.impulses.push_back(on); };
        avatar.position = vec3(1.5f, 2.3f, -3.0f);
        avatar_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&avatar));
        ASSERT_NE(avatar_item, nullptr);
        ASSERT_TRUE(w->bridge->register_slot(slot_avatar, avatar_item));
        ASSERT_TRUE(game_get_context()->set_value("area", "valley"));
    }
    void TearDown() override
    {
        if (w && w->bridge && avatar_item) (void)w->bridge->release_slot(slot_avatar, avatar_item);
        if (avatar_item) host->ci_dec_refs(avatar_item);
        avatar_item = nullptr;
        w = nullptr;
        game_client_test_t::TearDown();
    }

    // The demo display as the demo scene's starter opens it; its handler.
    gdemohudhdl_t* open_demo_hud()
    {
        c_item_t* item = w->bridge->insert_window("game", "hud", 4, "/ui/gdemohud.esc");
        const ui_window_t* window = ui_window_of(item);
        demo_window = window ? const_cast<ui_window_t*>(window) : nullptr;
        return window ? dynamic_cast<gdemohudhdl_t*>(window->get_handler()) : nullptr;
    }
    bool escape(ui_window_t* window)
    {
        ui_act_param_t param{};
        param.key.key = key_escape;
        return window->get_handler()->handle(window->root, ui_act_key_up, &param);
    }

    // The bug report window as a hunt's HUD inserts it; shown by the host's command.
    ui_window_t* report_window()
    {
        w->bridge->mode = bridge_mode_hunt;
        if (!w->bridge->get_hud(true)) return nullptr;
        return ui_window_of(ui_wget("game", "bugreport"));
    }
    void report(ui_window_t* window, const char* text, u32 button)
    {
        exec("ui s bugreport:game");
        ASSERT_TRUE(window->visible);
        auto* line = dynamic_cast<ui_inputline_t*>(window->find_view(bugreport_text_view));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(window->focus_view, line);
        EXPECT_STREQ(line->get_text(), "");
        line->set_text(text, false);
        EXPECT_TRUE(screen_activate(window, button));
        EXPECT_FALSE(window->visible);
    }
    // The report file as the game's file system reads it; "" when there is none.
    static std::string report_file()
    {
        std::string text;
        const i32 file = host->_vfs_open("/bugs-valley.vex", vfs_rdonly, 0);
        if (file < 0) return text;
        char buffer[512];
        for (i32 n; (n = host->vfs_read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        (void)host->vfs_close(file);
        return text;
    }

    game_world_proc* w = nullptr;
    object_e avatar;
    c_item_t* avatar_item = nullptr;
    ui_window_t* demo_window = nullptr;
};

// ---- Demo head-up display ----------------------------------------------------------------------------

// Escape does nothing until the scene's opening view ends; then it opens and closes the menu,
// which freezes the world, shows the pointer and stops the play impulses while it is open.
TEST_F(system_windows_t, the_demo_menu_opens_by_escape_only_once_play_has_started)
{
    gdemohudhdl_t* hud = open_demo_hud();
    ASSERT_NE(hud, nullptr);
    const i32 frozen = w->freeze_count;
    EXPECT_FALSE(screen_shown(demo_window, gdemohud_menu_view));

    w->bridge->scene_ready = false;
    (void)escape(demo_window);
    EXPECT_FALSE(hud->menu_open);
    EXPECT_FALSE(screen_shown(demo_window, gdemohud_menu_view));
    EXPECT_EQ(w->freeze_count, frozen);

    w->bridge->scene_ready = true;
    EXPECT_TRUE(escape(demo_window));
    EXPECT_TRUE(hud->menu_open);
    EXPECT_TRUE(screen_shown(demo_window, gdemohud_menu_view));
    EXPECT_EQ(w->freeze_count, frozen + 1);
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_TRUE(screen_activate(demo_window, gdemohud_back_button));
    EXPECT_FALSE(hud->menu_open);
    EXPECT_FALSE(screen_shown(demo_window, gdemohud_menu_view));
    EXPECT_EQ(w->freeze_count, frozen);
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_EQ(system_windows_calls.impulses, (std::vector<bool>{false, true}));
}

// Quit closes the menu first, so that the world is thawed when "quit" runs.
TEST_F(system_windows_t, quitting_from_the_demo_menu_thaws_the_world_first)
{
    gdemohudhdl_t* hud = open_demo_hud();
    ASSERT_NE(hud, nullptr);
    w->bridge->scene_ready = true;
    const i32 frozen = w->freeze_count;
    (void)escape(demo_window);
    ASSERT_EQ(w->freeze_count, frozen + 1);
    EXPECT_TRUE(screen_activate(demo_window, gdemohud_quit_button));
    EXPECT_EQ(system_windows_calls.commands, (std::vector<std::pair<std::string, i32>>{{"quit", frozen}}));
    EXPECT_FALSE(hud->menu_open);
}

// The options window takes the display's place with the world still frozen and the scene not
// drawn; when the display shows again its menu is open as it was left, and the scene drawn.
TEST_F(system_windows_t, the_options_take_the_demo_display_place_and_give_it_back_with_the_menu_open)
{
    gdemohudhdl_t* hud = open_demo_hud();
    ASSERT_NE(hud, nullptr);
    w->bridge->scene_ready = true;
    const i32 frozen = w->freeze_count;
    (void)escape(demo_window);
    EXPECT_TRUE(screen_activate(demo_window, gdemohud_options_button));
    const ui_window_t* options = ui_window_of(ui_wget("menu", "options"));
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->visible);
    EXPECT_FALSE(demo_window->visible);
    EXPECT_FALSE(w->bridge->draw_enabled);
    EXPECT_EQ(w->freeze_count, frozen + 1);

    (void)ui_whide(options->item);
    (void)ui_wshow(demo_window->item, 0);
    EXPECT_TRUE(hud->menu_open);
    EXPECT_FALSE(hud->in_subwindow);
    EXPECT_TRUE(screen_shown(demo_window, gdemohud_menu_view));
    EXPECT_TRUE(w->bridge->draw_enabled);
    EXPECT_EQ(w->freeze_count, frozen + 1);
    (void)escape(demo_window);
    EXPECT_EQ(w->freeze_count, frozen);
}

// ---- Bug report -------------------------------------------------------------------------------------

// A hunt's HUD brings the report window, hidden; a scene's HUD comes alone.
TEST_F(system_windows_t, the_bug_report_comes_hidden_with_a_hunts_hud_only)
{
    ASSERT_NE(w->bridge->get_hud(true), nullptr);
    EXPECT_EQ(ui_wget("game", "bugreport"), nullptr);
}

// The first report of an area makes the file with its header, the second appends only its
// block; an empty description still writes one. The window holds the world frozen and the
// pointer shown while it is open.
TEST_F(system_windows_t, reports_append_marker_blocks_under_one_header)
{
    ui_window_t* window = report_window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->visible);
    const i32 frozen = w->freeze_count;
    (void)ui_pshow(-1);

    exec("ui s bugreport:game");
    EXPECT_EQ(screen_value(window, bugreport_position_view), "Problem at position < 1.5 2.3 -3.0 >");
    EXPECT_EQ(w->freeze_count, frozen + 1);
    EXPECT_EQ(ui_pindex(), 0);
    (void)ui_whide(window->item);
    EXPECT_EQ(w->freeze_count, frozen);
    EXPECT_EQ(ui_pindex(), -1);

    report(window, "tree floats", bugreport_ok_button);
    const std::string block = "entity error {\r\nclass:helpers.box_helper\r\neditpos:< 1.5 2.3 -3 >\r\n"
                              "size:< 500 500 500 >\r\nname:error\r\ntext:";
    EXPECT_EQ(report_file(), "MapSrc0.51\r\n# Map : valley\r\n" + block + "tree floats\r\n}\r\n");
    report(window, "", bugreport_text_view);   // Enter in the line
    EXPECT_EQ(report_file(), "MapSrc0.51\r\n# Map : valley\r\n" + block + "tree floats\r\n}\r\n" + block + "\r\n}\r\n");
    EXPECT_EQ(w->freeze_count, frozen);
}

// Cancel and Escape close without writing.
TEST_F(system_windows_t, cancel_and_escape_write_nothing)
{
    ui_window_t* window = report_window();
    ASSERT_NE(window, nullptr);
    report(window, "not sent", bugreport_cancel_button);
    exec("ui s bugreport:game");
    EXPECT_TRUE(escape(window));
    EXPECT_FALSE(window->visible);
    EXPECT_EQ(report_file(), "");
}

// A description longer than a block holds is cut, and the block still closes: a block without
// its brace would swallow the next report when the file is loaded.
TEST_F(system_windows_t, a_long_description_is_cut_inside_a_closed_block)
{
    ui_window_t* window = report_window();
    ASSERT_NE(window, nullptr);
    auto* line = dynamic_cast<ui_inputline_t*>(window->find_view(bugreport_text_view));
    ASSERT_NE(line, nullptr);
    const std::string very_long(2000, 'x');
    auto* handler = dynamic_cast<bugreporthdl_t*>(window->get_handler());
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->write_report(very_long.c_str()));
    ASSERT_TRUE(handler->write_report("next"));
    const std::string file = report_file();
    const size_t header = std::string("MapSrc0.51\r\n# Map : valley\r\n").size();
    const size_t second = file.find("entity error {", header + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(second - header, bugreport_block_size - 1);
    EXPECT_EQ(file.substr(second - 5, 5), "\r\n}\r\n");
    const std::string end = "text:next\r\n}\r\n";
    EXPECT_EQ(file.substr(file.size() - end.size()), end);
}

// Outside a hunt the window closes as soon as it is shown and holds nothing.
TEST_F(system_windows_t, outside_a_hunt_the_report_window_closes_at_once)
{
    ui_window_t* window = report_window();
    ASSERT_NE(window, nullptr);
    w->bridge->mode = bridge_mode_scene;
    const i32 frozen = w->freeze_count;
    exec("ui s bugreport:game");
    EXPECT_FALSE(window->visible);
    EXPECT_EQ(w->freeze_count, frozen);
    EXPECT_EQ(report_file(), "");
}

}  // namespace
