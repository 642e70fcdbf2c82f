// The toolkit's components in small windows: list, buttons, hint line, slider, drop-down,
// input line, templates and the handler base's sound lists.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/ui_template_set.h"
#include "tolv/def_pool.h"

namespace {

// One recorded action: the id of the view that sent it, its code, and the item index the action
// carried. Actions without item data store -1 as the index, so a test can compare whole sequences
// without asking which kind each entry is.
struct act_t { u32 view; i32 code; i32 index; };
// This vector outlives a single test, so the fixture's SetUp empties it. Tests that care only
// about a later step clear it again just before that step, since opening, selecting and hovering
// may already have left entries.
std::vector<act_t> acts;   // every action the probe handler got (enter, leave and moves left out)

// Stands in for a window's real handler. It passes each action to basehdl_t first, so hint line,
// sounds and lists behave as in a real window, and then records what came. The tests reach it
// through get_handler() and a cast, which holds only for windows opened with "ui.handler.probe".
class probe_hdl_t : public basehdl_t {
public:
    bool refuse = false;              // veto every proposed text
    std::vector<std::string> texts;   // the input line's texts as it reported them changed
    // The base handler's answer is dropped on purpose: whatever it says, this method goes on to
    // record, and returns true only when it vetoes a text. A text change is kept in texts and not
    // in acts, so typing does not disturb the action sequences the tests compare.
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override
    {
        (void)basehdl_t::handle(view, code, param);
        // The text is copied into a string here because the parameter only lends a pointer; the
        // tests read the collected texts long after this call has returned.
        if (code == ui_act_text_changed && param && param->text.text) texts.emplace_back(param->text.text);
        // Codes 20 to 24 are the ones that carry an item. The tests below see 22 for a selected
        // item, 23 for a deselected one and 24 for a click. A call without a parameter is recorded
        // with index -1.
        if (code >= 20 && code <= 24) acts.push_back({view->id, code, param ? param->item.index : -1});
        else if (code == ui_act_activate || code == ui_act_validate || code == ui_act_drag_start || code == ui_act_drag_end)
            acts.push_back({view->id, code, -1});
        // The veto has two parts: accept is set to false for the sender to read back, and the
        // return value true says the action was dealt with. The validate action is already in acts
        // by then, so a refused text still leaves a trace there.
        if (code == ui_act_validate && refuse) {
            param->text.accept = false;
            return true;
        }
        // Reached for all actions but a vetoed one, including those the base handler has acted on.
        return false;
    }
};

// Shortens the registration tables below. Being constexpr, it lets entries be built as constants,
// before any fixture runs.
template <class T> constexpr entity_reg_t reg(const char* name)
{
    return tk_entity_reg<T>(name);
}
// The component types the layouts in this file may name. Both registering and unregistering go by
// the address of an entry, so the table has to be static and each loop has to walk it by
// reference; a copied entry would have another address.
const entity_reg_t regs[] = {
    reg<probe_hdl_t>("ui.handler.probe"),      reg<ui_common_list_t>("ui.comp.common.list"),
    reg<ui_common_text_t>("ui.comp.common.text"), reg<ui_common_button_t>("ui.comp.common.button"),
    reg<ui_group_e>("ui.comp.group"),          reg<ui_common_slider_t>("ui.comp.common.slider"),
    reg<ui_common_dropdown_t>("ui.comp.common.dropdown"), reg<ui_common_inputline_t>("ui.comp.common.inputline"),
};

// Base of the fixtures in this file. Besides setting up the types, it makes each test a leak test:
// when the test ends, no entity may be alive and no template set may still hold its definitions.
// Derived fixtures add their own types around it and must call both SetUp and TearDown of this
// class.
class toolkit_test : public ui_fixture_t {
protected:
    // The order matters: the base fixture comes first, then the host is bound, and only then are
    // types registered. An ASSERT that fails in the loop ends SetUp, and the test body is not run.
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        acts.clear();
        for (const entity_reg_t& r : regs) ASSERT_TRUE(entity_register(&r));
    }
    // Windows go first, because their views are instances of the registered types and users of the
    // template sets. Only after that can the counts be expected to be zero, and only after that
    // may the types be unregistered.
    void TearDown() override
    {
        ui_wremove_all();
        EXPECT_EQ(entity_live_count(), 0);
        // Six component kinds have a template set that is loaded on demand and counted by its
        // users. After the windows are gone each set must have no user left and its pool must be
        // freed. The path is printed so that a failure names the set.
        for (ui_template_set_t* set : {&ui_templates_button(), &ui_templates_text(), &ui_templates_slider(),
                                       &ui_templates_list(), &ui_templates_dropdown(), &ui_templates_inputline()}) {
            EXPECT_EQ(set->live, 0) << set->path;
            EXPECT_EQ(set->pool, nullptr) << set->path;
        }
        for (const entity_reg_t& r : regs) entity_unregister(&r);
        ui_fixture_t::TearDown();
    }
    // Opens a window of the probe handler and the given views.
    ui_window_t* open(const std::string& views) { return open_window("entity \"ui.handler.probe\" { }\n" + views); }
};

// A list of ten items, four rows of 32 in 128 units:   top 128 | 0 | 1 | 2 | 3 | bottom 0
const char* const list_layout =
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"5\" \"area\" : \"0 200 128 0\" \"item_height\" : \"32\" } }\n";

// Fills view 5 with "item0" to "item(n-1)", the display mark-up and the plain text being the same,
// and lays the rows out. The caller must have opened a layout with a list under id 5. With n = 0
// it only runs the processing pass and hands back the empty list.
ui_list_t* filled_list(ui_window_t* w, int n)
{
    ui_list_t* list = static_cast<ui_list_t*>(w->find_view(5));
    for (int i = 0; i < n; ++i) {
        // This string dies at the end of each round while the item only points into it. The list
        // therefore has to take its own copy during insert_item, and the later checks of item
        // texts depend on that.
        const std::string text = "item" + std::to_string(i);
        ui_list_item_t item;
        item.pml = text.c_str();
        item.text = text.c_str();
        item.mask = ui_item_pml | ui_item_text;
        // Index 99 lies beyond the end of these short lists, which makes the insert an append: the
        // returned index is the number of items already there, i.
        EXPECT_EQ(list->insert_item(&item, 99), i);
    }
    // Inserting alone does not settle which rows are shown; one processing pass brings the row
    // buttons in line with the items, so callers can look at them at once.
    ui_windows_process();
    return list;
}

// Tells which items are visible, top row first. A row button's id is ui_list_button_base plus the
// index of the item it shows, so subtracting the base gives the item; buttons that are hidden
// because no item falls on them are left out.
std::vector<u32> shown_items(const ui_list_t* list)
{
    std::vector<u32> out;
    for (u32 n = 0; n < list->button_count; ++n)
        if (list->button_at(n)->shown) out.push_back(list->button_at(n)->id - ui_list_button_base);
    return out;
}

// The list has 128 / 32 = 4 rows, so with ten items the top row can show item 6 at the furthest.
// Scrolling to 9 therefore gives 6 to 9, while scrolling to 2 puts item 2 on top. The rows are
// checked without another frame, so scroll_to has to update the buttons itself.
TEST_F(toolkit_test, a_list_scrolls_its_window_of_items)
{
    ui_window_t* w = open(list_layout);
    ASSERT_NE(w, nullptr);
    ui_list_t* list = filled_list(w, 10);
    EXPECT_EQ(list->rows, 4u);
    EXPECT_EQ(shown_items(list), (std::vector<u32>{0, 1, 2, 3}));
    ASSERT_TRUE(list->scroll_to(9));
    EXPECT_EQ(shown_items(list), (std::vector<u32>{6, 7, 8, 9}));
    ASSERT_TRUE(list->scroll_to(2));
    EXPECT_EQ(shown_items(list), (std::vector<u32>{2, 3, 4, 5}));
    // Ten items have indexes 0 to 9; 10 is the first invalid one and must be refused.
    EXPECT_FALSE(list->scroll_to(10));
}

// Three items fit in four rows, so there is nothing to scroll. Asking for item 2 is still a valid
// request and succeeds, but the window stays at item 0 instead of leaving empty rows below.
TEST_F(toolkit_test, a_short_list_keeps_its_first_item_on_top)
{
    ui_window_t* w = open(list_layout);
    ui_list_t* list = filled_list(w, 3);
    ASSERT_TRUE(list->scroll_to(2));
    EXPECT_EQ(shown_items(list), (std::vector<u32>{0, 1, 2}));
}

// Index -1 clears the selection. The three calls with notify give 22 for item 1, then 23 for item
// 1 and 22 for item 7: the old item is given up before the new one is announced, so a handler is
// not told of two selected items at once.
TEST_F(toolkit_test, selecting_with_notify_sends_deselect_then_select)
{
    ui_window_t* w = open(list_layout);
    ui_list_t* list = filled_list(w, 10);
    ASSERT_TRUE(list->select_item(-1, true));
    EXPECT_TRUE(acts.empty());   // nothing was selected
    ASSERT_TRUE(list->select_item(1, true));
    ASSERT_TRUE(list->select_item(7, true));
    ASSERT_EQ(acts.size(), 3u);
    EXPECT_EQ(acts[0].code, 22);
    EXPECT_EQ(acts[0].index, 1);
    EXPECT_EQ(acts[1].code, 23);
    EXPECT_EQ(acts[1].index, 1);
    EXPECT_EQ(acts[2].code, 22);
    EXPECT_EQ(acts[2].index, 7);
    // The sender is the list itself, id 5, and not the row button that shows the item. Handlers
    // can thus compare against the id written in the layout.
    EXPECT_EQ(acts[2].view, 5u);
    acts.clear();
    // Without notify the selection changes silently; this is what code uses when it sets up a list
    // and does not want its own handler to react.
    ASSERT_TRUE(list->select_item(3, false));
    EXPECT_TRUE(acts.empty());
    // An index past the end is refused with one logged error, and the one error expected here also
    // shows that the valid calls above, -1 included, logged none.
    EXPECT_FALSE(list->select_item(10, true));
    EXPECT_EQ(log_count_containing(msg_error, "select_item: invalid index"), 1);
}

// An item's four fields stay in step: text past an item's size is cut, and an insert whose
// memory runs out leaves no part of the item behind; selecting any item sends its data word.
TEST_F(toolkit_test, a_list_keeps_its_items_whole)
{
    ui_window_t* w = open(list_layout);
    ui_list_t* list = filled_list(w, 0);
    // Three hundred characters are more than an item holds. The list keeps ui_item_size - 1 of
    // them, which leaves room for the closing zero.
    const std::string long_text(300, 'x');
    ui_list_item_t item;
    item.mask = ui_item_pml | ui_item_text | ui_item_data;
    item.data = 7;
    item.pml = long_text.c_str();
    item.text = "short";
    // This item has the long mark-up and data 7, the next one the long text and data 8. Cutting is
    // tried on each of the two strings separately, with a short partner, so a cut that spills into
    // the neighbouring field would show up.
    EXPECT_EQ(list->insert_item(&item, 0), 0);
    item.pml = "short";
    item.text = long_text.c_str();
    item.data = 8;
    EXPECT_EQ(list->insert_item(&item, 1), 1);
    // Each round makes the n-th allocation from now fail and tries one more insert. Early rounds
    // hit an allocation inside insert_item; once n exceeds what an insert needs, the insert
    // succeeds and the list grows. The new items go in at index 0, so the two from above stay the
    // last two.
    for (i32 n = 1; n < 40; ++n) {
        host_memory_fail_nth(n);
        (void)list->insert_item(&item, 0);
        // Zero switches the failing off again. It has to happen in each round, or a failure that
        // was not used up by the insert would strike some later, unrelated allocation.
        host_memory_fail_nth(0);
    }
    // How many inserts succeeded is not fixed, so the test takes the count from the list. The
    // item's fields live in parallel arrays; if a failed insert had added to one array and not to
    // another, the counts would differ and later indexes would pair wrong fields.
    const u32 count = list->item_count();
    EXPECT_EQ(list->item_active.count, count);
    EXPECT_EQ(list->item_text.count, count);
    EXPECT_EQ(list->item_data.count, count);
    ui_list_item_t read;
    read.mask = ui_item_pml | ui_item_text | ui_item_data;
    // Items inserted at 0 pushed the first two to the end: the one with data 7 is now at count - 2
    // and the one with data 8 at count - 1.
    ASSERT_TRUE(list->get_item(count - 2, &read));
    EXPECT_EQ(std::string(read.pml), long_text.substr(0, ui_item_size - 1));
    EXPECT_EQ(read.data, 7u);
    ASSERT_TRUE(list->get_item(count - 1, &read));
    EXPECT_EQ(std::string(read.text), long_text.substr(0, ui_item_size - 1));
    EXPECT_EQ(read.data, 8u);
    ui_windows_process();
    acts.clear();
    // Selecting the last item reads the far end of the arrays, where a list out of step would show
    // first.
    ASSERT_TRUE(list->select_item(static_cast<i32>(count - 1), true));
    ASSERT_FALSE(acts.empty());
    EXPECT_EQ(acts.back().index, static_cast<i32>(count - 1));
}

