// The window system driven from outside, as the screens are: the host's keys, mouse buttons and
// joystick buttons go through the game client's UI frame into a panel of components, and the
// panel's handler records what reaches it.
#include "tests/module/entry/client_fixture.h"

#include <string>
#include <vector>

#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/input.h"
#include "testkit/ui_fixture.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

struct act_t {
    u32 view;
    i32 code;
    // Stays 0 for actions outside these groups and for actions that come without a param. The
    // joystick mask has one bit per button: the third button, index 2, gives 0x4.
    u32 bits;   // mouse: the button bits; keys: the key code; joystick: the button mask
};
std::vector<act_t> acts;        // actions the recorder got, pointer moves left out
bool pointer_follows_press;     // the recorder hides the pointer while a button is held on view 50
// Four results in a fixed order: view 21, then the first list item button, both searched with
// false; then the same two ids searched with true.
std::vector<bool> found;        // what the recorder's searches found when button 7 was activated

// Hands every action to basehdl_t first, then logs it, and returns false on both paths. The log is
// therefore a side record, and the tests read it through the file-wide acts vector.
class recorder_hdl_t : public basehdl_t {
public:
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override
    {
        (void)basehdl_t::handle(view, code, param);
        // Moves are dropped so that acts.back() names the last press, key or component action,
        // even when the pointer travelled in between. Actions without a view are dropped as well,
        // because the entry needs view->id.
        if (!view || code == ui_act_mouse_move) return false;
        u32 bits = 0;
        // The code decides which part of param is read: mouse, key or joy. At most one of these
        // three conditions holds for an action, so bits is set once or stays 0.
        if (param && (code == ui_act_mouse_down || code == ui_act_mouse_up)) bits = param->mouse.buttons;
        if (param && (code == ui_act_key_down || code == ui_act_key_up)) bits = param->key.key;
        if (param && code == ui_act_joy_button) bits = param->joy.buttons;
        acts.push_back({view->id, code, bits});
        // Index -1 hides the pointer and index 0 brings the first one back. The tests see the
        // change in ui_pindex() and in the drawn text of view 300.
        if (pointer_follows_press && view->id == 50 && code == ui_act_mouse_down) (void)ui_pshow(-1);
        if (pointer_follows_press && view->id == 50 && code == ui_act_mouse_up) (void)ui_pshow(0);
        // The search runs inside the handler, as a screen would do it, and overwrites the result
        // of an earlier activation.
        if (view->id == 7 && code == ui_act_activate && window && window->root) {
            found = {window->root->find_component(21, false) != nullptr,
                     window->root->find_component(ui_list_button_base, false) != nullptr,
                     window->root->find_component(21, true) != nullptr,
                     window->root->find_component(ui_list_button_base, true) != nullptr};
        }
        return false;
    }
};
// The name must match the entity line at the top of panel_layout, since that is how the panel gets
// this handler.
constexpr entity_reg_t recorder_reg = tk_entity_reg<recorder_hdl_t>("test.ui.recorder");

// The panel, drawn to scale (y upward):
//
//   600 +--dropdown 20--+  +--list 40--+
//   568 +--(list 21)----+  |  4 rows   |         (900, 700): nothing
//       |  4 rows of 32 |  +-----------+ 472
//   440 +---------------+  +--input line 30------+ 420..400
//       |               |  +--slider 60+ 332..300
//   300 +--drag 50------+           +-button 7-+ 200..150
//   100 +---------------+           600      700
//      100             300 400      600     800
const char* const panel_layout =
    "entity \"test.ui.recorder\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"7\" \"area\" : \"600 700 200 150\" \"value\" : \"Go\" } }\n"
    "entity \"ui.comp.drag\" { evalues { \"id\" : \"50\" \"area\" : \"100 300 300 100\" } }\n"
    "entity \"ui.comp.common.dropdown\" { evalues { \"id\" : \"20\" \"area\" : \"100 300 600 568\" }\n"
    "  entity \"ui.comp.common.list\" { evalues { \"id\" : \"21\" \"area\" : \"100 300 568 440\" \"item_height\" : \"32\" } } }\n"
    "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"60\" \"area\" : \"400 600 332 300\" \"tick\" : \"10\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"40\" \"area\" : \"400 600 600 472\" \"item_height\" : \"32\" } }\n"
    "entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"30\" \"area\" : \"400 800 420 400\" } }\n";

