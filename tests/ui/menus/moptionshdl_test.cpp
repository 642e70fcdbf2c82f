// The options menu over the shipped frame layout and three probe tabs that log every call the
// menu makes and answer OK as each test scripts them: which tab an opening shows, when OK
// applies and stores, what Back, Escape and a declining tab do, and where closing leads.
#include "ui/menus/moptionshdl.h"

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/console.h"
#include "tolv/entity_reg.h"

namespace {

// Every call the menu made on a tab, "<window>:<call>", oldest first.
std::vector<std::string> moptions_calls;
// confirm_options answers by tab window name, used up one a call; 1 once a tab's list is empty.
std::map<std::string, std::vector<i32>> moptions_answers;
// Paths the menu asked the host to store the configuration in.
std::vector<std::string> moptions_stores;

class moptions_probe_tab_t : public optionstabhdl_t {
public:
    void revert_options() override { log("revert"); }
    void apply_options() override { log("apply"); }
    void load_options(i32 mode) override { log("load" + std::to_string(mode)); }
    i32 confirm_options() override
    {
        log("confirm");
        std::vector<i32>& answers = moptions_answers[window->name];
        if (answers.empty()) return options_confirm_ready;
        const i32 answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }

private:
    void log(const std::string& call) { moptions_calls.push_back(std::string(window->name) + ":" + call); }
};

const entity_reg_t moptions_regs[] = {
    tk_entity_reg<moptionshdl_t>("ui.handler.menu.options"),
    tk_entity_reg<moptions_probe_tab_t>("ui.test.options_tab"),
    tk_entity_reg<basehdl_t>("ui.test.options_return"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
};

// The menu scene's 3D background switch as the game client declares it.
cvar_t moptions_ui_map_var = [] {
    cvar_t v{};
    std::strcpy(v.name, "g_ui_map");
    std::strcpy(v.default_value, "1");
    v.type = cvar_integer;
    return v;
}();

std::string moptions_shipped_layout()
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/ui/moptions.esc");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A tab's layout: the probe handler and one text view with a tooltip, in the frame's middle.
std::string moptions_tab_layout()
{
    return "entity \"ui.test.options_tab\" { }\n"
           "entity \"ui.comp.common.text\" { evalues { \"id\" : \"5\" \"area\" : \"112 912 640 610\" "
           "\"tooltip\" : \"tab hint\" } }\n";
}

// The windows closing may lead to, each with a plain handler.
const char* const moptions_return_layout = "entity \"ui.test.options_return\" { }\n";

class moptionshdl_t_menu : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        moptions_calls.clear();
        moptions_answers.clear();
        moptions_stores.clear();
        module_bind_host_table(&table).process_store_cfg = [](const char* path) {
            moptions_stores.emplace_back(path ? path : "");
            return true;
        };
        for (const entity_reg_t& r : moptions_regs) ASSERT_TRUE(entity_register(&r));
        ASSERT_TRUE(host->_cvar_register_variable(&moptions_ui_map_var, 0));
        const std::string layout = moptions_shipped_layout();
        ASSERT_NE(layout.find("ui.handler.menu.options"), std::string::npos);
        write_file("/ui/moptions.esc", layout);
        for (const char* tab : {"/ui/mgraphics.esc", "/ui/msound.esc", "/ui/mcontrols.esc"}) write_file(tab, moptions_tab_layout());
        for (const char* other : {"/ui/mmain.esc", "/ui/ghud.esc", "/ui/emain.esc"}) write_file(other, moptions_return_layout);
        recorder = std::make_unique<screen_recorder_t>(&table);
    }
    void TearDown() override
    {
        bridge.reset();   // the level's end takes its windows
        recorder.reset();
        ui_wremove_all();
        for (const entity_reg_t& r : moptions_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // Opens the menu as the main menu and the HUD do, in a level of the given bridge mode.
    ui_window_t* open(i32 mode = bridge_mode_scene)
    {
        bridge = std::make_unique<screen_bridge_t>(mode);
        if (!bridge->bridge) return nullptr;
        options_item = bridge->bridge->insert_window("menu", "options", 0, "/ui/moptions.esc");
        moptions_calls.clear();   // the opening's loads are checked where they matter
        return ui_window_of(options_item);
    }
    moptionshdl_t* menu() const
    {
        const ui_window_t* w = ui_window_of(options_item);
        return w ? dynamic_cast<moptionshdl_t*>(w->get_handler()) : nullptr;
    }
    static bool visible(const char* group, const char* name)
    {
        const ui_window_t* w = ui_window_of(ui_wget(group, name));
        return w && w->visible;
    }
    // The shown tab's window name; "" for none, "several" when more than one is shown.
    static std::string shown_tab()
    {
        std::string shown;
        for (const char* name : {"graphics", "sound", "controls"})
            if (visible("menu_tab", name)) shown = shown.empty() ? name : "several";
        return shown;
    }
    static std::vector<std::string> calls_of_all(const char* call)
    {
        return {std::string("graphics:") + call, std::string("sound:") + call, std::string("controls:") + call};
    }

    host_api_t table;
    std::unique_ptr<screen_recorder_t> recorder;
    std::unique_ptr<screen_bridge_t> bridge;
    c_item_t* options_item = nullptr;   // borrowed from the bridge's window list
};

TEST_F(moptionshdl_t_menu, the_first_opening_shows_graphics_a_later_one_the_last_tab)
{
    bridge = std::make_unique<screen_bridge_t>(bridge_mode_scene);
    options_item = bridge->bridge->insert_window("menu", "options", 0, "/ui/moptions.esc");
    ui_window_t* options = ui_window_of(options_item);
    ASSERT_NE(options, nullptr);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(moptions_calls, calls_of_all("load1"));   // every tab loads the variables' values
    EXPECT_EQ(shown_tab(), "graphics");
    EXPECT_EQ(menu()->current_tab, moptions_graphics_tab);
    for (const char* name : {"graphics", "sound", "controls"}) {
        const ui_window_t* tab = ui_window_of(bridge->bridge->find_window("menu_tab", name));
        ASSERT_NE(tab, nullptr) << name;   // listed by the level, to go with it
        EXPECT_EQ(tab->layer, 0);
    }

    EXPECT_TRUE(screen_activate(options, moptions_tab_view + moptions_controls_tab));
    EXPECT_EQ(shown_tab(), "controls");
    EXPECT_TRUE(screen_activate(options, moptions_back_view));
    EXPECT_FALSE(options->visible);
    EXPECT_EQ(shown_tab(), "");
    EXPECT_TRUE(visible("menu", "main"));

    moptions_calls.clear();
    ASSERT_TRUE(ui_wshow(options_item, 0));   // the main menu's Options again
    EXPECT_EQ(moptions_calls, calls_of_all("load1"));
    EXPECT_EQ(shown_tab(), "controls");
    EXPECT_FALSE(visible("menu", "main"));
}

// OK is answered on the next frame; a tab that is not ready keeps the menu open and is asked
// again each frame, and the first frame at which all three are ready closes it, applies every
// tab in order and stores the configuration once.
TEST_F(moptionshdl_t_menu, ok_applies_on_the_first_frame_every_tab_is_ready)
{
    ui_window_t* options = open();
    ASSERT_NE(options, nullptr);
    moptions_answers["sound"] = {options_confirm_wait, options_confirm_wait};
    EXPECT_TRUE(screen_activate(options, moptions_ok_view));
    EXPECT_TRUE(moptions_calls.empty());   // nothing until the frame

    const std::vector<std::string> asking = calls_of_all("confirm");
    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        moptions_calls.clear();
        frames(1);
        EXPECT_EQ(moptions_calls, asking);
        EXPECT_TRUE(options->visible);
        EXPECT_TRUE(moptions_stores.empty());
    }
    moptions_calls.clear();
    frames(1);
    std::vector<std::string> expected = asking;
    for (const std::string& call : calls_of_all("apply")) expected.push_back(call);
    EXPECT_EQ(moptions_calls, expected);
    EXPECT_FALSE(options->visible);
    EXPECT_EQ(moptions_stores, std::vector<std::string>{"/config.cfg"});
    EXPECT_TRUE(visible("menu", "main"));
    EXPECT_TRUE(recorder->commands.empty());

    moptions_calls.clear();
    frames(2);   // hidden: nobody is asked again
    EXPECT_TRUE(moptions_calls.empty());
    EXPECT_EQ(moptions_stores.size(), 1u);
}

// A declining tab stops the asking: the tabs after it are not asked, every tab reloads the
// variables, the menu stays open, and nothing is asked again until the next OK.
TEST_F(moptionshdl_t_menu, a_declining_tab_reloads_every_tab_and_the_menu_stays_open)
{
    ui_window_t* options = open();
    ASSERT_NE(options, nullptr);
    moptions_answers["sound"] = {options_confirm_declined};
    EXPECT_TRUE(screen_activate(options, moptions_ok_view));
    frames(1);
    std::vector<std::string> expected = {"graphics:confirm", "sound:confirm"};
    for (const std::string& call : calls_of_all("load1")) expected.push_back(call);
    EXPECT_EQ(moptions_calls, expected);
    EXPECT_TRUE(options->visible);
    EXPECT_EQ(menu()->apply, 0);
    EXPECT_EQ(menu()->apply_requested, 0);

    moptions_calls.clear();
    frames(2);
    EXPECT_TRUE(moptions_calls.empty());

    EXPECT_TRUE(screen_activate(options, moptions_ok_view));   // the second OK finds them ready
    frames(1);
    EXPECT_FALSE(options->visible);
    EXPECT_EQ(moptions_stores, std::vector<std::string>{"/config.cfg"});
}

// Escape released in the shown tab is the frame's Back: the live previews are reverted and
// nothing is stored; so is Escape on the frame itself.
TEST_F(moptionshdl_t_menu, escape_in_a_tab_or_the_frame_reverts_without_storing)
{
    ui_window_t* options = open();
    ASSERT_NE(options, nullptr);
    for (const char* where : {"tab", "frame"}) {
        SCOPED_TRACE(where);
        if (std::strcmp(where, "frame") == 0) {
            ASSERT_TRUE(ui_wshow(options_item, 0));
            options->focus();
        }
        ASSERT_NE(ui_focus_window(), nullptr);
        EXPECT_STREQ(ui_focus_window()->name, std::strcmp(where, "tab") == 0 ? "graphics" : "options");
        moptions_calls.clear();
        key(ui_ev_key_down, ui_key_escape);
        EXPECT_TRUE(options->visible);   // the key-up closes, not the key-down
        key(ui_ev_key_up, ui_key_escape);
        EXPECT_FALSE(options->visible);
        EXPECT_EQ(moptions_calls, calls_of_all("revert"));
        EXPECT_EQ(shown_tab(), "");
        EXPECT_TRUE(visible("menu", "main"));
    }
    EXPECT_TRUE(moptions_stores.empty());
}

// OK pressed and then Back before the frame: Back wins, the tabs revert.
TEST_F(moptionshdl_t_menu, back_before_the_frame_that_answers_ok_reverts)
{
    ui_window_t* options = open();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(screen_activate(options, moptions_ok_view));
    EXPECT_TRUE(screen_activate(options, moptions_back_view));
    EXPECT_EQ(moptions_calls, calls_of_all("revert"));
    frames(1);
    EXPECT_TRUE(moptions_stores.empty());
    moptions_calls.clear();
    ASSERT_TRUE(ui_wshow(options_item, 0));   // reopened: the old request is gone
    frames(1);
    EXPECT_EQ(moptions_calls, calls_of_all("load1"));
    EXPECT_TRUE(options->visible);
}

TEST_F(moptionshdl_t_menu, defaults_reload_only_the_current_tab)
{
    ui_window_t* options = open();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(screen_activate(options, moptions_tab_view + moptions_sound_tab));
    EXPECT_TRUE(screen_activate(options, moptions_defaults_view));
    EXPECT_EQ(moptions_calls, std::vector<std::string>{"sound:load2"});
    EXPECT_EQ(shown_tab(), "sound");
    EXPECT_FALSE(screen_activate(options, 999));   // no button of the menu
}

// A hint of a tab appears in the frame's hint line.
TEST_F(moptionshdl_t_menu, a_tabs_hint_shows_in_the_frames_hint_line)
{
    ui_window_t* options = open();
    ASSERT_NE(options, nullptr);
    ui_window_t* graphics = ui_window_of(ui_wget("menu_tab", "graphics"));
    ASSERT_NE(graphics, nullptr);
    EXPECT_FALSE(screen_act(graphics, 5, ui_act_enter));
    frames(1);
    EXPECT_EQ(screen_value(options, basehdl_hint_view), "tab hint");
    EXPECT_FALSE(screen_act(graphics, 5, ui_act_leave));
    EXPECT_EQ(screen_value(options, basehdl_hint_view), " ");
}

// Where closing leads: in the menu scene the main menu, unless g_ui_map's first character
// changed while the menu was open, when the scene restarts; in the editor's world the editor's
// window; in a hunt the HUD, inserted on layer 4 when the level has none.
struct moptions_return_case_t {
    const char* name;
    i32 mode;
    const char* ui_map_at_close;   // g_ui_map's value at closing (it is "1" at opening)
    const char* command;           // the command queued, "" for none
    const char* group;             // the window shown, null for none
    const char* window;
    i32 layer;
};
const moptions_return_case_t moptions_return_cases[] = {
    {"scene_same_background", bridge_mode_scene, "1", "", "menu", "main", 0},
    {"scene_same_first_character", bridge_mode_scene, "12", "", "menu", "main", 0},
    {"scene_background_switched_off", bridge_mode_scene, "0", "menu", nullptr, nullptr, 0},
    {"hunt", bridge_mode_hunt, "0", "", "game", "hud", 4},
    {"editor", bridge_mode_editor, "0", "", "edit", "menu", 0},
};

TEST_F(moptionshdl_t_menu, closing_returns_where_the_level_expects)
{
    for (const moptions_return_case_t& c : moptions_return_cases) {
        SCOPED_TRACE(c.name);
        exec("set g_ui_map 1");
        ui_window_t* options = open(c.mode);
        ASSERT_NE(options, nullptr);
        if (c.mode == bridge_mode_editor) {
            c_item_t* editor = bridge->bridge->insert_window("edit", "menu", 0, "/ui/emain.esc");
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(ui_whide(editor));   // the options menu hides the editor's window
        }
        ASSERT_TRUE(ui_wshow(options_item, 0));
        recorder->commands.clear();
        exec(std::string("set g_ui_map ") + c.ui_map_at_close);
        EXPECT_TRUE(screen_activate(options, moptions_ok_view));
        frames(1);
        EXPECT_FALSE(options->visible);
        EXPECT_EQ(moptions_stores.size(), 1u);
        EXPECT_EQ(recorder->commands, c.command[0] ? std::vector<std::string>{c.command} : std::vector<std::string>{});
        if (c.group) {
            const ui_window_t* shown = ui_window_of(bridge->bridge->find_window(c.group, c.window));
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->visible);
            EXPECT_EQ(shown->layer, c.layer);
        } else {
            EXPECT_EQ(ui_wget("menu", "main"), nullptr);
        }
        if (c.mode != bridge_mode_hunt) { EXPECT_EQ(ui_wget("game", "hud"), nullptr); }
        if (c.mode != bridge_mode_scene) { EXPECT_EQ(ui_wget("menu", "main"), nullptr); }
        moptions_stores.clear();
        bridge.reset();
        ASSERT_EQ(ui_window_count(), 0);
    }
}