// Rows run down from 128, so y 80 lies in 96 to 64, the second row. The first button must give the
// selection (22) before the click (24); a handler that reads the selection on 24 relies on that
// order. The other button may not give a 24 at all.
TEST_F(toolkit_test, a_click_with_the_first_button_sends_24)
{
    ui_window_t* w = open(list_layout);
    ui_list_t* list = filled_list(w, 10);
    click(100, 80, ui_mouse_drag);   // second row, another button: nothing
    for (const act_t& a : acts) EXPECT_NE(a.code, 24);
    // Clears whatever the click with the other button left, so that the exact sequence below
    // belongs to the second click alone.
    acts.clear();
    click(100, 80);                  // second row: item 1
    std::vector<i32> codes;
    for (const act_t& a : acts) codes.push_back(a.code);
    EXPECT_EQ(codes, (std::vector<i32>{22, 24}));
    EXPECT_EQ(acts.back().index, 1);
    EXPECT_EQ(list->selection, 1);
}

// Buttons 1, 2 and 3 are siblings, button 4 sits inside group 9. Checking 1 last must clear 2, a
// radio button beside it, and leave 3 alone because it is a check button, and 4 because its
// siblings are those of another group.
TEST_F(toolkit_test, radio_buttons_are_exclusive_among_their_siblings)
{
    ui_window_t* w = open(
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"button_type\" : \"radio\" } }\n"
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"2\" \"button_type\" : \"radio\" } }\n"
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"3\" \"button_type\" : \"check\" } }\n"
        "entity \"ui.comp.group\" { evalues { \"id\" : \"9\" }\n"
        "  entity \"ui.comp.common.button\" { evalues { \"id\" : \"4\" \"button_type\" : \"radio\" } } }\n");
    ASSERT_NE(w, nullptr);
    // The lookup starts at the root component and has to find button 4 inside its group as well,
    // so all four can be addressed by id alone.
    auto b = [&](u32 id) { return static_cast<ui_button_t*>(w->root->find_component(id, false)); };
    (void)b(2)->set_checked(true);
    (void)b(3)->set_checked(true);
    (void)b(4)->set_checked(true);
    (void)b(1)->set_checked(true);
    EXPECT_TRUE(b(1)->checked);
    EXPECT_FALSE(b(2)->checked);
    EXPECT_TRUE(b(3)->checked);   // a check button keeps its state
    EXPECT_TRUE(b(4)->checked);   // another group
    (void)b(1)->set_checked(false);
    // A radio button can be unchecked directly from code, which leaves the group without a checked
    // button.
    EXPECT_FALSE(b(1)->checked);
}

// The state is worked out from three flags and the mark-up at hand. Inactive wins over the rest;
// checked and hovered together need the s2 mark-up and fall back to plain checked without it. The
// rows try each of these choices.
TEST_F(toolkit_test, the_button_shows_the_text_of_its_state)
{
    ui_window_t* w = open(
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 0\" \"button_type\" : \"check\" } }\n");
    ui_button_t* b = static_cast<ui_button_t*>(w->find_view(1));
    // Gives each state its own mark-up, named after the value, so no state is missing one at the
    // start. The row with an empty s2 then takes away just that one.
    for (const char* name : {"n_pml", "s_pml", "s2_pml", "p_pml", "d_pml"}) ASSERT_TRUE(b->set_value(name, name));
    struct row_t { const char* name; bool checked; bool hovered; bool active; const char* s2; i32 state; };
    const row_t rows[] = {
        {"normal", false, false, true, "s2", ui_state_normal},
        {"hovered", false, true, true, "s2", ui_state_hovered},
        {"checked_hovered", true, true, true, "s2", ui_state_checked_hovered},
        {"checked_hovered_without_s2", true, true, true, "", ui_state_checked},
        {"checked", true, false, true, "s2", ui_state_checked},
        {"inactive", true, true, false, "s2", ui_state_inactive},
    };
    // All rows use the same button, so each one sets all its inputs anew; a row that left one out
    // would inherit it from the row before.
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(b->set_value("s2_pml", r.s2));
        b->checked = r.checked;
        b->activate(r.active);
        // x 50 is inside the button, which spans 0 to 100, and x 500 is outside. Hovering comes
        // from a real mouse move and not from a flag set by hand.
        mouse(ui_ev_mouse_move, r.hovered ? 50.0f : 500.0f, 50.0f, 0);
        ui_windows_process();
        // state() answers from the current flags, while shown_state is what the last processing
        // pass put on the view. They agree only after a frame, which is why the pass comes before
        // both checks.
        EXPECT_EQ(b->state(), r.state);
        EXPECT_EQ(b->shown_state, r.state);
    }
}

// A push button uses checked to mean "held down". Moving the pointer off it while held clears the
// flag and sends nothing; only a press and release on the button gives the one activate action.
TEST_F(toolkit_test, a_push_button_fires_on_release_and_not_when_left)
{
    ui_window_t* w = open("entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 0\" } }\n");
    ui_button_t* b = static_cast<ui_button_t*>(w->find_view(1));
    mouse(ui_ev_mouse_move, 50, 50, 0);
    mouse(ui_ev_mouse_down, 50, 50);
    EXPECT_TRUE(b->checked);            // held
    mouse(ui_ev_mouse_move, 500, 50, 0);   // left: released without a press
    EXPECT_FALSE(b->checked);
    EXPECT_TRUE(acts.empty());
    click(50, 50);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].code, ui_act_activate);
}

// The hint line 999, button 1 with a tooltip and button 2 without.
const char* const hint_layout =
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"999\" \"area\" : \"0 400 20 0\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 30\" \"tooltip\" : \"Go hunting\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"2\" \"area\" : \"200 300 100 30\" } }\n";

// The line counts as empty when it holds a single blank. A new hint appears with the next frame,
// but clearing takes effect at once on leaving: the first blank after the move to button 2 is
// checked before any frame has run, the second after one.
TEST_F(toolkit_test, the_hint_line_shows_and_clears)
{
    ui_window_t* w = open(hint_layout);
    auto* hint = static_cast<ui_common_text_t*>(w->find_view(999));
    ui_windows_process();
    EXPECT_STREQ(hint->value, " ");
    mouse(ui_ev_mouse_move, 50, 50, 0);
    ui_windows_process();
    EXPECT_STREQ(hint->value, "Go hunting");
    mouse(ui_ev_mouse_move, 250, 50, 0);   // no tooltip: the line clears on leaving
    EXPECT_STREQ(hint->value, " ");
    ui_windows_process();
    EXPECT_STREQ(hint->value, " ");
}

// The list holds sixteen ids. An id already in it is accepted again without taking a place, so 5
// succeeds while the list is full and 17 is refused with one error and the count stays 16.
TEST_F(toolkit_test, a_full_sound_list_refuses_the_next_id)
{
    ui_window_t* w = open("");
    auto* h = static_cast<basehdl_t*>(w->get_handler());
    for (u32 id = 1; id <= 16; ++id) EXPECT_TRUE(h->set_silent_id(id));
    EXPECT_TRUE(h->set_silent_id(5));   // already there
    EXPECT_FALSE(h->set_silent_id(17));
    EXPECT_EQ(h->silent_count, 16u);
    EXPECT_EQ(log_count(msg_error, "[basehdl_t] the silent list is full (16 ids); id 17 refused"), 1);
    // An id belongs to the accept list or to the close list, not both: putting 3 in the close list
    // takes it out of the accept list, so the counts end at 0 and 1.
    ASSERT_TRUE(h->set_accept_id(3));
    ASSERT_TRUE(h->set_close_id(3));
    EXPECT_EQ(h->accept_count, 0u);
    EXPECT_EQ(h->close_count, 1u);
}

// The slider stores a position from 0 to 1 and derives its value from that. On the default range 0
// to 100 a position of 0.506 is 50.6 and must give 51; cutting off the fraction would give 50.
TEST_F(toolkit_test, slider_values_round_to_the_nearest_integer)
{
    ui_window_t* w = open("entity \"ui.comp.common.slider\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 20 0\" } }\n");
    auto* s = static_cast<ui_slider_t*>(w->find_view(1));
    struct row_t { f32 position; i32 value; };
    for (const row_t& r : {row_t{0.506f, 51}, row_t{0.504f, 50}, row_t{0.0f, 0}, row_t{1.0f, 100}}) {
        s->position = r.position;
        EXPECT_EQ(s->get_value(), r.value) << r.position;
    }
    // set_value returns the value from before the call. The last row of the loop left the position
    // at 1, hence 100. With notify it also sends exactly one activate action.
    EXPECT_EQ(s->set_value(30, true), 100);
    EXPECT_EQ(s->get_value(), 30);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].code, ui_act_activate);
    s->tick = 10;
    // The first argument chooses the direction: true goes toward the low end, 30 - 10 = 20, and
    // false toward the high end. stepped only returns the target, limited to the range, so 95 + 10
    // gives 100.
    EXPECT_EQ(s->stepped(true, 10), 20);
    (void)s->set_value(95, false);
    EXPECT_EQ(s->stepped(false, 10), 100);   // the last step stops at the end
    (void)s->set_value(100, false);
    EXPECT_EQ(s->stepped(false, 10), 100);
}

// The knob on a track 0 .. 100: a value beyond either end of the range (5 .. 50) shows the knob
// at that end of the track, as the drawn frame places it, never beside the track.
TEST_F(toolkit_test, a_value_outside_the_range_keeps_the_knob_on_its_track)
{
    ui_window_t* w = open("entity \"ui.comp.common.slider\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 20 0\" } }\n");
    auto* s = static_cast<ui_slider_t*>(w->find_view(1));
    // The range is changed on the object after opening, so that the values 76 and 0 lie outside 5
    // to 50 and 50 and 5 lie right on its ends.
    s->min_value = 5;
    s->max_value = 50;
    struct row_t { const char* name; i32 value; bool at_the_high_end; };
    const row_t rows[] = {{"above", 76, true}, {"at_the_top", 50, true}, {"below", 0, false}, {"at_the_bottom", 5, false}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        (void)s->set_value(r.value, false);
        frames(1);
        (void)drawn(1);
        // Starts with an empty span, left far to the right and right far to the left. Each quad of
        // the knob widens it, and if no quad is found left stays greater than right, which the
        // ASSERT after the loop catches.
        f32 left = 1e9f, right = -1e9f;
        for (u32 i = 0; i < draws.count; ++i) {
            const ui_draw_item_t& item = draws.items[i];
            // The view draws both track and knob under one id. The track is 100 units wide, so
            // quads of that width or more are skipped and what remains is the knob.
            if (item.view_id != 1 || item.quad.box.right - item.quad.box.left >= 100.0f) continue;   // the track
            left = std::min(left, item.quad.box.left);
            right = std::max(right, item.quad.box.right);
        }
        ASSERT_LT(left, right);
        // One unit of play is allowed on both ends for rounding in the placement; the nearer
        // checks below then say at which end the knob has to stand.
        EXPECT_GE(left, -1.0f);
        EXPECT_LE(right, 101.0f);
        if (r.at_the_high_end) EXPECT_NEAR(right, 100.0f, 1.0f);
        else EXPECT_NEAR(left, 0.0f, 1.0f);
    }
}

// Drop-down 7 has its button at 300 to 268 and its list 8 below it. The handler must hear of a
// choice made by the user, but not of one made by select_item, or code that sets an initial value
// would trigger its own reaction.
TEST_F(toolkit_test, a_dropdown_reports_a_click_but_not_a_selection_from_code)
{
    ui_window_t* w = open(
        "entity \"ui.comp.common.dropdown\" { evalues { \"id\" : \"7\" \"area\" : \"0 200 300 268\" }\n"
        "  entity \"ui.comp.common.list\" { evalues { \"id\" : \"8\" \"area\" : \"0 200 268 140\" \"item_height\" : \"32\" } } }\n");
    auto* d = static_cast<ui_dropdown_t*>(w->find_view(7));
    ui_list_t* list = d->get_list();
    ASSERT_NE(list, nullptr);
    for (const char* text : {"red", "green", "blue"}) {
        ui_list_item_t item;
        item.pml = text;
        item.text = text;
        item.mask = ui_item_pml | ui_item_text;
        (void)list->insert_item(&item, 99);
    }
    ui_windows_process();
    ASSERT_TRUE(d->select_item(1));
    for (const act_t& a : acts) EXPECT_NE(a.code, 22);
    ui_list_item_t chosen;
    ASSERT_TRUE(d->get_selected_item(&chosen));
    EXPECT_STREQ(chosen.text, "green");
    ui_windows_process();   // the button's template takes the new value in its frame
    // No template file exists in this test, so the value sits in the default box, whose mark-up
    // ends in "</align>". Searching for the closing tag as well makes sure that the whole word
    // "green" is the value and not part of a longer one.
    EXPECT_NE(std::string(d->get_button()->n_pml).find(">green</align>"), std::string::npos);
    acts.clear();
    click(100, 284);            // the drop button opens the list
    EXPECT_TRUE(d->open);
    ui_windows_process();
    // The list must have been laid out by the frame just before, otherwise there would be no row
    // to hit. y 190 falls into 204 to 172, the row of item 2, "blue".
    click(100, 190);            // second row of the list: blue? rows from 268: 0 268-236, 1 236-204, 2 204-172
    ASSERT_FALSE(acts.empty());
    // The click may record more than the selection, so the loop picks out code 22. Each 22 found
    // must name item 2, and the flag makes sure that there was at least one.
    bool selected = false;
    for (const act_t& a : acts)
        if (a.code == 22) {
            selected = true;
            EXPECT_EQ(a.index, 2);
        }
    EXPECT_TRUE(selected);
    // Choosing a row closes the list again.
    EXPECT_FALSE(d->open);
}