// The pointer as the shipped data writes it: a window entity holding its views.
const char* const pointer_layout =
    "entity \"ui.window\" { name \"pointer_main\"\n"
    "  entity \"ui.comp.text\" { evalues { \"id\" : \"300\" \"area\" : \"0 10 10 0\" \"text\" : \"c\" } } }\n";

// Trigger codes of the host.
constexpr i32 key_escape = 1;
constexpr i32 key_enter = 28;
constexpr i32 key_lctrl = 29;
constexpr i32 key_space = 57;
constexpr i32 key_end = 207;
constexpr i32 key_left = 203;
constexpr i32 mouse_left = 262;
constexpr i32 mouse_right = 263;
// The code of a joystick button is joy_first plus its index.
constexpr i32 joy_first = 280;

// The scan code of a lower-case letter or the space.
i32 code_of(char c)
{
    // Indexed by the distance from 'a'. For 'c' that is 2, which gives 46.
    static const i32 letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    // Accepts only 'a' to 'z' and the space. Any other character would index outside the table, so
    // the texts given to type() must keep to these.
    return c == ' ' ? key_space : letters[c - 'a'];
}

// Adds the recorder, the two layout files and input helpers to the client fixture. The helpers
// feed the host's input and then run a frame, so a test can check the result right after the call.
class game_client_ui_input_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        // The recorder's state is file-wide and outlives a test, so it is reset here; otherwise
        // one test could pass on actions left by another.
        acts.clear();
        found.clear();
        pointer_follows_press = false;
        // Registered before a test boots the client or opens the panel, because the panel's layout
        // refers to the handler by name.
        ASSERT_TRUE(entity_register(&recorder_reg));
        write_file("/ui/test/panel.esc", panel_layout);
        write_file("/ui/pointers/main.esc", pointer_layout);
    }
    void TearDown() override
    {
        // The base fixture goes down first, so the recorder's registration is still in place while
        // it does, and is taken out only afterwards.
        game_client_test_t::TearDown();
        (void)entity_unregister(&recorder_reg);
    }

    // Boots the client and opens the panel as the window that gets the keys.
    ui_window_t* open_panel()
    {
        boot();
        run_frames(2);
        ui_window_t* w = ui_window_of(ui_winsert("test", "panel", 1, "/ui/test/panel.esc", true));
        run_frames(1);
        return w;
    }
    // Appends the texts in the order given: position 99 lies past the end of the short lists used
    // here. The mask names the item fields that are filled in, here the two text fields.
    static void fill(ui_list_t* list, std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            ui_list_item_t item;
            item.pml = text;
            item.text = text;
            item.mask = ui_item_pml | ui_item_text;
            (void)list->insert_item(&item, 99);
        }
    }
    // One change of a button or key, followed by a frame: 1 is down, 0 is up. A code pressed with
    // 1 stays held through later calls until it is pressed with 0, which is how drags and Control
    // combinations are built.
    void press(i32 code, f32 value)
    {
        ASSERT_TRUE(host_input_press(code, value));
        run_frames(1);
    }
    // Down and up are both queued before the single frame, so a whole keystroke takes one frame.
    // Use press() when the key has to stay held. A failed assertion ends only this helper, not the
    // calling test.
    void tap(i32 code)
    {
        ASSERT_TRUE(host_input_press(code, 1.0f));
        ASSERT_TRUE(host_input_press(code, 0.0f));
        run_frames(1);
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) tap(code_of(*c));
    }
    void point(f32 x, f32 y)
    {
        ASSERT_TRUE(host_input_move_pointer(x, y));
        run_frames(1);
    }
    // Takes three frames: move, down, up. The pointer has to arrive first, since the press goes to
    // whatever lies under it.
    void click_at(f32 x, f32 y, i32 button = mouse_left)
    {
        point(x, y);
        press(button, 1.0f);
        press(button, 0.0f);
    }
    // Looks through everything logged since the last acts.clear(), regardless of order or count. A
    // test that checks one step has to clear the log before that step.
    static bool got(u32 view, i32 code)
    {
        for (const act_t& a : acts)
            if (a.view == view && a.code == code) return true;
        return false;
    }
    // Gives the text drawn for this view id in the recorded frame, and an empty string when the
    // view drew none. Components that share an id are read together.
    static std::string recorded_text(u32 view_id)
    {
        char text[256];
        (void)host_gfx_ui_text(view_id, text, sizeof text);
        return text;
    }
};

