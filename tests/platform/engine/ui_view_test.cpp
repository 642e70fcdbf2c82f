// The window system's contracts: views from layout scripts, hidden windows, exclusive groups,
// modal windows, capture, focus and the order of actions.
#include <new>
#include <string>
#include <vector>

#include "testkit/ui_fixture.h"
#include "tolv/c_item.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

namespace {

// Drives windows with mouse events, keys, console commands and draws, then compares what their
// parts recorded. The windows are built from a shared probe layout: its handler appends each
// action to the journal, and its views note their draws, key presses and notifications. The
// fixture registers the probe classes and writes the layout before a test; afterwards it removes
// the windows and checks that no entity is left alive. The journal grows with each action, so
// tests clear it before the step they want to look at.
std::vector<std::string> journal;      // "<window>:<view id>:<code>" of every action the handlers got
// The fixture does not reset this, so a test that reads it has to clear it first.
std::vector<std::string> draw_order;   // windows in the order their views drew, once each

class probe_handler_t : public ui_handler_t {
public:
    i32 frames = 0;
    bool answer = false;   // what handle answers: whether the action was handled
    void handler() override { ++frames; }
    bool handle(ui_view_t* view, i32 code, ui_act_param_t*) override
    {
        // An entry such as hud:1:14 means window hud, view 1, action code 14. Id 0 stands for the
        // window's root.
        journal.push_back(std::string(window ? window->name : "?") + ":" + std::to_string(view->id) + ":" +
                          std::to_string(code));
        return answer;
    }
};

// A view that uses key events and can take the mouse capture on a press.
class probe_view_t : public ui_view_t {
public:
    bool grab = false;   // capture the mouse on a press
    i32 notified = 0;    // notify bits received
    i32 keys = 0;        // key events used
    static const evalue_def_t defs[];
    const evalue_def_t* get_evalue_root() const override { return defs; }
    // Mouse events answer false even when they start or end a capture, so their actions still come
    // to the handler. Tab is left unused too, because it has to move the focus. Other key presses
    // are used up here; key releases are not.
    bool handle_event(ui_event_t* event) override
    {
        if (event->type == ui_ev_mouse_down && grab) window->capture_events(this, true, true);
        if (event->type == ui_ev_mouse_up && grab) window->capture_events(this, false, true);
        if (event->type == ui_ev_key_down && event->key != ui_key_tab) {
            ++keys;
            return true;
        }
        return false;
    }
    void notify(i32 code) override { notified |= code; }
    void draw_view(ui_draw_list_t*) override
    {
        if (draw_order.empty() || draw_order.back() != window->name) draw_order.push_back(window->name);
    }
};
// The last field links to the base view's values, so that "id" and "area" in the layout still work
// for this class.
const evalue_def_t probe_view_t::defs[] = {
    {"grab", "false", ev_bool, 0, sizeof(bool), ev_field<&probe_view_t::grab>, nullptr, nullptr,
     ui_view_values()},
};

const entity_reg_t regs[] = {
    tk_entity_reg<probe_handler_t>("ui.handler.probe"),
    tk_entity_reg<probe_view_t>("ui.comp.probe"),
    tk_entity_reg<ui_group_t>("ui.comp.probe_group"),
};

// Two views side by side and a group holding a third:
//   y 100 +------+ +------+        +------+
//         |  1   | |  2   |        |group |
//   y  0  +------+ +------+        | [3]  |
//         0     100 200   300      500   600
const char* const layout =
    "entity \"ui.handler.probe\" { }\n"
    "entity \"ui.comp.probe\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 0\" } }\n"
    "entity \"ui.comp.probe\" { evalues { \"id\" : \"2\" \"area\" : \"200 300 100 0\" \"grab\" : \"true\" } }\n"
    "entity \"ui.comp.probe_group\" { evalues { \"id\" : \"10\" \"area\" : \"500 600 100 0\" }\n"
    "  entity \"ui.comp.probe\" { evalues { \"id\" : \"3\" \"area\" : \"520 580 80 20\" } }\n"
    "}\n";

class ui_view_t_test : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        journal.clear();
        for (const entity_reg_t& r : regs) ASSERT_TRUE(entity_register(&r));
        write_file("/ui/probe.esc", layout);
    }
    // The windows hold the entities and go first; only then can the live count be zero, and only
    // then do the classes go. The count makes a leak fail the very test that caused it.
    void TearDown() override
    {
        ui_wremove_all();
        EXPECT_EQ(entity_live_count(), 0);
        for (const entity_reg_t& r : regs) entity_unregister(&r);
        ui_fixture_t::TearDown();
    }
    // The cast is unchecked, so this fits only windows whose layout starts with ui.handler.probe.
    static probe_handler_t* handler_of(c_item_t* w) { return static_cast<probe_handler_t*>(ui_window_of(w)->get_handler()); }
};