// One row of the key table: the line's text, cursor and mode before a single key press, the key,
// and what text and cursor must be afterwards. The limit of 5 holds for the starting text too:
// "abc def" is cut to "abc d", so its cursor position 5 is the end of the line.
struct key_case_t {
    const char* name;
    const char* text;
    u32 cursor;
    // False means overwriting. In that mode a letter replaces the one at the cursor and the length
    // does not grow, which is why "abcde" with the cursor at 2 becomes "abxde" although the line
    // is full.
    bool insert;
    u16 key;
    u8 modifiers;
    // Zero for keys that do not produce a letter. For letters the character decides what is typed;
    // the key number 30 is the same in all those rows.
    u32 character;
    const char* result;
    u32 cursor_after;
};
// An input line with limit 5.
const key_case_t key_cases[] = {
    {"type_at_limit_is_ignored", "abcde", 5, true, 30, 0, 'x', "abcde", 5},
    {"insert_in_the_middle_at_limit_is_ignored", "abcde", 2, true, 30, 0, 'x', "abcde", 2},
    {"overwrite_at_limit_replaces", "abcde", 2, false, 30, 0, 'x', "abxde", 3},
    {"insert_below_limit", "abc", 1, true, 30, 0, 'x', "axbc", 2},
    {"backspace", "abc", 2, true, ui_key_backspace, 0, 0, "ac", 1},
    {"backspace_at_start", "abc", 0, true, ui_key_backspace, 0, 0, "abc", 0},
    {"delete", "abc", 1, true, ui_key_delete, 0, 0, "ac", 1},
    {"delete_at_end", "abc", 3, true, ui_key_delete, 0, 0, "abc", 3},
    {"home", "abc", 2, true, ui_key_home, 0, 0, "abc", 0},
    {"end", "abc", 1, true, ui_key_end, 0, 0, "abc", 3},
    {"left", "abc", 1, true, ui_key_left, 0, 0, "abc", 0},
    {"right", "abc", 1, true, ui_key_right, 0, 0, "abc", 2},
    {"word_left_stops_on_the_blank", "abc def", 5, true, ui_key_left, ui_mod_control, 0, "abc d", 3},
};
// Runs each row of the table as a test of its own, with a fresh window and the leak checks of
// toolkit_test.
class inputline_keys_t : public toolkit_test, public testing::WithParamInterface<key_case_t> {};

TEST_P(inputline_keys_t, edits_by_the_key_table)
{
    const key_case_t& c = GetParam();
    ui_window_t* w = open("entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"1\" \"area\" : \"0 400 20 0\" \"limit\" : \"5\" } }\n");
    auto* line = static_cast<ui_inputline_t*>(w->find_view(1));
    line->set_text(c.text, false);
    // The cursor is set after the text because the number refers to the text as the line keeps it,
    // already cut to the limit.
    line->cursor_pos = c.cursor;
    line->insert_mode = c.insert;
    // Keys go to the view that has the focus; without this the line would see none of them.
    w->set_focus(line);
    key(ui_ev_key_down, c.key, c.modifiers, c.character);
    EXPECT_STREQ(line->get_text(), c.result);
    EXPECT_EQ(line->cursor_pos, c.cursor_after);
}
// The row's name becomes the test's name. It therefore has to be unique within the table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, inputline_keys_t, testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one line through paste, typing, copy and a veto. A tab becomes a blank when pasted,
// because the line holds a single row of text.
TEST_F(toolkit_test, the_input_line_pastes_copies_and_obeys_the_veto)
{
    ui_window_t* w = open("entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"1\" \"area\" : \"0 400 20 0\" } }\n");
    auto* line = static_cast<ui_inputline_t*>(w->find_view(1));
    w->set_focus(line);
    ui_clipboard_set("a\tb");
    tap(ui_key_v, ui_mod_control);
    EXPECT_STREQ(line->get_text(), "a b");
    // Pasting leaves the cursor at the start. The End key is needed before "cd" is typed, or the
    // letters would land in front of the pasted text.
    EXPECT_EQ(line->cursor_pos, 0u);
    tap(ui_key_end);
    type("cd");
    EXPECT_STREQ(line->get_text(), "a bcd");
    // Nothing was selected before, so copying takes the whole line.
    tap(ui_key_c, ui_mod_control);
    char copied[16];
    (void)ui_clipboard_get(copied, sizeof copied);
    EXPECT_STREQ(copied, "a bcd");
    // From here the probe refuses each proposed text. The letter is offered to it first, and the
    // line keeps its old text because accept came back false.
    static_cast<probe_hdl_t*>(w->get_handler())->refuse = true;
    type("z");
    EXPECT_STREQ(line->get_text(), "a bcd");
}

// One fill: a template text with its placeholders, the value whose parts are separated by "|", and
// the text that must come out.
struct placeholder_case_t { const char* name; const char* text; const char* value; const char* result; };
// "%" and a hexadecimal number names a part, counted from 0; a part that does not exist gives
// nothing. "%A" is part 10. "%10" is ambiguous: with seventeen parts it is part 16, with only two
// it is part 1 followed by a "0". Text that came in through a part is not searched again, so
// "75%1" stays as it is.
const placeholder_case_t placeholder_cases[] = {
    {"two_parts", "%0 and %1", "left|right", "left and right"},
    {"one_part_leaves_the_second_out", "%0 and %1", "left", "left and "},
    {"no_placeholders", "plain", "a|b", "plain"},
    {"empty_value_fills_nothing", "%0!", "", "!"},
    {"a_value_part_keeps_its_own_signs", "%0 %1", "75%1|x", "75%1 x"},
    {"hex_numbers", "%A-%10", "0|1|2|3|4|5|6|7|8|9|ten|b|c|d|e|f|sixteen", "ten-sixteen"},
    {"part_one_then_a_digit", "%10", "a|b", "b0"},
    {"a_missing_colour_part", "<color value=ff%1>%0", "Add", "<color value=ff>Add"},
    {"a_part_twice", "%0%0", "x", "xx"},
};
// ui_template_fill works on plain strings, so this needs no window and no fixture. The size of the
// buffer is passed along to bound the output.
TEST(ui_template_t, placeholders_take_the_value_parts)
{
    for (const placeholder_case_t& c : placeholder_cases) {
        SCOPED_TRACE(c.name);
        char out[256];
        ui_template_fill(c.text, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.result);
    }
}

}  // namespace

namespace {

// Two looks shared by the tests below. "plain" comes first and is what a button without a "look"
// value gets; "boxed" has to be asked for by name. "plain" gives a width and no height, so the two
// also differ in how much of the button's size they fix.
const char* const button_templates =
    "template { name = \"plain\" n_pml = \"%0 word %1\" width = 100 }\n"
    "template { name = \"boxed\" width = 50 height = 20 areaoff = [1, 2, 3, 4] type = \"check\" p_pml = \"on %0\" }\n";

// Shows how a template reaches a button: the value's parts go into the mark-up, and width, height
// and inner area come from the template and not from the layout. The file has to be written before
// the window opens, since the buttons read it while they are being set up.
TEST_F(toolkit_test, button_templates_fill_their_placeholders_and_size)
{
    write_file("/defs/ui/btn.def", button_templates);
    ui_window_t* w = open(
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"10 20 50 40\" \"value\" : \"a|b\" } }\n"
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"2\" \"area\" : \"10 20 50 40\" \"value\" : \"a\" } }\n"
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"3\" \"area\" : \"10 20 50 40\" \"look\" : \"boxed\"\n"
        "  \"value\" : \"x\" \"value2\" : \"y\" } }\n");
    ASSERT_NE(w, nullptr);
    auto b = [&](u32 id) { return static_cast<ui_common_button_t*>(w->find_view(id)); };
    EXPECT_STREQ(b(1)->n_pml, "a word b");
    EXPECT_STREQ(b(2)->n_pml, "a word ");   // no part for "%1": left out, never shown
    // "width" alone fixes only the width.
    EXPECT_FLOAT_EQ(b(1)->rect.right, 110.0f);
    EXPECT_FLOAT_EQ(b(1)->rect.top, 50.0f);
    // The flags tell which sides the template fixed; 2 stands for the width alone. The top
    // therefore stays at the layout's 50 while the right edge moves to 10 + 100 = 110.
    EXPECT_EQ(b(1)->size_flags, 2);
    // The look is kept as the index of the template in the file, so the second one is 1.
    EXPECT_EQ(b(3)->look, 1);
    EXPECT_EQ(b(3)->button_type, ui_button_check);
    EXPECT_STREQ(b(3)->p_pml, "on y");   // a check button's checked state shows value2
    // Left and bottom stay where the layout put them and the size grows from there: 10 + 50 = 60
    // to the right and 40 + 20 = 60 upward.
    EXPECT_FLOAT_EQ(b(3)->rect.right, 60.0f);
    EXPECT_FLOAT_EQ(b(3)->rect.top, 60.0f);
    // "areaoff" gives the insets of the inner area in the order left, right, top, bottom, each
    // measured inward: 10 + 1 = 11, 60 - 2 = 58, 60 - 3 = 57 and 40 + 4 = 44. They apply to the
    // rectangle after the template has resized it.
    EXPECT_FLOAT_EQ(b(3)->area.left, 11.0f);
    EXPECT_FLOAT_EQ(b(3)->area.right, 58.0f);
    EXPECT_FLOAT_EQ(b(3)->area.top, 57.0f);
    EXPECT_FLOAT_EQ(b(3)->area.bottom, 44.0f);
}

// Here no btn.def is written. The button falls back to a built-in box with the value centred in
// it, and its mark-up is ready as soon as the window is open, without a frame.
TEST_F(toolkit_test, a_button_without_templates_shows_its_value_in_the_default_box)
{
    ui_window_t* w = open("entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"value\" : \"Start\" } }\n");
    EXPECT_STREQ(static_cast<ui_button_t*>(w->find_view(1))->n_pml,
                 "<img src=/materials/2d/uidefault.mat xscale=repeat yscale=repeat color=30ffffff><ret>"
                 "<align hstyle=center vstyle=center>Start</align>");
    EXPECT_EQ(log_count_containing(msg_error, "btn.def"), 0);   // a missing template file is no error
}

// A slider taller than wide is vertical and takes the keys ending in "vert"; the others take those
// ending in "horiz". Slider 3 is 50 by 50 and shows that a square counts as horizontal. The margin
// follows the same choice, so slider 1 keeps 0 because the template gives a margin only for
// horizontal ones.
TEST_F(toolkit_test, sliders_read_the_keys_of_their_shape)
{
    write_file("/defs/ui/sld.def", "template { n_pml_vert = \"V%0\" n_pml_horiz = \"H%0\" margin_horiz = 5 }\n");
    ui_window_t* w = open(
        "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"1\" \"area\" : \"0 20 100 0\" \"value\" : \"k\" } }\n"
        "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"2\" \"area\" : \"0 100 20 0\" \"value\" : \"k\" } }\n"
        "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"3\" \"area\" : \"0 50 50 0\" \"value\" : \"k\" } }\n");
    auto s = [&](u32 id) { return static_cast<ui_slider_t*>(w->find_view(id)); };
    EXPECT_STREQ(s(1)->n_pml, "Vk");
    EXPECT_EQ(s(1)->margin, 0);
    EXPECT_STREQ(s(2)->n_pml, "Hk");
    EXPECT_EQ(s(2)->margin, 5);
    EXPECT_STREQ(s(3)->n_pml, "Hk");
}

// The template set is loaded for the first user and freed with the last. The test checks this for
// a text in a window, which counts as live, and then for a text that was created but not put in a
// window.
TEST_F(toolkit_test, a_template_set_lives_with_the_instances_of_its_class)
{
    write_file("/defs/ui/txt.def", "template { name = \"title\" text = \"<%0>\" }\n");
    ui_window_t* w = open("entity \"ui.comp.common.text\" { evalues { \"id\" : \"1\" \"look\" : \"title\" \"value\" : \"T\" } }\n");
    EXPECT_STREQ(static_cast<ui_text_t*>(w->find_view(1))->text, "<T>");
    EXPECT_EQ(ui_templates_text().live, 1);
    EXPECT_NE(ui_templates_text().pool, nullptr);
    ui_wremove_all();
    EXPECT_EQ(ui_templates_text().live, 0);
    EXPECT_EQ(ui_templates_text().pool, nullptr);
    // A component that never comes to its init gives back the set its look by name read.
    c_item_t* loose = entity_item_create("ui.comp.common.text");
    // The item exists outside any window, so its normal set-up does not run. Setting "look" by
    // name still has to read the templates to resolve "title", and that is what fills the pool
    // here.
    ASSERT_NE(ui_view_of(loose), nullptr);
    ASSERT_TRUE(ui_view_of(loose)->set_value("look", "title"));
    EXPECT_NE(ui_templates_text().pool, nullptr);
    // Drops the reference that entity_item_create gave, which destroys the component. Its clean-up
    // has to release the set although the component was not fully set up, otherwise the pool would
    // stay behind.
    tw_ci_dec_refs(loose);
    EXPECT_EQ(ui_templates_text().pool, nullptr);
}

// A list whose item buttons take a template, opened, filled and closed with each allocation
// failing in turn: whatever its set-up made of its group and buttons goes with the window, and
// the last button gone releases the template set.
TEST_F(toolkit_test, every_failed_allocation_of_a_list_leaves_no_view_and_no_template_set)
{
    write_file("/defs/ui/btn.def", button_templates);
    // One complete life of the window, written so that it can run again and again and stand a
    // failure at any point. It does its own checks after the removal, so they apply to each failed
    // allocation and not only to the last one.
    const auto open_fill_close = [this] {
        ui_window_t* w = open(list_layout);
        // If the window could not be opened the list is null and the loop below does nothing, but
        // the pass and the checks still run: a half-built window must not leave anything behind
        // either.
        auto* list = w ? static_cast<ui_list_t*>(w->find_view(5)) : nullptr;
        for (int i = 0; list && i < 6; ++i) {
            ui_list_item_t item;
            item.pml = "item";
            // Only the mark-up is marked as given, because the text field is not set in this item.
            item.mask = ui_item_pml;
            (void)list->insert_item(&item, 99);   // a failed insert is reported and refused
        }
        ui_windows_process();
        ui_wremove_all();
        EXPECT_EQ(entity_live_count(), 0);
        EXPECT_EQ(ui_templates_button().live, 0);
        EXPECT_EQ(ui_templates_button().pool, nullptr);
        return w != nullptr;
    };
    // The first run has no failing allocation and must succeed, which proves the layout and the
    // lambda themselves. Without it a test in which the window can not be opened would look like a
    // pass.
    ASSERT_TRUE(open_fill_close());   // the layout's script stays in the host's cache from here
    const i64 count = fail_each_allocation({}, open_fill_close);
    // Zero would mean that no allocation was ever made to fail and the run had shown nothing.
    EXPECT_GT(count, 0);
}

}  // namespace