const char* const console_layout =
    "entity \"ui.handler.system.console\" { }\n"
    "entity \"ui.comp.historyline\" { evalues { \"id\" : \"1\" \"area\" : \"0 1024 420 400\" } }\n"
    "entity \"ui.comp.logview\" { evalues { \"id\" : \"2\" \"area\" : \"0 1024 768 420\" } }\n";

TEST_F(game_client_ui_input_t, space_types_into_the_console_line_and_enter_runs_the_whole_line)
{
    write_file("/ui/system/console.esc", console_layout);
    write_file("/ui/system/minicon.esc", "entity \"test.ui.recorder\" { }\n");
    boot();
    run_frames(2);
    // The shown console gives its history line the keys, so the test can type without clicking
    // first.
    exec("set g_console 1");
    run_frames(1);
    type("echo hi");
    tap(key_enter);
    run_frames(1);
    // Losing the space would leave "echohi", which is not a command and would log this warning.
    // The single "hi" message below shows that the command got its argument.
    EXPECT_EQ(log_count_containing(msg_warning, "unknown command"), 0);
    EXPECT_EQ(log_count(msg_message, "hi"), 1);
}

TEST_F(game_client_ui_input_t, escape_reaches_the_menu_again_after_a_message_box_showed_the_pointer)
{
    write_file("/ui/msgbox.esc",
               "entity \"ui.handler.generic.messagebox\" { }\n"
               "entity \"ui.comp.common.button\" { evalues { \"id\" : \"3\" \"area\" : \"500 600 200 150\" } }\n");
    ui_window_t* panel = open_panel();
    ASSERT_NE(panel, nullptr);
    game_messagebox(nullptr, "Saved.", 2, 1, 0);
    run_frames(1);
    EXPECT_EQ(ui_pindex(), 0);
    // Hits button 3, the only button in this layout, which spans 500..600 by 150..200. The click
    // closes the box, and the keys must then return to the panel.
    click_at(550, 175);
    ASSERT_EQ(ui_wget("modal", "messagebox"), nullptr);
    EXPECT_EQ(ui_focus_window(), panel);
    acts.clear();
    tap(key_escape);
    ASSERT_FALSE(acts.empty());
    // A tap logs the key going down and then up, so the release is the last entry.
    EXPECT_EQ(acts.back().code, ui_act_key_up);
    EXPECT_EQ(acts.back().bits, static_cast<u32>(key_escape));
}

TEST_F(game_client_ui_input_t, a_screen_hides_the_pointer_with_minus_one_while_a_button_is_held)
{
    ASSERT_NE(open_panel(), nullptr);
    pointer_follows_press = true;
    EXPECT_EQ(recorded_text(300), "c");
    // Inside drag view 50, the one view for which the recorder switches the pointer.
    point(200, 200);
    press(mouse_left, 1.0f);
    EXPECT_EQ(ui_pindex(), -1);
    EXPECT_FALSE(ui_window_of(ui_pget(0))->visible);
    EXPECT_EQ(recorded_text(300), "");
    press(mouse_left, 0.0f);
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_EQ(recorded_text(300), "c");
}