TEST_F(ui_view_t_test, views_come_from_the_layout_into_their_groups)
{
    c_item_t* w = ui_winsert("game", "hud", 0, "/ui/probe.esc", true);
    ASSERT_NE(w, nullptr);
    ui_window_t* window = ui_window_of(w);
    EXPECT_EQ(window->view_count, 4u);
    ui_view_t* three = window->root->find_component(3, false);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->group, window->find_view(10));
    EXPECT_EQ(window->find_view(3), three);
    EXPECT_EQ(window->find_view(4), nullptr);
    // Areas inside a group are absolute, not offsets from it: 520 stays 520 though the group
    // starts at 500.
    EXPECT_FLOAT_EQ(three->rect.left, 520.0f);
    EXPECT_TRUE(three->is_visible());
    // Nothing is called on view 3 itself: its visibility takes the group above it into account.
    window->find_view(10)->show(false);
    EXPECT_FALSE(three->is_visible());
}

TEST_F(ui_view_t_test, a_hidden_window_gets_no_frame)
{
    c_item_t* shown = ui_winsert("game", "a", 0, "/ui/probe.esc", true);
    c_item_t* hidden = ui_winsert("game", "b", 0, "/ui/probe.esc", false);
    ASSERT_TRUE(shown && hidden);
    ui_windows_process();
    ui_windows_process();
    EXPECT_EQ(handler_of(shown)->frames, 2);
    EXPECT_EQ(handler_of(hidden)->frames, 0);
    ASSERT_TRUE(ui_whide(shown));
    ui_windows_process();
    EXPECT_EQ(handler_of(shown)->frames, 2);
}

TEST_F(ui_view_t_test, exclusive_groups_show_one_window_at_a_time)
{
    // The options tabs are inserted visible, one after the other; the options frame then
    // shows the one the player picks.
    const char* tabs[] = {"graphics", "sound", "controls"};
    c_item_t* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = ui_winsert("menu_tab", tabs[i], 0, "/ui/probe.esc", true);
        ASSERT_NE(items[i], nullptr);
    }
    // The HUD belongs to another group, so inserting it hides no tab, and switching tabs leaves it
    // visible.
    c_item_t* hud = ui_winsert("game", "hud", 0, "/ui/probe.esc", true);
    EXPECT_FALSE(ui_window_of(items[0])->visible);
    EXPECT_FALSE(ui_window_of(items[1])->visible);
    EXPECT_TRUE(ui_window_of(items[2])->visible);
    ASSERT_TRUE(ui_wshow(items[1], 0));
    EXPECT_FALSE(ui_window_of(items[2])->visible);
    EXPECT_TRUE(ui_window_of(items[1])->visible);
    EXPECT_TRUE(ui_window_of(hud)->visible);
    // The name is the window, a colon and the group. The tab is visible at this point, so the
    // toggle hides it.
    ASSERT_TRUE(ui_wtoggle("sound:menu_tab"));
    EXPECT_FALSE(ui_window_of(items[1])->visible);
    EXPECT_FALSE(ui_wtoggle("nothing:menu_tab"));
    EXPECT_EQ(log_count(msg_error, "[ui] no window nothing:menu_tab"), 1);
}

TEST_F(ui_view_t_test, actions_come_in_order)
{
    c_item_t* w = ui_winsert("game", "hud", 0, "/ui/probe.esc", true);
    ASSERT_NE(w, nullptr);
    mouse(ui_ev_mouse_move, 50, 50, 0);     // onto view 1
    mouse(ui_ev_mouse_down, 50, 50);
    mouse(ui_ev_mouse_up, 50, 50);
    mouse(ui_ev_mouse_move, 550, 50, 0);    // onto view 3 in the group
    mouse(ui_ev_mouse_move, 400, 50, 0);    // onto nothing
    // The move onto view 1 gives 0 (enter) and 15 (move), the press 12, the release 13 and the
    // click 14. The next move leaves view 1 with 1 before it enters view 3; the group around view
    // 3 gets no entry. The last move only leaves, as x 400 lies between view 2 and the group.
    const std::vector<std::string> expected = {"hud:1:0",  "hud:1:15", "hud:1:12", "hud:1:13", "hud:1:14",
                                               "hud:1:1",  "hud:3:0",  "hud:3:15", "hud:3:1"};
    EXPECT_EQ(journal, expected);
}