namespace {

// Types needed only by the tests of the log view and the tooltip.
const entity_reg_t more_regs[] = {reg<ui_logview_t>("ui.comp.logview"), reg<ui_tooltip_t>("ui.comp.tooltip")};

class toolkit_log_test : public toolkit_test {
protected:
    void SetUp() override
    {
        toolkit_test::SetUp();
        for (const entity_reg_t& r : more_regs) ASSERT_TRUE(entity_register(&r));
    }
    // The base goes first here, although a TearDown usually runs in reverse: it is toolkit_test
    // that removes the windows, and the two types may be unregistered only when none of their
    // views is left.
    void TearDown() override
    {
        toolkit_test::TearDown();
        for (const entity_reg_t& r : more_regs) entity_unregister(&r);
    }
};

// A log view three lines high: a line of the built-in metrics is 16 high and the next starts
// 20 below it (its height plus the 4 below the base line).
const char* const log_layout = "entity \"ui.comp.logview\" { evalues { \"id\" : \"2\" \"area\" : \"0 400 60 0\" } }\n";

TEST_F(toolkit_log_test, the_log_view_shows_the_history_from_its_offset)
{
    ui_window_t* w = open(log_layout);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 6; ++i) host->message("line %d", i);   // "line 5" is the newest, offset 0
    auto* log = static_cast<ui_logview_t*>(w->find_view(2));
    struct row_t { const char* name; i32 offset; const char* shown; };
    const i32 count = host->message_history_count();
    const std::string oldest = host->message_history(count - 1, nullptr);
    const row_t rows[] = {
        {"newest_first_without_marker", 0, "line 5\nline 4\nline 3"},
        {"marker_then_the_chosen_line", 3, "**** more ****\nline 2\nline 1"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(log->set_value("offset", std::to_string(r.offset).c_str()));
        // The view rebuilds its text on a timer. Setting the timer to zero makes the next pass
        // rebuild, otherwise the new offset might not show until the interval had passed.
        log->refresh_timer = 0.0f;
        ui_windows_process();
        EXPECT_EQ(drawn(2), r.shown);
    }
    ASSERT_TRUE(log->set_value("offset", "100000"));   // beyond the history: the last line only
    log->refresh_timer = 0.0f;
    ui_windows_process();
    // The offset is corrected during the pass, not when the value is set, so the check has to
    // follow ui_windows_process.
    EXPECT_EQ(log->offset, count - 1);
    EXPECT_EQ(drawn(2), "**** more ****\n" + oldest);
}

// The log view 50 high: the lines start at 50, 30 and 10, so that the third line's glyphs
// (10 .. -6) cross the bottom edge. They are drawn cut at it, all of them, not left out.
TEST_F(toolkit_log_test, the_log_view_cuts_the_line_across_its_bottom_edge)
{
    ui_window_t* w = open("entity \"ui.comp.logview\" { evalues { \"id\" : \"2\" \"area\" : \"0 400 50 0\" } }\n");
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 6; ++i) host->message("line %d", i);
    // Sets the timer to zero so that the pass below builds the text with all six messages.
    static_cast<ui_logview_t*>(w->find_view(2))->refresh_timer = 0.0f;
    ui_windows_process();
    EXPECT_EQ(drawn(2), "line 5\nline 4\nline 3");
    int cut = 0;
    for (u32 i = 0; i < draws.count; ++i) {
        const pml_quad_t& q = draws.items[i].quad;
        // Keeps the glyphs of the third line: a negative glyph number marks a quad that is no
        // glyph, and lines are counted from 0.
        if (draws.items[i].view_id != 2 || q.glyph < 0 || q.line != 2) continue;
        SCOPED_TRACE(static_cast<char>(q.glyph));
        // The line starts at 10 and would reach down to -6. Its box must end at 0, the view's
        // bottom, and the flags must name the bottom as the only cut edge, since the line lies
        // well within the other three.
        EXPECT_FLOAT_EQ(q.box.top, 10.0f);
        EXPECT_FLOAT_EQ(q.box.bottom, 0.0f);
        EXPECT_EQ(q.flags & pml_cut_edges, pml_cut_bottom);
        ++cut;
    }
    EXPECT_EQ(cut, 6);
}

// The timer counts down by the length of the host's last frame. At 1/60 s a frame, three frames
// make 0.05 s, and float rounding decides whether the fourth or the fifth pass rebuilds. The test
// therefore looks at the third and the fifth and leaves the fourth open.
TEST_F(toolkit_log_test, the_log_view_rebuilds_at_most_every_50_ms)
{
    ui_window_t* w = open(log_layout);
    auto* log = static_cast<ui_logview_t*>(w->find_view(2));
    // Gives the host a real frame length. The loop below runs only the windows' pass, which takes
    // the same length each time, and does not move the host's clock.
    run_frames(1);   // the host's clock: 1/60 s a frame
    ASSERT_NEAR(host->sys_get_lastdelta(), 1.0f / 60.0f, 1e-6f);
    std::vector<u32> counts;
    for (int frame = 0; frame < 5; ++frame) {
        ui_windows_process();
        counts.push_back(log->rebuilds);
    }
    // Frame 1 builds; 0.05 s later (frame 4, or 5 when rounding keeps the timer above 0) again.
    EXPECT_EQ(counts[2], 1u);
    EXPECT_EQ(counts[4], 2u);
}

// A tooltip that would pass the right edge of the reference screen is moved left by just the
// excess, and one that fits stays where the layout put it.
TEST_F(toolkit_log_test, a_tooltip_stays_on_the_screen)
{
    ui_window_t* w = open(
        "entity \"ui.comp.tooltip\" { evalues { \"id\" : \"1\" \"area\" : \"1000 1100 100 80\" \"text\" : \"wide text\" } }\n"
        "entity \"ui.comp.tooltip\" { evalues { \"id\" : \"2\" \"area\" : \"100 300 100 80\" \"text\" : \"fits\" } }\n");
    ui_windows_process();
    auto* off = static_cast<ui_tooltip_t*>(w->find_view(1));
    auto* fits = static_cast<ui_tooltip_t*>(w->find_view(2));
    // "wide text" is 9 glyphs of 8 units: 1000 .. 1072, moved left by 48 to end at 1024.
    EXPECT_FLOAT_EQ(off->buffer.bounds.right, ui_ref_width);
    // The shift goes by the width of the text, not of the layout's area: the text ends at 1072, 48
    // past 1024, while the area ends at 1100 and would have asked for 76.
    EXPECT_FLOAT_EQ(off->shift_x, -48.0f);
    EXPECT_FLOAT_EQ(fits->shift_x, 0.0f);
    EXPECT_FLOAT_EQ(fits->buffer.bounds.left, 100.0f);
}

}  // namespace

