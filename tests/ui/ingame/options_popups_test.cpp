// The options pop-ups over their shipped layouts: the confirmation's countdown and buttons, and
// the input capture in key mode (keys, mouse and joystick buttons, reserved keys) and in axis
// mode on the host's scripted joystick (jitter, the rest position, directions, Escape).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/input.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tests/support/module_host.h"
#include "tolv/console.h"
#include "tolv/lcl.h"
#include "ui/ingame/mconfirmhdl.h"
#include "ui/ingame/minformerhdl.h"

namespace {

f32 popups_delta = 0.0f;   // the frame time the host reports
// The host table takes a plain function pointer, so the frame time comes from a file-level
// variable that a test sets before it runs frames.
f32 popups_lastdelta()
{
    return popups_delta;
}

std::string popups_countdown = "Keep? %.0f s";   // the countdown's translation
// The result points into popups_countdown, so a test changes that string before the window asks
// for it: assigning to it later could leave an earlier pointer dangling. Other keys get null, and
// the prompt tests then expect the key itself between @@ marks.
const char* popups_text(const char* key)
{
    return std::string(key) == "mm_confirmchanges" ? popups_countdown.c_str() : nullptr;
}

std::vector<std::string> popups_played;   // sounds played, by path
// Handle 1 is the close sound, 2 any other.
intptr_t popups_sound_create(const char* path)
{
    return std::string(path) == "/sounds/ui/close.ogg" ? 1 : 2;
}
// Turns the handle from popups_sound_create back into a word, so a test can compare the whole list
// of sounds with what it expects.
void popups_sound_play(intptr_t sound)
{
    popups_played.push_back(sound == 1 ? "close" : "other");
}
void popups_sound_destroy(intptr_t) {}
const ui_sound_ops_t popups_sounds = {&popups_sound_create, &popups_sound_play, &popups_sound_destroy};

// The two pop-up handlers and the common views, registered by SetUp before a window is inserted
// and unregistered by TearDown once the windows are gone.
const entity_reg_t popups_regs[] = {
    tk_entity_reg<mconfirmhdl_t>("ui.handler.options.confirm"),
    tk_entity_reg<minformerhdl_t>("ui.handler.options.informer"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
};

// Reads a layout from the source tree's data/ui. A file that fails to open raises no error here:
// it gives an empty string, and the trouble shows later, when the window is opened.
std::string popups_shipped(const char* name)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/ui/" + name);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class options_popups_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        // Binding hands back the fixture's own table, whose frame time entry is then replaced: the
        // pop-ups' clock moves by popups_delta a frame, not by real time.
        module_bind_host_table(&table).sys_get_lastdelta = &popups_lastdelta;
        // The file-level variables outlive a test, so each one is put back to its starting value
        // here.
        popups_delta = 0.0f;
        popups_countdown = "Keep? %.0f s";
        popups_played.clear();
        basehdl_set_sound_ops(&popups_sounds);
        lcl_api_request();
        previous_text = lcl_callback(&popups_text);
        for (const entity_reg_t& r : popups_regs) ASSERT_TRUE(entity_register(&r));
        ASSERT_TRUE(host->inp_init_devices());
        // The shipped text goes under the very path that open_confirm and open_informer pass to
        // ui_winsert.
        write_file(mconfirm_layout, popups_shipped("mconfirm.esc"));
        write_file(minformer_layout, popups_shipped("minformer.esc"));
    }
    void TearDown() override
    {
        // The windows go first, while the sounds, the text callback and the registered classes
        // they were built on are still in place.
        ui_wremove_all();
        (void)lcl_callback(previous_text);
        lcl_api_release();
        basehdl_set_sound_ops(nullptr);
        for (const entity_reg_t& r : popups_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    // Opens the confirmation modally and keeps its item for the visibility checks. Returns null,
    // with nothing shown, when the window has no confirmation handler.
    mconfirmhdl_t* open_confirm()
    {
        confirm_item = ui_winsert(mconfirm_group, mconfirm_name, 2, mconfirm_layout, false);
        mconfirmhdl_t* confirm = mconfirmhdl_of(confirm_item);
        if (confirm) (void)ui_wshow(confirm_item, ui_show_modal);
        return confirm;
    }
    // The capture pop-up in key or axis mode, shown as the controls tab shows it.
    minformerhdl_t* open_informer(bool axis)
    {
        informer_item = ui_winsert(minformer_group, minformer_name, 2, minformer_layout, false);
        minformerhdl_t* informer = minformerhdl_of(informer_item);
        if (!informer) return nullptr;
        // The capture mode is set before the window is shown, so the first frame already runs in
        // the right mode.
        if (axis) informer->start_axis_capture();
        else informer->start_key_capture();
        (void)ui_wshow(informer_item, ui_show_modal);
        return informer;
    }
    // An item without a window counts as not visible, so the null case needs no check of its own.
    static bool visible(c_item_t* item) { return ui_window_of(item) && ui_window_of(item)->visible; }
    static void set_joystick(const char* value) { ASSERT_TRUE(cvar_t::set(host->cvar_get("i_joystick1"), value)); }

    // The module works through this table from SetUp until TearDown sets the host to null, so it
    // has to live as long as the fixture.
    host_api_t table;
    lcl_text_fn previous_text = nullptr;
    c_item_t* confirm_item = nullptr;
    c_item_t* informer_item = nullptr;
};

// ---- Confirmation ----------------------------------------------------------------------------

TEST_F(options_popups_t, an_unanswered_confirmation_gives_up_after_30_seconds_with_keep_0)
{
    mconfirmhdl_t* confirm = open_confirm();
    ASSERT_NE(confirm, nullptr);
    popups_delta = 10.0f;
    // Each frame takes 10 s off the 30: the text reads 20, then 10, and the third frame reaches
    // zero and hides the window.
    frames(1);
    EXPECT_TRUE(visible(confirm_item));
    EXPECT_EQ(screen_value(ui_window_of(confirm_item), mconfirm_countdown_view), "Keep? 20 s");
    frames(1);
    EXPECT_TRUE(visible(confirm_item));
    EXPECT_EQ(screen_value(ui_window_of(confirm_item), mconfirm_countdown_view), "Keep? 10 s");
    frames(1);
    EXPECT_FALSE(visible(confirm_item));
    EXPECT_EQ(confirm->keep, 0);
}

TEST_F(options_popups_t, the_buttons_answer_and_a_new_question_starts_afresh)
{
    struct case_t { const char* name; u32 button; u8 keep; };
    const case_t cases[] = {{"keep", mconfirm_keep_view, 1}, {"revert", mconfirm_revert_view, 0}};
    mconfirmhdl_t* confirm = open_confirm();
    ASSERT_NE(confirm, nullptr);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        (void)ui_wshow(confirm_item, ui_show_modal);
        // Leaves 5 of the 30 seconds, so the button answers while the question is still open.
        popups_delta = 25.0f;
        frames(1);
        EXPECT_TRUE(screen_activate(ui_window_of(confirm_item), c.button));
        EXPECT_FALSE(visible(confirm_item));
        EXPECT_EQ(confirm->keep, c.keep);
        (void)ui_whide(confirm_item);
        (void)ui_wshow(confirm_item, ui_show_modal);   // a second mode change: 30 s again
        // After the "keep" case this was 1: showing the window again must clear the old answer, or
        // an unanswered question would count as a yes.
        EXPECT_EQ(confirm->keep, 0);
        // Had the count gone on from the last question, 25 s more would pass 30 and close the
        // window. Still being visible proves the restart.
        popups_delta = 25.0f;
        frames(1);
        EXPECT_TRUE(visible(confirm_item));
        (void)ui_whide(confirm_item);
    }
}

// The countdown's translation is a format for one real number: a translation asking for a text
// is shown as it stands, never handed the seconds as a pointer.
TEST_F(options_popups_t, a_countdown_translation_that_misfits_is_shown_as_it_stands)
{
    popups_countdown = "%s seconds left";
    ASSERT_NE(open_confirm(), nullptr);
    popups_delta = 1.0f;
    frames(1);
    EXPECT_EQ(screen_value(ui_window_of(confirm_item), mconfirm_countdown_view), "%s seconds left");
}

// ---- Input capture, key mode -----------------------------------------------------------------

// The input the player gives, as the window system delivers it, and the code captured.
TEST_F(options_popups_t, key_mode_captures_keys_and_buttons_by_their_codes)
{
    struct case_t { const char* name; ui_event_t event; i32 code; };
    auto key_up = [](u16 code) { ui_event_t e; e.type = ui_ev_key_up; e.key = code; return e; };
    // The point is the middle of the 1024 x 768 reference screen.
    auto mouse_up = [](u8 buttons) { ui_event_t e; e.type = ui_ev_mouse_up; e.x = 512; e.y = 384; e.buttons = buttons; return e; };
    // The buttons are a bit mask and the code is 280 plus the number of the lowest bit set: 0x1
    // gives 280, and 0x24, with bits 2 and 5 set, gives 282.
    auto joy_down = [](u32 buttons) { ui_event_t e; e.type = ui_ev_joy_down; e.joy_buttons = buttons; return e; };
    const case_t cases[] = {
        {"key_h", key_up(35), 35},
        {"left_button", mouse_up(ui_mouse_first), 262},
        {"right_button", mouse_up(ui_mouse_second), 263},
        {"middle_button", mouse_up(ui_mouse_third), 264},
        {"joystick_button_1", joy_down(0x1), 280},
        {"lowest_of_two_joystick_buttons", joy_down(0x24), 282},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        minformerhdl_t* informer = open_informer(false);
        ASSERT_NE(informer, nullptr);
        // The input call takes a pointer to a changeable event, so it gets a copy of the constant
        // case.
        ui_event_t event = c.event;
        (void)ui_windows_input(&event);
        EXPECT_EQ(informer->get_key(), c.code);
        EXPECT_FALSE(visible(informer_item));
        // A finished capture must also let go of the window's input, not just hide the window.
        EXPECT_EQ(ui_window_of(informer_item)->capture_view, nullptr);
        // The next case inserts a window of the same group and name, so this one has to go first.
        ASSERT_TRUE(ui_wremove(informer_item));
    }
}

TEST_F(options_popups_t, a_reserved_key_keeps_the_capture_open_with_the_close_sound)
{
    minformerhdl_t* informer = open_informer(false);
    ASSERT_NE(informer, nullptr);
    for (u16 reserved : {1, 5, 15, 63, 69, 87, 88}) {
        // Emptied for each key, so the comparison below proves that one refusal plays exactly one
        // sound.
        popups_played.clear();
        tap(reserved);
        EXPECT_TRUE(visible(informer_item)) << reserved;
        // -1 means that nothing has been captured yet.
        EXPECT_EQ(informer->get_key(), -1) << reserved;
        EXPECT_EQ(popups_played, std::vector<std::string>{"close"}) << reserved;
    }
    tap(10);   // '9' is free
    EXPECT_EQ(informer->get_key(), 10);
    EXPECT_FALSE(visible(informer_item));
}

TEST_F(options_popups_t, the_prompt_names_the_joystick_only_when_one_is_chosen)
{
    minformerhdl_t* informer = open_informer(false);
    ASSERT_NE(informer, nullptr);
    EXPECT_EQ(screen_value(ui_window_of(informer_item), minformer_prompt_view), "@@mm_presskeymouse@@");
    set_joystick("1");
    // The joystick is chosen while the window is open, so the capture is started again to pick the
    // new setting up and change the prompt.
    informer->start_key_capture();
    EXPECT_EQ(screen_value(ui_window_of(informer_item), minformer_prompt_view), "@@mm_presskeymousejoy@@");
    EXPECT_EQ(informer->joystick, 0);
}

// ---- Input capture, axis mode ----------------------------------------------------------------

// Each case scripts the second joystick's axes frame by frame from a rest position.
TEST_F(options_popups_t, axis_mode_takes_the_first_axis_pushed_well_past_its_rest)
{
    set_joystick("2");
    struct case_t {
        const char* name;
        std::vector<std::pair<i32, f32>> rest;                  // before the capture starts
        std::vector<std::vector<std::pair<i32, f32>>> frames;   // axis values, frame by frame
        i32 axis;
        i32 direction;
    };
    // The first move beyond jitter sets a new rest, and a later value must lie far enough from it.
    // From 0.2 to 0.8 is 0.6 and counts; from 0.4 to 0.8 is 0.4 and does not. In the jitter case
    // 0.009 is ignored, so axis 4's jump to 0.6 is itself the first move. The pedal travels from
    // 0.95 to 0.1, enough to be taken, yet its direction is 0, while a pull to -0.6 gives -1.
    const std::vector<case_t> cases = {
        {"jitter_starts_nothing", {}, {{{3, 0.009f}}, {{3, -0.009f}, {4, 0.6f}}, {{3, 0.0f}}}, -1, 0},
        {"a_push_after_the_first_move", {}, {{{4, 0.2f}}, {{4, 0.8f}}}, 4, 1},
        {"the_first_move_is_the_new_rest", {}, {{{4, 0.4f}}, {{4, 0.8f}}}, -1, 0},
        {"pulled_back", {}, {{{1, 0.05f}}, {{1, -0.6f}}}, 1, -1},
        {"a_pedal_resting_high", {{6, 1.0f}}, {{{6, 0.95f}}, {{6, 0.1f}}}, 6, 0},
        {"the_lowest_axis_wins", {}, {{{9, 0.05f}}, {{9, 0.9f}, {2, 0.9f}}}, 2, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted joystick is shared by the cases, so the axes are brought back to zero
        // before this case's rest position is laid on top.
        for (i32 axis = 0; axis < inp_joystick_axes; ++axis) ASSERT_TRUE(host_input_joystick_axis(2, axis, 0.0f));
        // Set before the capture opens, so that a pedal resting at 1.0 is not taken for a push.
        for (const auto& [axis, value] : c.rest) ASSERT_TRUE(host_input_joystick_axis(2, axis, value));
        minformerhdl_t* informer = open_informer(true);
        ASSERT_NE(informer, nullptr);
        EXPECT_EQ(informer->joystick, 2);
        for (const auto& frame : c.frames) {
            for (const auto& [axis, value] : frame) ASSERT_TRUE(host_input_joystick_axis(2, axis, value));
            frames(1);
        }
        // A value no case expects, so a direction left unwritten by get_axis fails the comparison.
        i32 direction = 99;
        EXPECT_EQ(informer->get_axis(&direction), c.axis);
        // A captured axis closes the window by itself; with none taken it stays open and waits.
        EXPECT_EQ(visible(informer_item), c.axis == -1);
        if (c.axis >= 0) { EXPECT_EQ(direction, c.direction); }
        ASSERT_TRUE(ui_wremove(informer_item));
    }
}

TEST_F(options_popups_t, escape_cancels_an_axis_capture_and_keys_are_not_captured)
{
    set_joystick("2");
    minformerhdl_t* informer = open_informer(true);
    ASSERT_NE(informer, nullptr);
    EXPECT_EQ(screen_value(ui_window_of(informer_item), minformer_prompt_view), "@@mm_movejoydesired@@");
    // The H key, which key mode would capture, leaves the window open here and get_key at -1.
    tap(35);
    EXPECT_TRUE(visible(informer_item));
    EXPECT_EQ(informer->get_key(), -1);
    tap(1);
    EXPECT_FALSE(visible(informer_item));
    i32 direction = 0;
    // The cancel is reported through get_axis, in place of an axis number, so a caller has to
    // check for it before using the result as one.
    EXPECT_EQ(informer->get_axis(&direction), minformer_axis_cancelled);
}

}  // namespace