TEST_F(ui_view_t_test, a_press_released_elsewhere_is_no_click)
{
    ASSERT_NE(ui_winsert("game", "hud", 0, "/ui/probe.esc", true), nullptr);
    mouse(ui_ev_mouse_down, 50, 50);
    // x 550 lies in view 3 while the press was on view 1; a click, code 14, needs both on the same
    // view.
    mouse(ui_ev_mouse_up, 550, 50);
    for (const std::string& line : journal) EXPECT_EQ(line.find(":14"), std::string::npos) << line;
}

TEST_F(ui_view_t_test, a_capturing_view_takes_the_mouse_until_it_lets_go)
{
    c_item_t* w = ui_winsert("game", "hud", 0, "/ui/probe.esc", true);
    ASSERT_NE(w, nullptr);
    mouse(ui_ev_mouse_down, 250, 50);       // view 2 grabs
    journal.clear();
    mouse(ui_ev_mouse_move, 50, 50, 0);     // over view 1, but captured
    // Without the capture this move would have left view 2 and entered view 1. Captured, it is a
    // plain move addressed to view 2.
    EXPECT_EQ(journal, std::vector<std::string>{"hud:2:15"});
    mouse(ui_ev_mouse_up, 50, 50);          // view 2 lets go
    auto* two = static_cast<probe_view_t*>(ui_window_of(w)->find_view(2));
    EXPECT_EQ(two->notified & ui_notify_capture_end, ui_notify_capture_end);
    EXPECT_EQ(ui_window_of(w)->capture_view, nullptr);
    journal.clear();
    mouse(ui_ev_mouse_move, 60, 50, 0);     // the hover catches up only now
    // The hover was still on view 2 after the release, so this move makes up for it: leave 2,
    // enter 1, move on 1.
    EXPECT_EQ(journal, (std::vector<std::string>{"hud:2:1", "hud:1:0", "hud:1:15"}));
}

TEST_F(ui_view_t_test, a_modal_window_takes_the_input_alone)
{
    c_item_t* menu = ui_winsert("menu", "main", 0, "/ui/probe.esc", true);
    c_item_t* box = ui_winsert("modal", "messagebox", 5, "/ui/probe.esc", false);
    ASSERT_TRUE(menu && box);
    // Both windows use the same layout, so the box's own view 1 would cover the menu's. With it
    // hidden, the menu's view is the one under the pointer, and an entry for main would show that
    // the modal window let input through.
    ui_window_of(box)->root->find_component(1, false)->show(false);
    ASSERT_TRUE(ui_wshow(box, ui_show_modal));
    mouse(ui_ev_mouse_move, 50, 50, 0);     // view 1 of the menu lies under the pointer
    mouse(ui_ev_mouse_down, 50, 50);
    for (const std::string& line : journal) EXPECT_EQ(line.rfind("main:", 0), std::string::npos) << line;
    key(ui_ev_key_up, ui_key_escape);
    EXPECT_EQ(journal.back(), "messagebox:0:8");   // from the box's root: nothing has the focus
    ASSERT_TRUE(ui_whide(box));
    journal.clear();
    mouse(ui_ev_mouse_move, 55, 50, 0);
    // An enter action as the first entry shows that the menu had no hover while the box was up.
    EXPECT_EQ(journal.front(), "main:1:0");
}