namespace {

// Types for the tests of the frame, arrow, drag view, portal and history line.
const entity_reg_t view_regs[] = {
    reg<ui_common_frame_t>("ui.comp.common.frame"), reg<ui_arrow_t>("ui.comp.arrow"), reg<ui_drag_t>("ui.comp.drag"),
    reg<ui_portal_t>("ui.comp.portal"), reg<ui_historyline_t>("ui.comp.historyline"),
};

// Materials the renderer would know: 32 x 32 corners, 8 x 32 and 32 x 8 lines, 64 x 64 inside.
bool material_sizes(const char* path, i32* w, i32* h)
{
    // Stands in for the renderer's lookup. It writes both sizes and returns true for the paths it
    // knows; for others it returns false and leaves the two outputs as they were.
    const std::string p = path;
    if (p == "/c.mat") *w = 32, *h = 32;
    else if (p == "/v.mat") *w = 8, *h = 32;
    else if (p == "/h.mat") *w = 32, *h = 8;
    else if (p == "/i.mat" || p == "/arrow.mat") *w = 64, *h = 64;
    else return false;
    return true;
}

// Adds the view types and made-up material sizes, so components that derive their layout from an
// image's size can be tested without a renderer.
class toolkit_view_test : public toolkit_test {
protected:
    void SetUp() override
    {
        toolkit_test::SetUp();
        for (const entity_reg_t& r : view_regs) ASSERT_TRUE(entity_register(&r));
        ui_set_material_size_fn(&material_sizes);
    }
    // The material function and the screen size are global. Both are put back here, because a
    // portal test changes the screen size and the next test would otherwise round its positions to
    // the wrong pixel grid.
    void TearDown() override
    {
        toolkit_test::TearDown();
        ui_set_material_size_fn(nullptr);
        ui_set_screen_size(0, 0);
        for (const entity_reg_t& r : view_regs) entity_unregister(&r);
    }
    // The image quads of a frame, as boxes.
    static std::vector<ui_rect_t> images(const ui_border_t* b)
    {
        std::vector<ui_rect_t> out;
        // Quads with a negative image index are not images and are skipped. The order of the rest
        // is kept, and the tests rely on it: four corners first, then the inside if there is one,
        // then the edges.
        for (u32 i = 0; i < b->frame.count; ++i)
            if (b->frame.quads[i].image >= 0) out.push_back(b->frame.quads[i].box);
        return out;
    }
};

// A frame 100 wide and 60 high at (0, 0): corners of 16 x 16 in the four corners.
TEST_F(toolkit_view_test, the_frame_puts_a_corner_quadrant_in_each_corner)
{
    // The files must exist before the window opens. The image sizes come from material_sizes and
    // not from real materials.
    write_file("/defs/ui/frm.def", "template { corner = \"/c.mat\" hline = \"/h.mat\" vline = \"/v.mat\" inside = \"/i.mat\" }\n");
    ui_window_t* w = open("entity \"ui.comp.common.frame\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 60 0\" } }\n");
    ui_windows_process();
    auto* f = static_cast<ui_border_t*>(w->find_view(1));
    // The corner image holds all four corners in one picture, so each corner uses a quarter of it:
    // 32 / 2 = 16.
    EXPECT_EQ(f->corner_image.w, 16u);
    EXPECT_EQ(f->corner_image.h, 16u);
    const std::vector<ui_rect_t> boxes = images(f);
    ASSERT_EQ(boxes.size(), 9u);   // four corners, the inside, two edges across, two edges up
    struct corner_t { f32 left, top; f32 u0, v0; };
    // The order is top left, bottom left, top right, bottom right. The right corners start at 100
    // - 16 = 84 and the lower ones have their top at 16. The last two numbers are where each
    // quarter begins in the image, 0 or 0.5 across and down.
    const corner_t corners[] = {{0, 60, 0.0f, 0.0f}, {0, 16, 0.0f, 0.5f}, {84, 60, 0.5f, 0.0f}, {84, 16, 0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(boxes[static_cast<size_t>(i)].left, corners[i].left);
        EXPECT_FLOAT_EQ(boxes[static_cast<size_t>(i)].top, corners[i].top);
        EXPECT_FLOAT_EQ(boxes[static_cast<size_t>(i)].width(), 16.0f);
        EXPECT_FLOAT_EQ(f->frame.quads[i].uv[0], corners[i].u0);
        EXPECT_FLOAT_EQ(f->frame.quads[i].uv[1], corners[i].v0);
        EXPECT_EQ(f->frame.quads[i].color, 0xFFFFFFFFu);   // untinted and opaque
    }
    // The inside keeps clear of the edges: min(4, 16) across, min(4, 16) up.
    EXPECT_FLOAT_EQ(boxes[4].left, 4.0f);
    // The inset is taken off on both sides: 100 - 2 x 4 = 92 and, in the next check, 60 - 2 x 4 =
    // 52.
    EXPECT_FLOAT_EQ(boxes[4].width(), 92.0f);
    EXPECT_FLOAT_EQ(boxes[4].height(), 52.0f);
}

// Two corners of 16 need 32 units, more than the 30 the frame has, so there is no room for a top
// or bottom edge between them. The side edges are missing for another reason, the empty "vline".
// With the inset switched off the inside covers the whole 30 x 60.
TEST_F(toolkit_view_test, a_narrow_frame_has_no_top_and_bottom_edges_and_an_inside_without_inset)
{
    write_file("/defs/ui/frm.def",
               "template { corner = \"/c.mat\" hline = \"/h.mat\" vline = \"\" inside = \"/i.mat\" inside_inset = false }\n");
    ui_window_t* w = open("entity \"ui.comp.common.frame\" { evalues { \"id\" : \"1\" \"area\" : \"0 30 60 0\" } }\n");
    ui_windows_process();
    const std::vector<ui_rect_t> boxes = images(static_cast<ui_border_t*>(w->find_view(1)));
    ASSERT_EQ(boxes.size(), 5u);   // the corners and the inside only
    EXPECT_FLOAT_EQ(boxes[4].left, 0.0f);
    EXPECT_FLOAT_EQ(boxes[4].top, 60.0f);
    EXPECT_FLOAT_EQ(boxes[4].width(), 30.0f);
    EXPECT_FLOAT_EQ(boxes[4].height(), 60.0f);
}

// Collecting a layer's quads again costs time, so it may happen only after a change. A frame marks
// the layer's record dirty when a view changed, and drawing collects the quads and clears the
// mark. This test watches both halves.
TEST_F(toolkit_view_test, a_frame_left_alone_leaves_its_layer_bin_alone)
{
    write_file("/defs/ui/frm.def", "template { corner = \"/c.mat\" hline = \"/h.mat\" vline = \"/v.mat\" }\n");
    ui_window_t* w = open("entity \"ui.comp.common.frame\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 60 0\" } }\n");
    frames(1);
    (void)drawn(1);
    // The second argument false asks for an existing record only; the drawing above must have made
    // it.
    ui_layer_record_t* record = w->find_layer(0, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bin.count, 8u);   // four corners, two edges across, two edges up
    frames(3);
    EXPECT_FALSE(record->dirty);        // nothing changed: no collecting
    // Setting a value only notes the change. The record is marked by the frame that follows, which
    // is why the check comes after frames(1).
    ASSERT_TRUE(w->find_view(1)->set_value("color", "0"));
    frames(1);
    EXPECT_TRUE(record->dirty);         // a new look is collected again
}

TEST_F(toolkit_view_test, the_arrow_turns_with_its_value)
{
    ui_window_t* w = open(
        "entity \"ui.comp.arrow\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 0\" \"material\" : \"/arrow.mat\"\n"
        "  \"xref_pos\" : \"32\" \"yref_pos\" : \"32\" } }\n");
    auto* a = static_cast<ui_arrow_t*>(w->find_view(1));
    struct row_t { f32 value; f32 angle; };
    // The angle falls evenly as the value rises: 90 degrees at 0, 0 in the middle and -90 at 100,
    // that is 1.8 degrees for each unit.
    for (const row_t& r : {row_t{0, 90}, row_t{50, 0}, row_t{100, -90}}) {
        (void)a->set_value(r.value);
        EXPECT_NEAR(a->angle(), r.angle, 1e-4f) << r.value;
    }
    EXPECT_FLOAT_EQ(a->set_min(-90.0f), -90.0f);
    EXPECT_FLOAT_EQ(a->min, 0.0f);
    (void)a->set_value(500.0f);
    // A value beyond the scale is kept at its end, 100.
    EXPECT_FLOAT_EQ(a->value, 100.0f);
    // At 0 degrees (value 50 with min 0 and max 0) the 64 x 64 quad sits centred on the view.
    (void)a->set_max(0.0f);
    ui_draw_list_t list;
    ASSERT_TRUE(list.reserve(16));
    ui_windows_draw(&list);
    ASSERT_EQ(list.count, 1u);
    EXPECT_TRUE(list.items[0].turned);
    // The view's centre is (50, 50) and the reference point (32, 32) is the middle of the 64 x 64
    // image, so the box runs from 50 - 32 = 18 on the left and its top is at 50 + 32 = 82. The box
    // is given unturned, with the turn passed separately in the item.
    EXPECT_NEAR(list.items[0].quad.box.left, 18.0f, 1e-3f);
    EXPECT_NEAR(list.items[0].quad.box.top, 82.0f, 1e-3f);
    EXPECT_STREQ(list.items[0].src, "/arrow.mat");
}

// Dragging uses its own mouse button. The actions are compared at the very end without a clear in
// between, so the list also proves that the ordinary click at the start recorded nothing.
TEST_F(toolkit_view_test, the_drag_view_reports_start_and_end)
{
    ui_window_t* w = open("entity \"ui.comp.drag\" { evalues { \"id\" : \"3\" \"area\" : \"0 100 100 0\" } }\n");
    std::vector<i32> codes;
    auto* d = static_cast<ui_drag_t*>(w->find_view(3));
    click(50, 50);   // the first button only passes on
    EXPECT_FALSE(d->dragging);
    mouse(ui_ev_mouse_down, 50, 50, ui_mouse_drag);
    EXPECT_TRUE(d->dragging);
    // While dragging, the view holds the capture. That is why the move and the release at (300,
    // 300), far outside its 100 x 100 area, still reach it and end the drag.
    EXPECT_EQ(w->capture_view, d);
    mouse(ui_ev_mouse_move, 300, 300, ui_mouse_drag);
    mouse(ui_ev_mouse_up, 300, 300, ui_mouse_drag);
    EXPECT_FALSE(d->dragging);
    for (const act_t& a : acts) codes.push_back(a.code);
    EXPECT_EQ(codes, (std::vector<i32>{ui_act_drag_start, 6}));
}

// The portal shows another window through a 200 x 100 opening and is tied to two sliders by id.
// The test follows the path from slider to child: the value is sent, the portal takes it up in the
// next pass, and the child window moves.
TEST_F(toolkit_view_test, the_portal_scrolls_its_child_with_its_sliders)
{
    write_file("/ui/child.esc",
               "entity \"ui.handler.probe\" { }\n"
               "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 300 200 0\" } }\n");
    ui_window_t* w = open(
        "entity \"ui.comp.portal\" { evalues { \"id\" : \"1\" \"area\" : \"100 300 500 400\" \"child\" : \"/ui/child.esc\"\n"
        "  \"hslider_id\" : \"2\" \"vslider_id\" : \"3\" } }\n"
        "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"2\" \"area\" : \"100 300 390 370\" } }\n"
        "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"3\" \"area\" : \"310 330 500 400\" } }\n");
    ASSERT_NE(w, nullptr);
    ui_windows_process();
    auto* p = static_cast<ui_portal_t*>(w->find_view(1));
    ui_window_t* child = p->get_child();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->visible);
    auto* hs = static_cast<ui_slider_t*>(w->find_view(2));
    auto* vs = static_cast<ui_slider_t*>(w->find_view(3));
    // The child is 300 wide in a portal 200 wide: the horizontal slider runs 0 .. 100. It is
    // 200 high in a portal 100 high: the vertical one runs 0 .. 100.
    EXPECT_TRUE(hs->active);
    // The range is the part that does not fit, 300 - 200 = 100, so at the slider's end the child's
    // right edge meets the portal's.
    EXPECT_EQ(hs->max_value, 100);
    EXPECT_TRUE(vs->active);
    // The child's top edge starts at the portal's.
    EXPECT_FLOAT_EQ(child->bounds().top, 500.0f);
    EXPECT_FLOAT_EQ(child->bounds().left, 100.0f);
    (void)hs->set_value(30, true);
    ui_windows_process();
    // A slider value of 30 moves the child 30 to the left: 100 - 30 = 70.
    EXPECT_FLOAT_EQ(child->bounds().left, 70.0f);
    // Offsets fall on whole screen pixels: on a screen of 512 pixels a pixel is 2 units.
    ui_set_screen_size(512, 384);
    // The scroll offset is negative where the slider's value is positive. With 1024 units on 512
    // pixels the left edge must fall on an even number, so -31 becomes -30. The child moves within
    // this call; no pass is run before the checks.
    p->scroll_to(-31.0f, p->scroll_y);     // the child's left edge would be at 69: it goes to 70
    EXPECT_FLOAT_EQ(p->scroll_x, -30.0f);
    EXPECT_FLOAT_EQ(child->bounds().left, 70.0f);
    // A click inside the portal reaches the child's button.
    acts.clear();
    // The point lies in the portal, but the button belongs to the child window, so the click has
    // to be handed on to it. The child has a probe handler of its own, which writes to the same
    // acts.
    click(150, 450);
    ASSERT_FALSE(acts.empty());
    EXPECT_EQ(acts.back().code, ui_act_activate);
    // An empty child removes the child window.
    ASSERT_TRUE(p->set_value("child", ""));
    ui_windows_process();
    // Both the portal's own link and the window's entry under its name must be gone, or the next
    // child would find the name taken.
    EXPECT_EQ(p->get_child(), nullptr);
    EXPECT_EQ(ui_wget("ui_portal", "slave"), nullptr);
}

// The portal draws its child through its own rectangle: a glyph stands whole inside it or is
// left out, never drawn over the portal's neighbours. Portal x 100 .. 300, y 400 .. 500; the
// child is 300 x 200, its top at the portal's, and holds "abcdefghij" (glyphs 8 wide) from its
// x 160:
//   scroll 0:    glyphs at 260, 268, ... 332: "abcde" end by 300, "fghij" pass the edge
//   scroll -40:  glyphs at 220 ... 292: all ten inside
TEST_F(toolkit_view_test, the_portals_scissor_keeps_whole_glyphs_inside_and_drops_the_rest)
{
    // Only this test needs the plain text type, so it registers it by itself. The entry is a local
    // variable, so it has to be unregistered before the test returns.
    const entity_reg_t text_reg = reg<ui_text_t>("ui.comp.text");
    ASSERT_TRUE(entity_register(&text_reg));
    // View 8 shows no text but spans the child's full 300 x 200. View 7, with the ten letters,
    // covers only the upper right part from x 160 on.
    write_file("/ui/child.esc",
               "entity \"ui.handler.probe\" { }\n"
               "entity \"ui.comp.text\" { evalues { \"id\" : \"8\" \"area\" : \"0 300 200 0\" \"text\" : \"\" } }\n"
               "entity \"ui.comp.text\" { evalues { \"id\" : \"7\" \"area\" : \"160 300 200 180\" \"text\" : \"abcdefghij\" } }\n");
    ui_window_t* w = open(
        "entity \"ui.comp.portal\" { evalues { \"id\" : \"1\" \"area\" : \"100 300 500 400\" \"child\" : \"/ui/child.esc\"\n"
        "  \"hslider_id\" : \"2\" } }\n"
        "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"2\" \"area\" : \"100 300 390 370\" } }\n");
    ASSERT_NE(w, nullptr);
    frames(2);
    auto* p = static_cast<ui_portal_t*>(w->find_view(1));
    ASSERT_NE(p->get_child(), nullptr);
    // Compares glyph numbers with the blank, which leaves out blanks as well as quads that are no
    // glyphs. It reads the draw list as it is, so drawn() has to be called first after each frame.
    const auto glyph_boxes = [this] {   // of the list drawn() filled last
        std::vector<ui_rect_t> boxes;
        for (u32 i = 0; i < draws.count; ++i)
            if (draws.items[i].view_id == 7 && draws.items[i].quad.glyph > ' ') boxes.push_back(draws.items[i].quad.box);
        return boxes;
    };
    // The text starts at 100 + 160 = 260 and "e" ends at 260 + 5 x 8 = 300, exactly on the
    // portal's edge, so it still counts as inside. "f" would begin there and is dropped.
    EXPECT_EQ(drawn(7), "abcde");
    for (const ui_rect_t& b : glyph_boxes()) {
        EXPECT_GE(b.left, 100.0f);
        EXPECT_LE(b.right, 300.0f);
        EXPECT_LE(b.top, 500.0f);
        EXPECT_GE(b.bottom, 400.0f);
    }
    (void)static_cast<ui_slider_t*>(w->find_view(2))->set_value(40, true);
    frames(2);
    ASSERT_EQ(drawn(7), "abcdefghij");
    const std::vector<ui_rect_t> boxes = glyph_boxes();
    ASSERT_EQ(boxes.size(), 10u);
    EXPECT_FLOAT_EQ(boxes.front().left, 220.0f);
    EXPECT_FLOAT_EQ(boxes.back().right, 300.0f);
    // The windows have to go before the type does. The fixture's TearDown would remove them too
    // late, after text_reg is gone.
    ui_wremove_all();
    entity_unregister(&text_reg);
}

// The child is 100 wide and the portal 200, so there is nothing to scroll. The slider is then
// switched off instead of getting a range below zero.
TEST_F(toolkit_view_test, a_child_narrower_than_the_portal_needs_no_slider)
{
    write_file("/ui/child.esc",
               "entity \"ui.handler.probe\" { }\n"
               "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 50 0\" } }\n");
    ui_window_t* w = open(
        "entity \"ui.comp.portal\" { evalues { \"id\" : \"1\" \"area\" : \"100 300 500 400\" \"child\" : \"/ui/child.esc\"\n"
        "  \"hslider_id\" : \"2\" } }\n"
        "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"2\" \"area\" : \"100 300 390 370\" } }\n");
    ui_windows_process();
    EXPECT_FALSE(static_cast<ui_slider_t*>(w->find_view(2))->active);
}

// After thirty commands the history holds the last 25, "cmd5" to "cmd29". Up walks back from the
// newest and Down forward again. The line taken from the history has the cursor at its end, 5 for
// "cmd29", so typing continues it.
TEST_F(toolkit_view_test, the_history_line_keeps_the_last_25_lines)
{
    ui_window_t* w = open("entity \"ui.comp.historyline\" { evalues { \"id\" : \"1\" \"area\" : \"0 400 20 0\" } }\n");
    auto* line = static_cast<ui_historyline_t*>(w->find_view(1));
    w->set_focus(line);
    for (int i = 0; i < 30; ++i) {
        line->set_text(("cmd" + std::to_string(i)).c_str(), false);
        tap(ui_key_enter);   // accepted: into the history, the line cleared
    }
    EXPECT_STREQ(line->get_text(), "");
    EXPECT_EQ(line->count, 25u);
    tap(ui_key_up);
    EXPECT_STREQ(line->get_text(), "cmd29");   // the most recent first
    EXPECT_EQ(line->cursor_pos, 5u);
    tap(ui_key_up);
    EXPECT_STREQ(line->get_text(), "cmd28");
    tap(ui_key_down);
    EXPECT_STREQ(line->get_text(), "cmd29");
}

TEST_F(toolkit_view_test, a_text_too_wide_is_cut_to_one_line)
{
    // 10 glyphs of 8 units fit in 80.
    ui_window_t* w = open("entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"1\" \"area\" : \"0 80 20 0\" } }\n");
    auto* line = static_cast<ui_inputline_t*>(w->find_view(1));
    line->set_text("abcdefghijklmnop", true);
    // Past the tenth letter on purpose. The text is cut in the processing pass, where its width is
    // known, and the cursor has to be pulled back to 10 with it, or it would point behind the end.
    line->cursor_pos = 14;
    ui_windows_process();
    EXPECT_STREQ(line->get_text(), "abcdefghij");
    EXPECT_EQ(line->cursor_pos, 10u);
}

// A look that sets the text under a box image and a return, as the shipped "default" look does:
// the style's own lines are not the text's, so every letter typed stays, and only a text wider
// than the view is cut.
TEST_F(toolkit_view_test, a_look_with_a_box_line_keeps_every_letter_typed)
{
    // "%s" marks where the line's text goes. The image and the "<ret>" before it make a line of
    // their own, so the text stands on the second line of the laid-out mark-up; a check that
    // counted that as a second line of text would throw away letters.
    write_file("/defs/ui/inp.def",
               "template { name = \"boxed\" style = \"<img src=/materials/box.mat><ret>%s\" cursor = \"_\" }\n");
    ui_window_t* w = open("entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"1\" \"area\" : \"0 80 40 0\" } }\n");
    auto* line = static_cast<ui_inputline_t*>(w->find_view(1));
    ASSERT_TRUE(line->set_value("look", "boxed"));
    w->set_focus(line);
    for (const char c : std::string("testerhunter")) {
        key(ui_ev_key_down, 30, 0, static_cast<u32>(c));   // any letter key: the character counts
        key(ui_ev_key_up, 30, 0, 0);
        // The width check works on what was laid out, so the pass between two letters is part of
        // what is being tested: a wrong cut would show after the first letter.
        ui_windows_process();   // each letter is drawn before the next comes
    }
    // Twelve letters are typed and the last two are refused, by the width of the view and not by a
    // limit, since the layout sets none.
    EXPECT_STREQ(line->get_text(), "testerhunt") << "10 glyphs of 8 units fit in 80";
}

// Letters typed past the line's width are refused as they come, so the handler hears of no text
// the line does not show; Backspace makes room, and a letter goes in again.
TEST_F(toolkit_view_test, a_letter_past_the_lines_width_is_refused_as_it_is_typed)
{
    ui_window_t* w = open("entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"1\" \"area\" : \"0 80 20 0\" } }\n");
    auto* line = static_cast<ui_inputline_t*>(w->find_view(1));
    auto* probe = static_cast<probe_hdl_t*>(w->get_handler());
    w->set_focus(line);
    // Typing letter by letter with a pass in between, so each letter is judged against the line as
    // it then stands.
    for (const char c : std::string("testerhunter")) {
        type(std::string(1, c));
        ui_windows_process();
    }
    EXPECT_STREQ(line->get_text(), "testerhunt") << "10 glyphs of 8 units fit in 80";
    // Ten reports for twelve letters: the two refused ones must not be reported, not even with the
    // unchanged text.
    ASSERT_EQ(probe->texts.size(), 10u);
    EXPECT_EQ(probe->texts.back(), "testerhunt");
    // Ten letters fill the line. Taking one off leaves "testerhun" with room for one more, and the
    // "s" must be accepted and reported like any other letter.
    tap(ui_key_backspace);
    type("s");
    ui_windows_process();
    EXPECT_STREQ(line->get_text(), "testerhuns");
    EXPECT_EQ(probe->texts.back(), "testerhuns");
}

// A paste keeps, and hands the handler, the text the line shows: cut to the limit and to what
// fits on one line of the view, offered to the handler's veto first.
struct paste_case_t {
    const char* name;
    const char* limit;      // the "limit" value
    const char* pasted;     // the clipboard's text
    bool refuse;            // the handler vetoes every text
    const char* kept;       // the line's text after the paste and a frame
    const char* heard;      // the last text the handler heard changed, "" none
};
// The view is 80 wide: 10 glyphs of 8 units fit on its line.
const paste_case_t paste_cases[] = {
    {"fits_whole", "0", "abcdefg", false, "abcdefg", "abcdefg"},
    {"too_wide_for_the_line", "0", "abcdefghijklmnop", false, "abcdefghij", "abcdefghij"},
    {"past_the_limit", "6", "abcdefghijklmnop", false, "abcdef", "abcdef"},
    {"vetoed", "0", "abcdefghijklmnop", true, "xy", ""},
};

TEST_F(toolkit_view_test, a_paste_keeps_and_hands_on_the_text_the_line_shows)
{
    // Opens a new window for each row and removes it at the end, so no text, veto or focus carries
    // over. A limit of "0" means none: the second row pastes sixteen letters and loses only what
    // the width does not hold.
    for (const paste_case_t& c : paste_cases) {
        SCOPED_TRACE(c.name);
        ui_window_t* w = open(std::string("entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"1\" \"area\" : "
                                          "\"0 80 20 0\" \"limit\" : \"") + c.limit + "\" } }\n");
        auto* line = static_cast<ui_inputline_t*>(w->find_view(1));
        auto* probe = static_cast<probe_hdl_t*>(w->get_handler());
        w->set_focus(line);
        ui_windows_process();
        // Puts something in the line first. It shows that a paste replaces the old text and, in
        // the vetoed row, that the old text survives. The reports of this typing are then cleared,
        // so that what the probe heard afterwards comes from the paste.
        type("xy");
        probe->texts.clear();
        probe->refuse = c.refuse;
        ui_clipboard_set(c.pasted);
        tap(ui_key_v, ui_mod_control);
        // Checked before any frame runs: the text handed on must already be cut when it is
        // reported. If the cut came only with the next pass, the handler would have heard a longer
        // text than the line keeps.
        EXPECT_EQ(probe->texts.empty() ? std::string() : probe->texts.back(), c.heard) << "as the line pasted it";
        ui_windows_process();
        frames(1);
        EXPECT_STREQ(line->get_text(), c.kept);
        // The drawn text contains the cursor's sign wherever it stands, so it is taken out before
        // comparing. None of the texts in the table contains an underscore.
        std::string shown = drawn(1);
        shown.erase(std::remove(shown.begin(), shown.end(), '_'), shown.end());   // the cursor
        EXPECT_EQ(shown, c.kept);
        ui_wremove_all();
    }
}

// The tooltip is taken over when the pointer enters the button and shown in the next frame.
// Changing the button's value between the two must not reach the hint line, which would happen if
// only a pointer to the button's text were kept.
TEST_F(toolkit_view_test, the_hint_keeps_its_own_copy_of_the_text)
{
    ui_window_t* w = open(
        "entity \"ui.comp.common.text\" { evalues { \"id\" : \"999\" \"area\" : \"0 400 20 0\" } }\n"
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 30\" \"tooltip\" : \"Go hunting\" } }\n");
    mouse(ui_ev_mouse_move, 50, 50, 0);
    ui_view_t* button = w->find_view(1);
    ASSERT_TRUE(button->set_value("tooltip", "changed before the frame"));
    ui_windows_process();
    EXPECT_STREQ(static_cast<ui_common_text_t*>(w->find_view(999))->value, "Go hunting");
}

// After a few frames the buffers have grown to the size they need, and from then on a frame must
// get along without the allocator. The layout has a list, a hint line and a slider, and the list
// is filled so that there is something to draw.
TEST_F(toolkit_view_test, frames_after_the_first_allocate_nothing)
{
    ui_window_t* w = open(std::string(list_layout) +
                          "entity \"ui.comp.common.text\" { evalues { \"id\" : \"999\" \"area\" : \"0 400 20 0\" } }\n"
                          "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"2\" \"area\" : \"300 320 128 0\" } }\n");
    (void)filled_list(w, 10);
    ui_draw_list_t list;
    // The draw list gets its room in advance; growing it during the measured frames would count as
    // an allocation of theirs.
    ASSERT_TRUE(list.reserve(8192));
    for (int i = 0; i < 3; ++i) {
        ui_windows_process();
        list.clear();
        ui_windows_draw(&list);
    }
    // The next allocation fails: if the frames take none, the probe after them is the one.
    host_memory_fail_nth(1);
    // The pointer goes up through the list from y 0 to 90, so rows are entered and left and change
    // their state. Frames in which nothing happens would prove little.
    for (int i = 0; i < 10; ++i) {
        mouse(ui_ev_mouse_move, 100, 10.0f * static_cast<f32>(i), 0);
        ui_windows_process();
        list.clear();
        ui_windows_draw(&list);
    }
    // Exactly one allocation is set to fail. If the frames made none, this is the one, and it
    // returns null; if a frame did allocate, the failure is used up and this one succeeds.
    void* probe = tw_mem_sys_alloc(16);
    // Must come before the check, because reporting a failed check may itself need memory.
    host_memory_fail_nth(0);
    EXPECT_EQ(probe, nullptr) << "a frame allocated";
    if (probe) tw_mem_sys_free(probe);
}

}  // namespace