TEST_F(game_client_ui_input_t, the_left_button_presses_and_only_the_right_one_drags)
{
    ASSERT_NE(open_panel(), nullptr);
    point(200, 200);
    press(mouse_left, 1.0f);
    point(250, 250);
    press(mouse_left, 0.0f);
    // The left button moved from (200, 200) to (250, 250) while held, yet only plain press and
    // release actions may show up.
    EXPECT_FALSE(got(50, ui_act_drag_start));
    ASSERT_TRUE(got(50, ui_act_mouse_down));
    for (const act_t& a : acts)
        if (a.code == ui_act_mouse_down || a.code == ui_act_mouse_up) {
            EXPECT_EQ(a.bits, ui_mouse_first);
        }
    acts.clear();
    point(200, 200);
    press(mouse_right, 1.0f);
    point(500, 500);   // outside: the drag view holds the capture
    press(mouse_right, 0.0f);
    EXPECT_TRUE(got(50, ui_act_drag_start));
    EXPECT_TRUE(got(50, ui_act_drag_end));
    for (const act_t& a : acts)
        if (a.code == ui_act_mouse_down) {
            EXPECT_EQ(a.bits, ui_mouse_second);
        }
}

TEST_F(game_client_ui_input_t, a_drag_view_turned_inactive_while_dragging_lets_the_pointer_go)
{
    ui_window_t* w = open_panel();
    ASSERT_NE(w, nullptr);
    point(200, 200);
    press(mouse_right, 1.0f);
    ASSERT_EQ(w->capture_view, w->find_view(50));
    // Switched off in the middle of the drag, while it still holds the capture. The release must
    // clear the capture and end the drag, but send view 50 no mouse-up.
    w->find_view(50)->activate(false);
    point(650, 175);
    press(mouse_right, 0.0f);
    EXPECT_EQ(w->capture_view, nullptr);
    EXPECT_TRUE(got(50, ui_act_drag_end));
    EXPECT_FALSE(got(50, ui_act_mouse_up));
    // A leftover capture would keep this click from button 7, so its activation shows that the
    // pointer is free.
    click_at(650, 175);
    EXPECT_TRUE(got(7, ui_act_activate));
}

TEST_F(game_client_ui_input_t, escape_or_a_click_outside_closes_the_dropdown_and_frees_the_pointer)
{
    ui_window_t* w = open_panel();
    ASSERT_NE(w, nullptr);
    auto* dropdown = static_cast<ui_dropdown_t*>(w->find_view(20));
    fill(dropdown->get_list(), {"red", "green", "blue"});
    run_frames(1);
    struct row_t { const char* name; bool escape; };
    // Both rows use the same panel and drop-down, so the second pass also shows that it opens
    // again after being closed by Escape.
    for (const row_t row : {row_t{"escape", true}, row_t{"click_outside", false}}) {
        SCOPED_TRACE(row.name);
        acts.clear();
        click_at(200, 584);
        ASSERT_TRUE(dropdown->open);
        if (row.escape) tap(key_escape);
        else click_at(900, 700);
        EXPECT_FALSE(dropdown->open);
        EXPECT_FALSE(dropdown->get_list()->is_visible());
        EXPECT_EQ(w->capture_view, nullptr);
        click_at(650, 175);
        EXPECT_TRUE(got(7, ui_act_activate));
        // Closing in either way must not count as choosing an item.
        EXPECT_FALSE(got(21, ui_act_item_selected));
    }
}

TEST_F(game_client_ui_input_t, control_left_from_inside_a_word_stops_on_the_blank_before_it)
{
    ui_window_t* w = open_panel();
    ASSERT_NE(w, nullptr);
    auto* line = static_cast<ui_inputline_t*>(w->find_view(30));
    line->set_text("abc def", false);
    w->focus(line);
    tap(key_end);
    tap(key_left);
    tap(key_left);
    // End puts the cursor at 7, the length of "abc def", and two steps left put it at 5, between
    // 'd' and 'e'.
    ASSERT_EQ(line->cursor_pos, 5u);
    press(key_lctrl, 1.0f);
    tap(key_left);
    press(key_lctrl, 0.0f);
    // Position 3 is just before the blank, not at the start of "def", which is 4. The typed 'x'
    // therefore lands directly after "abc".
    EXPECT_EQ(line->cursor_pos, 3u);
    type("x");
    EXPECT_STREQ(line->get_text(), "abcx def");
}