// The level ending while the menu is shown takes the menu and its tabs without opening anything
// or queueing a command.
TEST_F(moptionshdl_t_menu, the_levels_end_opens_nothing)
{
    ui_window_t* options = open();
    ASSERT_NE(options, nullptr);
    exec("set g_ui_map 0");
    moptions_calls.clear();
    bridge->bridge->remove_all_windows();   // the world's end, its bridge still running
    EXPECT_EQ(moptions_calls, calls_of_all("revert"));
    EXPECT_TRUE(recorder->commands.empty());
    EXPECT_EQ(ui_window_count(), 0);
    EXPECT_TRUE(moptions_stores.empty());
}

// A tab on its own (no options menu inserted) still takes Escape's key-up as handled and shows
// its hints nowhere; other keys pass.
TEST_F(moptionshdl_t_menu, a_tab_without_its_menu_takes_escape_and_drops_hints)
{
    ui_window_t* tab = open_window(moptions_tab_layout(), "menu_tab", "graphics");
    ASSERT_NE(tab, nullptr);
    ui_act_param_t escape{};
    escape.key = {ui_key_escape, 0, 0};
    ui_act_param_t enter{};
    enter.key = {ui_key_enter, 0, 0};
    EXPECT_TRUE(screen_act(tab, 5, ui_act_key_up, &escape));
    EXPECT_FALSE(screen_act(tab, 5, ui_act_key_down, &escape));
    EXPECT_FALSE(screen_act(tab, 5, ui_act_key_up, &enter));
    EXPECT_FALSE(screen_act(tab, 5, ui_act_enter));
    frames(1);
    EXPECT_TRUE(moptions_calls.empty());
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

}  // namespace