namespace {

// A horizontal slider 200 wide; its default knob is the 32-unit default image, so the knob
// travels 168 units from the left end.
const char* const slider_layout =
    "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"4\" \"area\" : \"0 200 32 0\" \"tick\" : \"10\" } }\n";

// Reduces recorded actions to their codes, for tests in which only the order of the actions
// matters.
std::vector<i32> codes_of(const std::vector<act_t>& list)
{
    std::vector<i32> out;
    for (const act_t& a : list) out.push_back(a.code);
    return out;
}

// At value 0 the knob covers 0 to 32, so pressing at 16 grabs its middle; at 100 it covers 168 to
// 200 and 184 is its middle. The pointer goes far past both ends and the value must stop at 100
// and at 0. One activate action comes between the start and the end of the drag.
TEST_F(toolkit_test, a_drag_beyond_the_track_clamps_and_reports_around_it)
{
    ui_window_t* w = open(slider_layout);
    frames(1);
    auto* s = static_cast<ui_slider_t*>(w->find_view(4));
    // The width less the knob: 200 - 32 = 168.
    EXPECT_EQ(s->travel, 168);
    drag(16, 16, 500, 16);
    EXPECT_EQ(s->get_value(), 100);
    EXPECT_FALSE(s->dragging);
    EXPECT_EQ(codes_of(acts), (std::vector<i32>{ui_act_drag_start, ui_act_activate, ui_act_drag_end}));
    acts.clear();
    drag(184, 16, -300, 16);
    EXPECT_EQ(s->get_value(), 0);
}

TEST_F(toolkit_test, a_click_beside_the_knob_pages_toward_the_pointer)
{
    ui_window_t* w = open(slider_layout);
    frames(1);
    run_frames(1);   // the host's clock: 1/60 s a frame
    auto* s = static_cast<ui_slider_t*>(w->find_view(4));
    mouse(ui_ev_mouse_move, 150, 16, 0);
    mouse(ui_ev_mouse_down, 150, 16);
    std::vector<i32> values;
    // Each frame may step the value or not, so only changes are noted. The limit of 120 frames,
    // two seconds, keeps the test from hanging if the paging did not stop; eight steps need less
    // than that.
    for (int frame = 0; frame < 120 && s->paging; ++frame) {
        frames(1);
        if (values.empty() || values.back() != s->get_value()) values.push_back(s->get_value());
    }
    // Steps of 10 every 0.15 s until the knob (32 + 1.68 x value at its right) covers x 150.
    EXPECT_EQ(values, (std::vector<i32>{10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_FALSE(s->paging);
    mouse(ui_ev_mouse_up, 150, 16);
}

TEST_F(toolkit_test, slider_keys_step_and_stop_at_the_ends)
{
    ui_window_t* w = open(slider_layout);
    frames(1);
    auto* s = static_cast<ui_slider_t*>(w->find_view(4));
    // Placing the pointer over the slider is enough for it to get the keys; no focus is set here.
    mouse(ui_ev_mouse_move, 100, 16, 0);
    (void)s->set_value(95, false);
    tap(ui_key_right);
    EXPECT_EQ(s->get_value(), 100);
    tap(ui_key_right);   // at the end: the same value, reported again
    EXPECT_EQ(s->get_value(), 100);
    EXPECT_EQ(codes_of(acts), (std::vector<i32>{ui_act_activate, ui_act_activate}));
    tap(ui_key_left);
    EXPECT_EQ(s->get_value(), 90);
}

// The list takes the slider that follows it in the layout as its scroll bar. It sets the slider's
// range from its items and moves its rows when the slider's value changes, so the two must agree
// in both directions: slider to list, and the list's scroll actions to slider.
TEST_F(toolkit_test, a_list_adopts_the_slider_after_it)
{
    ui_window_t* w = open(std::string(list_layout) +
                          "entity \"ui.comp.common.slider\" { evalues { \"id\" : \"6\" \"area\" : \"200 220 128 0\" } }\n");
    ui_list_t* list = filled_list(w, 10);
    auto* s = static_cast<ui_slider_t*>(w->find_view(6));
    ASSERT_EQ(ui_view_of(list->slider), s);
    EXPECT_TRUE(s->action_on_drag);
    EXPECT_EQ(s->max_value, 6);   // ten items, four rows: the window moves by six
    EXPECT_TRUE(s->active);
    (void)s->set_value(6, true);
    frames(1);
    EXPECT_EQ(shown_items(list), (std::vector<u32>{6, 7, 8, 9}));
    acts.clear();
    // The action returns true even at the end: it is still the list's to deal with. The value and
    // the action log show that it did nothing further.
    EXPECT_TRUE(list->action(list, ui_act_scroll_forward, nullptr));   // at the end: nothing
    EXPECT_EQ(s->get_value(), 6);
    EXPECT_TRUE(acts.empty());
    EXPECT_TRUE(list->action(list, ui_act_scroll_back, nullptr));
    EXPECT_EQ(s->get_value(), 5);
    frames(1);
    EXPECT_EQ(shown_items(list), (std::vector<u32>{5, 6, 7, 8}));
    // With no items left there is nothing to scroll, and the next frame must switch the slider
    // off.
    list->clear();
    frames(1);
    EXPECT_FALSE(s->active);   // too few items to scroll
}

// Both kinds must fire exactly once for a press and release of the key, only at different moments.
// The count is taken between the two events, and the total after them shows that neither fires
// twice.
TEST_F(toolkit_test, menu_buttons_fire_on_the_key_going_down_the_others_on_it_going_up)
{
    ui_window_t* w = open(
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 0\" \"button_type\" : \"menu\" } }\n"
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"2\" \"area\" : \"200 300 100 0\" \"button_type\" : \"check\" } }\n");
    ASSERT_NE(w, nullptr);
    struct row_t { const char* name; f32 x; u32 view; };
    for (const row_t& r : {row_t{"menu", 50, 1}, row_t{"check", 250, 2}}) {
        SCOPED_TRACE(r.name);
        acts.clear();
        mouse(ui_ev_mouse_move, r.x, 50, 0);
        key(ui_ev_key_down, ui_key_enter);
        const size_t after_down = acts.size();
        key(ui_ev_key_up, ui_key_enter);
        EXPECT_EQ(after_down, r.view == 1 ? 1u : 0u);
        ASSERT_EQ(acts.size(), 1u);
        EXPECT_EQ(acts[0].view, r.view);
    }
    // The one activation also turned the check button on, and it stays on after the key is
    // released.
    EXPECT_TRUE(static_cast<ui_button_t*>(w->find_view(2))->checked);
}

// Each object inside "maps" becomes an item: its "name" is shown and the object's own name is kept
// as the item's text. Code then selects by that inner name, so what is shown can change without
// breaking the selection.
TEST_F(toolkit_test, the_handler_fills_and_selects_a_dropdown_list)
{
    ui_window_t* w = open(
        "entity \"ui.comp.common.dropdown\" { evalues { \"id\" : \"7\" \"area\" : \"0 200 300 268\" }\n"
        "  entity \"ui.comp.common.list\" { evalues { \"id\" : \"8\" \"area\" : \"0 200 268 140\" } } }\n");
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from("maps { lake { name = \"Blue lake\" } hills { } woods { name = \"\" } }", -1, "maps"));
    auto* h = static_cast<basehdl_t*>(w->get_handler());
    ASSERT_TRUE(h->fill_list_from_def(7, pool.find("maps"), nullptr));
    ui_list_t* list = static_cast<ui_dropdown_t*>(w->find_view(7))->get_list();
    ASSERT_EQ(list->item_count(), 3u);
    ui_list_item_t item;
    item.mask = ui_item_pml | ui_item_text;
    ASSERT_TRUE(list->get_item(0, &item));
    EXPECT_STREQ(item.pml, "Blue lake");
    EXPECT_STREQ(item.text, "lake");
    ASSERT_TRUE(list->get_item(2, &item));
    EXPECT_STREQ(item.pml, "woods");   // an empty "name" shows the object's own name
    EXPECT_TRUE(h->select_list_text(7, "hills"));
    EXPECT_EQ(list->selection, 1);
    // Only the whole name counts. "hill" is the beginning of "hills" and must not be taken for it,
    // and a failed search leaves the selection as it was.
    EXPECT_FALSE(h->select_list_text(7, "hill"));   // no prefix match: the selection stays
    EXPECT_EQ(list->selection, 1);
    // No view has the id 99. The call has to refuse and log this before it looks at the
    // definitions, which are null here.
    EXPECT_FALSE(h->fill_list_from_def(99, nullptr, nullptr));
    EXPECT_EQ(log_count(msg_error, "[basehdl_t] view 99 is no drop-down with a list"), 1);
}

}  // namespace

namespace {

const entity_reg_t text_regs[] = {reg<ui_text_t>("ui.comp.text")};

class toolkit_text_test : public toolkit_test {
protected:
    void SetUp() override
    {
        toolkit_test::SetUp();
        for (const entity_reg_t& r : text_regs) ASSERT_TRUE(entity_register(&r));
    }
    // As in the other derived fixtures, the base removes the windows before this type is
    // unregistered.
    void TearDown() override
    {
        toolkit_test::TearDown();
        for (const entity_reg_t& r : text_regs) entity_unregister(&r);
    }
};

// Both texts are in layer 2 and so share one bin: "deer" gives four glyphs and "elk" three.
const char* const two_texts =
    "entity \"ui.comp.text\" { evalues { \"id\" : \"1\" \"area\" : \"0 200 100 0\" \"text\" : \"deer\" \"layer\" : \"2\" } }\n"
    "entity \"ui.comp.text\" { evalues { \"id\" : \"2\" \"area\" : \"0 200 50 0\" \"text\" : \"elk\" \"layer\" : \"2\" } }\n";

// Counts the renderings of one text. Setting a value only marks it as changed; the next frame
// renders once, however many values were set, and further frames reuse the result.
TEST_F(toolkit_text_test, a_text_renders_once_per_change)
{
    ui_window_t* w = open(two_texts);
    auto* t = static_cast<ui_text_t*>(w->find_view(1));
    frames(1);
    EXPECT_EQ(t->renders, 1u);
    ASSERT_TRUE(t->set_value("text", "stag"));
    ASSERT_TRUE(t->set_value("text", "hind"));
    EXPECT_EQ(t->renders, 1u);   // not before the next frame
    // Two frames after two changes give one rendering, so neither the second change nor the second
    // frame adds one.
    frames(2);
    EXPECT_EQ(t->renders, 2u);
    EXPECT_EQ(drawn(1), "hind");
    t->offset(10, 0, 0x2);       // a built text moves without rendering
    frames(1);
    EXPECT_EQ(t->renders, 2u);
    EXPECT_FLOAT_EQ(t->buffer.bounds.left, 10.0f);
    t->offset(10, 0, 0);         // without bit 2 it renders again
    frames(1);
    EXPECT_EQ(t->renders, 3u);
    ui_rect_t bounds;
    ASSERT_TRUE(t->set_value("text", "a<br>b"));
    t->get_bounds(&bounds);      // measuring renders at once
    EXPECT_EQ(t->renders, 4u);
    // Two lines of 16 hang down from the top at 100, which puts the lower edge at 68. get_bounds
    // cannot wait for a frame, because the caller needs the size of the new text now.
    EXPECT_FLOAT_EQ(bounds.bottom, 100.0f - 32.0f);
}

// Hiding a text must take its glyphs out of the shared bin without disturbing the other text. The
// frame marks the record, the first drawn() collects again and clears the mark, and the bin goes
// from seven glyphs to the four of "deer".
TEST_F(toolkit_text_test, hidden_texts_leave_their_layer_bin_and_mark_it_once)
{
    ui_window_t* w = open(two_texts);
    frames(1);
    EXPECT_EQ(drawn(1), "deer");
    EXPECT_EQ(drawn(2), "elk");
    ui_layer_record_t* record = w->find_layer(2, false);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->dirty);
    EXPECT_EQ(record->bin.count, 7u);   // both texts' glyphs, collected once
    w->find_view(2)->show(false);
    frames(1);
    EXPECT_TRUE(record->dirty);
    EXPECT_EQ(drawn(2), "");
    EXPECT_EQ(drawn(1), "deer");
    EXPECT_FALSE(record->dirty);
    frames(3);
    EXPECT_FALSE(record->dirty);        // nothing changed: no collecting
    EXPECT_EQ(record->bin.count, 4u);
}

TEST_F(toolkit_text_test, layer_records_keep_ascending_order)
{
    ui_window_t* w = open("");
    // With true a missing record is created. 5 is asked for twice and must give the same record,
    // so five requests make four records.
    for (i32 layer : {5, 1, 9, 5, 3}) ASSERT_NE(w->find_layer(layer, true), nullptr);
    ASSERT_EQ(w->layer_count, 4u);
    const i32 expected[] = {1, 3, 5, 9};
    // The records were asked for out of order and must be kept sorted by layer, since drawing goes
    // by that order.
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(w->layers[i].layer, expected[i]);
    EXPECT_TRUE(w->layers[0].fresh);
    // 4 would lie between two existing layers; without permission to create, the answer is null
    // and not a neighbour.
    EXPECT_EQ(w->find_layer(4, false), nullptr);
}

}  // namespace

namespace {

std::vector<std::string> sounds;   // "new <path>", "play <path>", "delete <path>"
// The position in this table serves as the sound's handle. Position 0 is left empty because 0 is
// what sound_new returns for a path it does not know.
const char* const sound_paths[] = {"", "/sounds/ui/close.ogg", "/sounds/ui/accept.ogg", "/sounds/ui/click.ogg"};
// Searches from 1, past the empty entry, and notes only sounds that were found. The handle it
// returns is the index the other two functions use to name the sound again.
intptr_t sound_new(const char* path)
{
    for (intptr_t i = 1; i < 4; ++i)
        if (std::string(path) == sound_paths[i]) {
            sounds.push_back(std::string("new ") + path);
            return i;
        }
    return 0;
}
void sound_play(intptr_t s) { sounds.push_back(std::string("play ") + sound_paths[s]); }
void sound_delete(intptr_t s) { sounds.push_back(std::string("delete ") + sound_paths[s]); }
// Replaces the real sound functions, so the test reads from a list of strings what would have been
// heard.
const ui_sound_ops_t recording_sounds = {&sound_new, &sound_play, &sound_delete};

// The handler makes its three sounds when its window opens, plays one for each activation or
// selection, and gives them back when the window goes. Which one it plays depends on the list the
// view's id is in; an id in none of them gets the click.
TEST_F(toolkit_test, activation_plays_the_sound_of_the_view_id)
{
    sounds.clear();
    // Has to come before the window is opened, because the sounds are created during opening.
    basehdl_set_sound_ops(&recording_sounds);
    ui_window_t* w = open("");
    EXPECT_EQ(sounds, (std::vector<std::string>{"new /sounds/ui/close.ogg", "new /sounds/ui/accept.ogg",
                                                "new /sounds/ui/click.ogg"}));
    auto* h = static_cast<basehdl_t*>(w->get_handler());
    ASSERT_TRUE(h->set_accept_id(1));
    ASSERT_TRUE(h->set_close_id(2));
    ASSERT_TRUE(h->set_silent_id(3));
    ASSERT_TRUE(h->set_accept_id(5));
    ASSERT_TRUE(h->set_close_id(5));   // the later list wins
    struct row_t { const char* name; u32 id; i32 code; bool mute; const char* played; };
    const row_t rows[] = {
        {"accept", 1, ui_act_activate, false, "play /sounds/ui/accept.ogg"},
        {"close", 2, ui_act_activate, false, "play /sounds/ui/close.ogg"},
        {"silent", 3, ui_act_activate, false, ""},
        {"other", 4, ui_act_activate, false, "play /sounds/ui/click.ogg"},
        {"accept_then_close", 5, ui_act_activate, false, "play /sounds/ui/close.ogg"},
        {"muted", 1, ui_act_activate, true, ""},
        {"item_selected", 9, ui_act_item_selected, false, "play /sounds/ui/click.ogg"},
        {"muted_selection", 9, ui_act_item_selected, true, ""},
        {"above_22_is_ignored", 4, ui_act_item_click, false, ""},
    };
    // One view is enough: the root lends itself under each id in turn, so no component has to
    // exist for the ids in the table.
    ui_view_t* view = w->root;
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        sounds.clear();
        const u32 root_id = view->id;
        view->id = r.id;
        h->mute = r.mute;
        EXPECT_FALSE(h->handle(view, r.code, nullptr));
        view->id = root_id;
        // The rows with nothing to play expect an empty list, which is compared as an empty
        // string.
        EXPECT_EQ(sounds.empty() ? std::string() : sounds.front(), r.played);
    }
    h->mute = false;
    sounds.clear();
    // Done here and not left to TearDown, because the deletions must still reach the recording
    // functions, which are taken out in the last line.
    ui_wremove_all();
    EXPECT_EQ(sounds, (std::vector<std::string>{"delete /sounds/ui/close.ogg", "delete /sounds/ui/accept.ogg",
                                                "delete /sounds/ui/click.ogg"}));
    basehdl_set_sound_ops(nullptr);
}

}  // namespace