TEST_F(game_client_ui_input_t, an_inactive_list_item_sends_nothing_when_clicked)
{
    ui_window_t* w = open_panel();
    ASSERT_NE(w, nullptr);
    auto* list = static_cast<ui_list_t*>(w->find_view(40));
    fill(list, {"one", "two", "three"});
    ui_list_item_t inactive;
    inactive.active = false;
    // The mask limits the change to the active flag, so the empty texts of this fresh item are not
    // applied to "two".
    inactive.mask = ui_item_active;
    ASSERT_TRUE(list->set_item(1, &inactive));
    run_frames(1);
    acts.clear();
    click_at(500, 552);   // row 1: 568..536
    // Hovering may still be reported, but no press, click or selection.
    for (const act_t& a : acts) EXPECT_TRUE(a.code == ui_act_enter || a.code == ui_act_leave || a.code == ui_act_item_enter) << a.code;
    EXPECT_EQ(list->selection, -1);
    click_at(500, 584);   // row 0 is active
    EXPECT_TRUE(got(40, ui_act_mouse_down));
    EXPECT_TRUE(got(40, ui_act_item_click));
    EXPECT_TRUE(got(40, ui_act_item_selected));
}

TEST_F(game_client_ui_input_t, a_full_search_finds_the_parts_a_component_keeps_to_itself)
{
    ui_window_t* w = open_panel();
    ASSERT_NE(w, nullptr);
    fill(static_cast<ui_dropdown_t*>(w->find_view(20))->get_list(), {"red"});
    run_frames(1);
    click_at(650, 175);
    // Not public: the drop-down's list and its first item button; public: neither.
    EXPECT_EQ(found, (std::vector<bool>{true, true, false, false}));
}

TEST_F(game_client_ui_input_t, views_inside_a_window_entity_are_the_windows_views)
{
    boot();
    run_frames(1);
    const ui_window_t* pointer = ui_window_of(ui_pget(0));
    ASSERT_NE(pointer, nullptr);
    // The pointer layout names no handler entity, only the window and its text view.
    EXPECT_EQ(pointer->get_handler(), nullptr);
    ASSERT_NE(pointer->find_view(300), nullptr);
    // The view hangs directly under the window's root, and the root takes the name given in the
    // window entity.
    EXPECT_EQ(pointer->find_view(300)->group, pointer->root);
    EXPECT_STREQ(pointer->root->name, "pointer_main");
    EXPECT_EQ(recorded_text(300), "c");
}

TEST_F(game_client_ui_input_t, a_click_gives_the_input_line_the_keys)
{
    ui_window_t* w = open_panel();
    ASSERT_NE(w, nullptr);
    click_at(450, 410);
    EXPECT_EQ(w->focus_view, w->find_view(30));
    point(900, 700);   // the pointer leaves the line: the keys still go to it
    type("ab c");
    EXPECT_STREQ(static_cast<ui_inputline_t*>(w->find_view(30))->get_text(), "ab c");
}

TEST_F(game_client_ui_input_t, a_joystick_button_reaches_the_handler_as_action_10)
{
    ASSERT_NE(open_panel(), nullptr);
    tap(joy_first + 2);
    ASSERT_FALSE(acts.empty());
    EXPECT_EQ(acts.back().code, ui_act_joy_button);
    // Button index 2 becomes 1 << 2, which is 4.
    EXPECT_EQ(acts.back().bits, 0x4u);
}