TEST_F(ui_view_t_test, keys_go_to_the_focused_view_and_tab_moves_the_focus)
{
    c_item_t* w = ui_winsert("game", "hud", 0, "/ui/probe.esc", true);
    ASSERT_NE(w, nullptr);
    ui_window_t* window = ui_window_of(w);
    EXPECT_EQ(ui_focus_window(), window);
    key(ui_ev_key_down, ui_key_tab);
    EXPECT_EQ(window->focus_view, window->find_view(1));
    key(ui_ev_key_down, ui_key_tab);
    EXPECT_EQ(window->focus_view, window->find_view(2));
    key(ui_ev_key_down, ui_key_c);
    EXPECT_EQ(static_cast<probe_view_t*>(window->find_view(2))->keys, 1);
    EXPECT_EQ(static_cast<probe_view_t*>(window->find_view(1))->keys, 0);
    // The view used the key, yet the handler is still told of it. Code 7 is a key press, 8 a
    // release.
    EXPECT_EQ(journal.back(), "hud:2:7");
    // Two presses lead from view 2 to view 3 and round to view 1, so group 10 is no stop of its
    // own.
    key(ui_ev_key_down, ui_key_tab);
    key(ui_ev_key_down, ui_key_tab);        // past view 3, back to the first
    EXPECT_EQ(window->focus_view, window->find_view(1));
}

// An overlay shown over the HUD (a weapon's sights) takes the focus but answers no key: Escape
// must still reach the HUD below it. A key the focused window uses, by a view or its handler,
// stays there.
TEST_F(ui_view_t_test, a_key_the_focused_window_leaves_unused_goes_down_to_the_windows_below)
{
    c_item_t* hud = ui_winsert("game", "hud", 4, "/ui/probe.esc", true);
    c_item_t* scope = ui_winsert("weapon", "scope", 20, "/ui/probe.esc", true);
    c_item_t* menu = ui_winsert("menu", "main", 0, "/ui/probe.esc", true);   // shown last, lowest
    ASSERT_TRUE(hud && scope && menu);
    // The menu was inserted last and took the focus; showing the scope again, though it is already
    // visible, brings the focus back to it.
    ASSERT_TRUE(ui_wshow(scope, 0));
    EXPECT_EQ(ui_focus_window(), ui_window_of(scope));
    key(ui_ev_key_up, ui_key_escape);
    // The key goes down by layer, 20, 4, 0, not by the order of showing. No window has a focused
    // view, so each entry names the root.
    EXPECT_EQ(journal, (std::vector<std::string>{"scope:0:8", "hud:0:8", "main:0:8"}));

    journal.clear();
    handler_of(hud)->answer = true;
    key(ui_ev_key_up, ui_key_escape);
    EXPECT_EQ(journal, (std::vector<std::string>{"scope:0:8", "hud:0:8"}));

    journal.clear();
    ui_window_of(scope)->focus(ui_window_of(scope)->find_view(1));
    // The scope's handler still answers false; it is the view that uses the press and keeps it
    // from the HUD. A release would not do, as probe_view_t uses only presses.
    key(ui_ev_key_down, ui_key_c);
    EXPECT_EQ(journal, std::vector<std::string>{"scope:1:7"});
}

// The bits are compared as a whole, so an extra bit fails as well. Enter and the first mouse
// button share the activate bits, while the drag button and a plain letter map to none.
TEST(ui_ctrl_t, the_control_callback_classifies_events)
{
    struct row_t { const char* name; u32 type; u16 key; u8 buttons; u32 bits; };
    const row_t rows[] = {
        {"enter_down", ui_ev_key_down, ui_key_enter, 0, ui_ctrl_activate_down},
        {"enter_up", ui_ev_key_up, ui_key_enter, 0, ui_ctrl_activate_up},
        {"space_up", ui_ev_key_up, ui_key_space, 0, ui_ctrl_activate_up},
        {"first_button_down", ui_ev_mouse_down, 0, ui_mouse_first, ui_ctrl_activate_down},
        {"drag_button_down", ui_ev_mouse_down, 0, ui_mouse_drag, 0},
        {"left", ui_ev_key_down, ui_key_left, 0, ui_ctrl_left},
        {"down", ui_ev_key_down, ui_key_down, 0, ui_ctrl_down},
        {"escape", ui_ev_key_down, ui_key_escape, 0, ui_ctrl_cancel},
        {"letter", ui_ev_key_down, ui_key_c, 0, 0},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ui_event_t e;
        e.type = r.type;
        e.key = r.key;
        e.buttons = r.buttons;
        EXPECT_EQ(ui_get_ctrlcallback()(&e), r.bits);
    }
}

TEST_F(ui_view_t_test, the_clipboard_keeps_one_text)
{
    ui_clipboard_set("copied");
    char out[4];
    // The answer is the full length, 6, not what fitted: out has room for three characters and the
    // closing zero.
    EXPECT_EQ(ui_clipboard_get(out, sizeof out), 6u);
    EXPECT_STREQ(out, "cop");
}

}  // namespace