namespace {

// A value set by a template would be overwritten if someone edited it on a component, so the
// templated classes mark it hidden. The same value on the class underneath has no template behind
// it and stays visible. The components are made directly, since only their value tables are read.
TEST(ui_common_values_t, values_the_templates_set_are_hidden_from_the_editor)
{
    struct row_t { const char* name; const evalue_def_t* common; const evalue_def_t* bare; const char* value; };
    ui_common_button_t button;
    ui_button_t bare_button;
    ui_common_slider_t slider;
    ui_common_frame_t frame;
    ui_border_t border;
    const row_t rows[] = {
        {"button", button.get_evalue_root(), bare_button.get_evalue_root(), "s2_pml"},
        {"slider", slider.get_evalue_root(), ui_slider_values(), "n_background"},
        {"frame", frame.get_evalue_root(), border.get_evalue_root(), "corner"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        // The value must exist in the table first; the flag checks below read through the returned
        // pointer.
        ASSERT_NE(evalue_find(r.common, r.value), nullptr);
        EXPECT_TRUE(evalue_find(r.common, r.value)->flags & ev_hidden);
        EXPECT_FALSE(evalue_find(r.bare, r.value)->flags & ev_hidden);
        EXPECT_NE(evalue_find(r.common, "look"), nullptr);
        EXPECT_NE(evalue_find(r.common, "tooltip"), nullptr);   // the view's values follow
    }
}

}  // namespace

namespace {

const char* const input_layout =
    "entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"1\" \"area\" : \"0 400 20 0\" } }\n";

// Glyphs get their places only when the line is laid out, so a frame has to run between setting
// the text and the first click. x 20 falls into the third glyph, 16 to 24, and gives cursor 2. A
// click far to the right gives 5, before the last letter, and not 6.
TEST_F(toolkit_test, a_click_puts_the_cursor_on_the_glyph_under_the_pointer)
{
    ui_window_t* w = open(input_layout);
    auto* line = static_cast<ui_inputline_t*>(w->find_view(1));
    line->set_text("abcdef", false);
    frames(1);
    struct row_t { const char* name; f32 x; f32 y; u32 cursor; };
    const row_t rows[] = {
        {"on_the_third_glyph", 20, 10, 2},    // glyphs are 8 wide from x 0
        {"beyond_the_text", 300, 10, 5},      // the nearest glyph of the line: the last
        {"on_the_first", 1, 10, 0},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        click(r.x, r.y);
        EXPECT_EQ(line->cursor_pos, r.cursor);
    }
}

// Sixty frames make one second. The first letter comes with the press, the repeats start at 0.75 s
// and follow every 0.05 s, which is about six or seven letters by then. The bounds of 4 and 7
// leave room for how the times fall on frames.
TEST_F(toolkit_test, a_held_key_repeats_after_a_delay)
{
    ui_window_t* w = open(input_layout);
    auto* line = static_cast<ui_inputline_t*>(w->find_view(1));
    w->set_focus(line);
    run_frames(1);   // 1/60 s a frame
    key(ui_ev_key_down, 30, 0, 'x');
    frames(40);      // 0.67 s: still the delay
    EXPECT_STREQ(line->get_text(), "x");
    frames(20);      // 1.0 s: repeating every 0.05 s since 0.75 s
    const size_t typed = std::strlen(line->get_text());
    EXPECT_GE(typed, 4u);
    EXPECT_LE(typed, 7u);
    // Only the release ends the repeating; without it the next thirty frames would add about ten
    // letters.
    key(ui_ev_key_up, 30);
    frames(30);
    EXPECT_EQ(std::strlen(line->get_text()), typed);   // released: no more
}

}  // namespace

namespace {

// The button and the input line name no layer and so share layer 0. The steps are those of the
// frame and the texts: a frame marks a change, drawing collects it, and an idle frame leaves the
// record alone.
TEST_F(toolkit_test, batched_components_draw_through_their_layer_bin)
{
    ui_window_t* w = open(
        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"3\" \"area\" : \"0 100 100 30\" \"value\" : \"go\" } }\n" +
        std::string(input_layout));
    frames(1);
    EXPECT_EQ(drawn(3), "go");
    ui_layer_record_t* record = w->find_layer(0, false);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->dirty);
    frames(1);
    EXPECT_FALSE(record->dirty);            // nothing changed
    mouse(ui_ev_mouse_move, 50, 50, 0);     // hovering changes the button's state
    frames(1);
    EXPECT_TRUE(record->dirty);
    EXPECT_EQ(drawn(3), "go");
    EXPECT_FALSE(record->dirty);
}

}  // namespace