// One screen driven by the pointer and the keys alone, as a player drives it.
TEST_F(game_client_ui_input_t, a_screen_of_list_slider_dropdown_and_input_line_answers_pointer_and_keys)
{
    ui_window_t* w = open_panel();
    ASSERT_NE(w, nullptr);
    auto* list = static_cast<ui_list_t*>(w->find_view(40));
    auto* dropdown = static_cast<ui_dropdown_t*>(w->find_view(20));
    auto* slider = static_cast<ui_slider_t*>(w->find_view(60));
    auto* line = static_cast<ui_inputline_t*>(w->find_view(30));
    fill(list, {"oak", "ash", "elm", "yew", "fir"});
    fill(dropdown->get_list(), {"red", "green", "blue"});
    pointer_follows_press = true;
    run_frames(1);
    // Item buttons are numbered from 100000 by row, so the fifth item would be 100004. The list is
    // 600 - 472 = 128 high, room for four rows of 32.
    EXPECT_EQ(recorded_text(100000), "oak");
    EXPECT_EQ(recorded_text(100004), "");   // four rows: the fifth item waits below

    // A list item chosen by a click.
    click_at(500, 520);   // row 2: 536..504
    EXPECT_TRUE(got(40, ui_act_item_selected));
    EXPECT_TRUE(got(40, ui_act_item_click));
    EXPECT_EQ(list->selection, 2);

    // The drop-down opens, takes its choice from its list and shows it on its button.
    acts.clear();
    click_at(200, 584);
    ASSERT_TRUE(dropdown->open);
    // Both lists number their item buttons alike, so while the drop-down is open this id yields
    // the text of two views. That is why the check searches the string instead of comparing it.
    EXPECT_NE(recorded_text(100001).find("green"), std::string::npos);   // beside list 40's "ash"
    click_at(200, 520);   // row 1 of the open list: 536..504
    EXPECT_FALSE(dropdown->open);
    EXPECT_TRUE(got(21, ui_act_item_selected));
    // The button shows the choice only once another frame has been drawn.
    run_frames(1);
    EXPECT_NE(recorded_text(20).find("green"), std::string::npos) << recorded_text(20);
    EXPECT_EQ(recorded_text(100001), "ash");   // the drop-down's list is closed again

    // The slider's knob dragged past the end of its track.
    acts.clear();
    // Grabs the knob at the left end of the track, which runs from 400 to 600. The pointer then
    // goes to 900, and the value must stop at 100.
    point(416, 316);
    press(mouse_left, 1.0f);
    point(700, 316);
    point(900, 316);
    press(mouse_left, 0.0f);
    EXPECT_EQ(slider->get_value(), 100);
    EXPECT_TRUE(got(60, ui_act_drag_start));
    EXPECT_TRUE(got(60, ui_act_activate));
    EXPECT_TRUE(got(60, ui_act_drag_end));

    // Typing with spaces into the line the click gave the keys to, then Enter.
    acts.clear();
    click_at(450, 410);
    EXPECT_EQ(w->focus_view, line);
    point(900, 700);
    type("red fox");
    EXPECT_STREQ(line->get_text(), "red fox");
    // Checks only the beginning, as the drawn line may hold more than the typed text.
    EXPECT_EQ(recorded_text(30).rfind("red fox", 0), 0u);
    tap(key_enter);
    EXPECT_TRUE(got(30, ui_act_activate));

    // Escape closes an open drop-down first and reaches the screen as a key.
    click_at(200, 584);
    ASSERT_TRUE(dropdown->open);
    // Cleared after the drop-down opened, so the entries checked below come from Escape alone.
    acts.clear();
    tap(key_escape);
    EXPECT_FALSE(dropdown->open);
    ASSERT_FALSE(acts.empty());
    EXPECT_EQ(acts.back().code, ui_act_key_up);
    EXPECT_EQ(acts.back().bits, static_cast<u32>(key_escape));

    // The pointer hides while a button is held on the drag view and shows again at the release.
    EXPECT_EQ(recorded_text(300), "c");
    point(200, 200);
    press(mouse_left, 1.0f);
    EXPECT_EQ(recorded_text(300), "");
    press(mouse_left, 0.0f);
    EXPECT_EQ(recorded_text(300), "c");
}

}  // namespace