namespace {

TEST_F(ui_view_t_test, the_ui_command_toggles_shows_and_hides_a_window)
{
    c_item_t* console = ui_winsert("system_02", "console", 9, "/ui/probe.esc", false);
    ASSERT_NE(console, nullptr);
    exec("ui t console:system_02");
    EXPECT_TRUE(ui_window_of(console)->visible);
    exec("ui t console:system_02");
    EXPECT_FALSE(ui_window_of(console)->visible);
    exec("ui s console:system_02");
    EXPECT_TRUE(ui_window_of(console)->visible);
    exec("ui h console:system_02");
    EXPECT_FALSE(ui_window_of(console)->visible);
    exec("ui t minicon:system_03");
    EXPECT_EQ(log_count(msg_error, "[ui] no window minicon:system_03"), 1);
    // A letter other than t, s or h brings the usage line as a warning, while an unknown window is
    // an error.
    exec("ui x console:system_02");
    EXPECT_EQ(log_count(msg_warning, "[console] usage: ui <t|s|h> <window>:<group>"), 1);
}

}  // namespace

namespace {

TEST_F(ui_view_t_test, windows_draw_by_layer_with_3d_windows_first_and_the_splash_last)
{
    c_item_t* top = ui_winsert("game", "top", 5, "/ui/probe.esc", true);
    c_item_t* world = ui_winsert("game", "world", ui_layer_3d, "/ui/probe.esc", true);
    c_item_t* splash = ui_winsert("splash", "load", 0, "/ui/probe.esc", true);
    c_item_t* hidden = ui_winsert("game", "hidden", 9, "/ui/probe.esc", false);
    ASSERT_TRUE(top && world && splash && hidden);
    // By layer alone, load (0) would draw below top (5). Being the splash puts it last whatever
    // its layer, and the window on layer 9 must not draw at all, as it is hidden.
    ui_set_splash(splash);
    draw_order.clear();
    ui_draw_list_t list;
    ASSERT_TRUE(list.reserve(16));
    ui_windows_draw(&list);
    EXPECT_EQ(draw_order, (std::vector<std::string>{"world", "top", "load"}));
    // A 3D window is never hit by the pointer: the move reaches the topmost 2D window.
    journal.clear();
    // With top out of the way the splash is the highest 2D window, so it, and not world, must get
    // the enter action.
    ASSERT_TRUE(ui_whide(top));
    mouse(ui_ev_mouse_move, 50, 50, 0);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "load:1:0");
}

}  // namespace

namespace {

TEST_F(ui_view_t_test, layouts_and_spawns_take_only_views)
{
    struct row_t { const char* name; const char* layout; const char* message; };
    const row_t rows[] = {
        {"a_handler_among_the_views", "entity \"ui.handler.probe\" { }\nentity \"ui.handler.probe\" { }\n",
         "[ui] window layout /ui/bad.esc: ui.handler.probe is no view"},
        {"children_under_a_plain_view",
         "entity \"ui.handler.probe\" { }\nentity \"ui.comp.probe\" {\n entity \"ui.comp.probe\" { } }\n",
         "[ui] window layout /ui/bad.esc:2: ui.comp.probe holds no views"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        // Both rows write the same path, so the second can pass only if the refused first layout
        // is not reused.
        write_file("/ui/bad.esc", r.layout);
        EXPECT_EQ(ui_winsert("game", "bad", 0, "/ui/bad.esc", true), nullptr);
        EXPECT_EQ(log_count(msg_error, r.message), 1);
        EXPECT_EQ(ui_window_count(), 0);
        // A refusal has to undo whatever was created before the bad entity was reached.
        EXPECT_EQ(entity_live_count(), 0);
    }
    c_item_t* view = ui_spawn_ci("ui.comp.probe");
    ASSERT_NE(view, nullptr);
    EXPECT_NE(ui_view_of(view), nullptr);
    EXPECT_TRUE(ui_init_ci(view));
    // The spawned view belongs to no window. Its one reference is dropped here, which brings the
    // live count back to 0.
    tw_ci_dec_refs(view);
    EXPECT_EQ(ui_spawn_ci("ui.comp.none"), nullptr);
    EXPECT_EQ(entity_live_count(), 0);
}

}  // namespace