namespace {

// A drop-down 7 over its list 8 of rows of 32 (268 down to 140), holding one item, after a frame.
ui_dropdown_t* dropdown_of_one(ui_window_t* w, const char* pml, const char* text, u32 data)
{
    // The layout must hold drop-down 7 with a list in it. The pass at the end lays out the item's
    // row, so callers can select or click right away.
    auto* d = static_cast<ui_dropdown_t*>(w->find_view(7));
    ui_list_item_t item;
    item.pml = pml;
    item.text = text;
    item.data = data;
    item.mask = ui_item_pml | ui_item_text | ui_item_data;
    (void)d->get_list()->insert_item(&item, 0);
    ui_windows_process();
    return d;
}
const char* const dropdown_layout =
    "entity \"ui.comp.common.dropdown\" { evalues { \"id\" : \"7\" \"area\" : \"0 200 300 268\" }\n"
    "  entity \"ui.comp.common.list\" { evalues { \"id\" : \"8\" \"area\" : \"0 200 268 140\" \"item_height\" : \"32\" } } }\n";

// The choice has to outlive the list's items. After clear() the strings it came from are gone, so
// the drop-down can only answer from its own copy, and that copy must include the data word.
TEST_F(toolkit_test, the_dropdown_keeps_its_own_copy_of_the_chosen_item)
{
    ui_window_t* w = open(dropdown_layout);
    ui_dropdown_t* d = dropdown_of_one(w, "Red deer", "red_deer", 7);
    ASSERT_TRUE(d->select_item(0));
    d->get_list()->clear();   // the list's arrays go; the choice stays
    ui_list_item_t chosen;
    ASSERT_TRUE(d->get_selected_item(&chosen));
    EXPECT_STREQ(chosen.pml, "Red deer");
    EXPECT_STREQ(chosen.text, "red_deer");
    EXPECT_EQ(chosen.data, 7u);
}

}  // namespace

namespace {

// Both portals load the same script, so the child windows need different names. The first gets
// "slave" and the second a number added to it; sharing one name would make them share one window.
TEST_F(toolkit_view_test, two_portals_each_host_their_child)
{
    write_file("/ui/child.esc",
               "entity \"ui.handler.probe\" { }\n"
               "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 50 0\" } }\n");
    ui_window_t* w = open(
        "entity \"ui.comp.portal\" { evalues { \"id\" : \"1\" \"area\" : \"0 300 500 400\" \"child\" : \"/ui/child.esc\" } }\n"
        "entity \"ui.comp.portal\" { evalues { \"id\" : \"2\" \"area\" : \"400 700 500 400\" \"child\" : \"/ui/child.esc\" } }\n");
    ASSERT_NE(w, nullptr);
    ui_window_t* first = static_cast<ui_portal_t*>(w->find_view(1))->get_child();
    ui_window_t* second = static_cast<ui_portal_t*>(w->find_view(2))->get_child();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->name, "slave");
    EXPECT_STREQ(second->name, "slave2");
}

}  // namespace

namespace {

// The hint of button 1 stays while views that are not the hint's enter with no tooltip or leave.
TEST_F(toolkit_test, the_hint_stays_for_an_empty_tooltip_and_another_views_leave)
{
    ui_window_t* w = open(hint_layout);
    auto* hint = static_cast<ui_common_text_t*>(w->find_view(999));
    ui_handler_t* handler = w->get_handler();
    mouse(ui_ev_mouse_move, 50, 50, 0);
    frames(1);
    ASSERT_STREQ(hint->value, "Go hunting");
    // The actions are sent to the handler directly, with button 2 as the sender and no parameter,
    // while the pointer still rests on button 1. Only the view whose hint is shown may clear it.
    for (const i32 code : {ui_act_enter, ui_act_leave, ui_act_item_leave}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(handler->handle(w->find_view(2), code, nullptr));
        frames(1);
        EXPECT_STREQ(hint->value, "Go hunting");
        EXPECT_EQ(drawn(999), "Go hunting");
    }
    mouse(ui_ev_mouse_move, 500, 50, 0);   // the hint's own view leaves
    EXPECT_STREQ(hint->value, " ");
}

// A drop-down whose list goes is left without a list, a selection or its activation, and
// takes no more clicks.
TEST_F(toolkit_test, a_dropdown_that_loses_its_list_turns_inactive)
{
    ui_window_t* w = open(dropdown_layout);
    ui_dropdown_t* d = dropdown_of_one(w, "red", "red", 0);
    ASSERT_TRUE(d->select_item(0));
    ASSERT_TRUE(d->is_active());
    // Removes the list behind the drop-down's back, as a handler might. The drop-down must notice
    // and let go of it, since it would otherwise hold a pointer to a view that is gone.
    w->remove_view(w->find_view(8));
    frames(1);
    EXPECT_EQ(d->get_list(), nullptr);
    EXPECT_FALSE(d->is_active());
    ui_list_item_t chosen;
    EXPECT_FALSE(d->get_selected_item(&chosen));
    acts.clear();
    // The click lands on the drop-down's own button. It may not open, send an action or capture
    // the mouse: with no list to close again, a capture would keep the mouse from the other views.
    click(100, 284);
    EXPECT_FALSE(d->open);
    EXPECT_TRUE(acts.empty());
    EXPECT_EQ(w->capture_view, nullptr);
}

// The plain button class under a name of its own, without the template handling of the common
// button, so the mark-up in the layout is what gets drawn.
constexpr entity_reg_t plain_button_reg = tk_entity_reg<ui_button_t>("test.ui.button");

// A new normal-state mark-up shows from the button's next frame on, not before.
TEST_F(toolkit_test, a_button_renders_again_for_a_new_n_pml)
{
    ASSERT_TRUE(entity_register(&plain_button_reg));
    ui_window_t* w = open("entity \"test.ui.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 0\" \"n_pml\" : \"Old\" } }\n");
    ASSERT_NE(w, nullptr);
    frames(1);
    EXPECT_EQ(drawn(1), "Old");
    ASSERT_TRUE(w->find_view(1)->set_value("n_pml", "New"));
    // Drawing without a frame in between must still give the old text: the new mark-up is rendered
    // in the frame, and drawing only collects what was rendered.
    EXPECT_EQ(drawn(1), "Old");
    frames(1);
    EXPECT_EQ(drawn(1), "New");
    // The type belongs to this test alone, so it removes its window and then the type itself, in
    // that order, before the fixture does its own clean-up.
    ui_wremove_all();
    (void)entity_unregister(&plain_button_reg);
}

}  // namespace
