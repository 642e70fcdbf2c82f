// The host's input commands of the console: in_press, in_release, in_mouse and in_pointer report
// trigger states as a device would; refused names and values change nothing. Mouse movement adds
// up before a frame and is gone once a frame has taken it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/input.h"
#include "testkit/testkit.h"
#include "tolv/engine.h"

namespace {

constexpr i32 forward = 100, mleft = 110, mright = 111, mlookup = 112, mlookdown = 113, fire = 130;

const inp_impulse_def_t impulses[] = {
    {forward, "forward"}, {mleft, "mleft"}, {mright, "mright"}, {mlookup, "mlookup"}, {mlookdown, "mlookdown"},
    {fire, "weap_fire"}, {0, nullptr},
};

// A clean host with devices, the impulses above and the default controls' bindings of them.
class input_commands_t : public testing::Test {
protected:
    void SetUp() override
    {
        host_reset_all();
        ASSERT_TRUE(tolv_engine_bind(host_module()));
        ASSERT_TRUE(tw_inp_init_devices());
        ASSERT_TRUE(tw_inp_init_input(impulses));
        for (const auto& [trigger, impulse] : std::vector<std::pair<const char*, const char*>>{
                 {"W", "forward"}, {"MOUSELEFT", "mleft"}, {"MOUSERIGHT", "mright"}, {"MOUSEUP", "mlookdown"},
                 {"MOUSEDOWN", "mlookup"}, {"MOUSE1", "weap_fire"}})
            ASSERT_TRUE(tw__inp_bind_impulse(tw__inp_get_trigger_name(trigger), tw__inp_get_impulse_name(impulse)));
        host_messages_reset();
    }
    void TearDown() override { host_reset_all(); }

    static std::vector<f32> values()
    {
        std::vector<f32> out;
        for (i32 i : {forward, mleft, mright, mlookup, mlookdown, fire}) out.push_back(tw_inp_impulse_value(i));
        return out;
    }
    static std::vector<std::string> warnings()
    {
        std::vector<std::string> out;
        for (const log_line_t& line : log_lines())
            if (line.level >= msg_warning) out.push_back(line.text);
        return out;
    }
};

struct command_case_t {
    const char* name;
    const char* text;                // console text run on the clean host
    std::vector<f32> values;         // forward, mleft, mright, mlookup, mlookdown, weap_fire
    const char* warning;             // the one warning, or null for none
};

const command_case_t command_cases[] = {
    {"press_a_key", "in_press W", {1, 0, 0, 0, 0, 0}, nullptr},
    {"any_value_presses_a_key_names_in_any_case", "in_press w 0.25", {1, 0, 0, 0, 0, 0}, nullptr},
    {"release_a_key", "in_press W; in_press MOUSE1; in_release w", {0, 0, 0, 0, 0, 1}, nullptr},
    {"press_a_movement_by_its_distance", "in_press MOUSERIGHT 7.5", {0, 0, 7.5f, 0, 0, 0}, nullptr},
    // x to the right, y down the screen: down is MOUSEUP, which looks down.
    {"mouse_right_and_down", "in_mouse 30 20", {0, 0, 30, 0, 20, 0}, nullptr},
    {"mouse_left_and_up", "in_mouse -12 -4", {0, 12, 0, 4, 0, 0}, nullptr},
    {"movements_before_a_frame_add_up", "in_mouse 30 20; in_mouse 10 5; in_mouse -3 0", {0, 3, 40, 0, 25, 0}, nullptr},
    {"unknown_name", "in_press WW", {0, 0, 0, 0, 0, 0}, "[input] in_press: no trigger named \"WW\""},
    {"negative_value", "in_press W -1", {0, 0, 0, 0, 0, 0}, "[input] in_press: \"-1\" is no value for W (a number from 0 up)"},
    {"value_not_a_number", "in_press W 1x", {0, 0, 0, 0, 0, 0}, "[input] in_press: \"1x\" is no value for W (a number from 0 up)"},
    {"infinite_value", "in_press MOUSERIGHT inf", {0, 0, 0, 0, 0, 0},
     "[input] in_press: \"inf\" is no value for MOUSERIGHT (a number from 0 up)"},
    // Finite reports whose sum over the frame would not be: the one that overflows is refused.
    {"movement_summing_past_the_largest_number", "in_mouse 3e38 0; in_mouse 3e38 0", {0, 0, 3e38f, 0, 0, 0},
     "[input] in_mouse: the movement is too large to add up"},
    {"pressed_movement_summing_past_the_largest_number", "in_press MOUSEUP 3e38; in_press MOUSEUP 3e38",
     {0, 0, 0, 0, 3e38f, 0}, "[input] in_press MOUSEUP: the movement is too large to add up"},
    {"a_joystick", "in_press joystick1", {0, 0, 0, 0, 0, 0},
     "[input] in_press: JOYSTICK1 is a joystick, not a key, button or movement"},
    {"release_unknown_name", "in_press W; in_release WW", {1, 0, 0, 0, 0, 0}, "[input] in_release: no trigger named \"WW\""},
    {"press_without_a_name", "in_press", {0, 0, 0, 0, 0, 0}, "[console] usage: in_press <trigger> [value]"},
    {"release_with_two_names", "in_press W; in_release W MOUSE1", {1, 0, 0, 0, 0, 0}, "[console] usage: in_release <trigger>"},
    {"mouse_with_one_distance", "in_mouse 5", {0, 0, 0, 0, 0, 0}, "[console] usage: in_mouse <dx> <dy> (pixels, y down the screen)"},
    {"mouse_not_a_number", "in_mouse 5 nan", {0, 0, 0, 0, 0, 0}, "[console] usage: in_mouse <dx> <dy> (pixels, y down the screen)"},
};

class input_command_case_t : public input_commands_t, public testing::WithParamInterface<command_case_t> {};

TEST_P(input_command_case_t, reports_the_trigger_or_refuses_with_nothing_changed)
{
    const command_case_t& c = GetParam();
    tw_cmd_execute(c.text);
    EXPECT_EQ(values(), c.values);
    if (c.warning) {
        EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
    } else {
        EXPECT_TRUE(warnings().empty()) << warnings()[0];
    }
}

INSTANTIATE_TEST_SUITE_P(cases, input_command_case_t, testing::ValuesIn(command_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key stays down over frames; movement lasts for the frame that begins after it, and the
// movement that comes during a frame starts a new sum, taken by the next frame.
TEST_F(input_commands_t, movement_is_gone_once_a_frame_has_taken_it_and_keys_stay)
{
    tw_cmd_execute("in_press W; in_mouse 30 0; in_mouse 10 0");
    host_input_next_frame();   // frame 1 takes 40
    EXPECT_EQ(tw_inp_impulse_value(mright), 40.0f);
    EXPECT_TRUE(tw_inp_impulse_is_activated(mright));
    tw_cmd_execute("in_mouse 5 0");   // during frame 1: a new sum for frame 2
    EXPECT_EQ(tw_inp_impulse_value(mright), 5.0f);
    host_input_next_frame();
    EXPECT_EQ(tw_inp_impulse_value(mright), 5.0f);
    EXPECT_TRUE(tw_inp_impulse_is_activated(mright));   // raised again from the new sum
    host_input_next_frame();
    EXPECT_EQ(tw_inp_impulse_value(mright), 0.0f);
    EXPECT_EQ(tw_inp_impulse_value(forward), 1.0f);
    host_input_next_frame();
    EXPECT_EQ(tw_inp_impulse_value(forward), 1.0f);
}

// The pointer goes where in_pointer puts it, on the reference screen (y up); movement down the
// screen moves it down. Refused texts and frozen input leave it and every trigger alone.
TEST_F(input_commands_t, the_pointer_follows_in_pointer_and_movement)
{
    tw_cmd_execute("in_pointer 100 200; in_mouse 10 30; in_pointer 1 x");
    std::vector<std::pair<f32, f32>> moves;
    ui_event_t e;
    while (host_input_next_ui_event(&e))
        if (e.type == ui_ev_mouse_move) moves.emplace_back(e.x, e.y);
    EXPECT_EQ(moves, (std::vector<std::pair<f32, f32>>{{100, 200}, {110, 200}, {110, 170}}));
    EXPECT_EQ(warnings(), std::vector<std::string>{"[console] usage: in_pointer <x> <y> (the UI's reference screen, y up)"});

    host_messages_reset();
    tw_inp_freeze_input();
    tw_cmd_execute("in_press W; in_mouse 5 5; in_pointer 3 3");
    EXPECT_FALSE(host_input_next_ui_event(&e));
    tw_inp_thaw_input();
    EXPECT_EQ(values(), (std::vector<f32>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(warnings(), (std::vector<std::string>{"[input] in_press W: input is not taken now (devices off, inactive or frozen)",
                                                    "[input] in_mouse: input is not taken now (devices off, inactive or frozen)",
                                                    "[input] in_pointer: input is not taken now (devices off, inactive or frozen)"}));
}

// The player's m_invert still swaps what the mouse's vertical movement looks at.
TEST_F(input_commands_t, m_invert_swaps_up_and_down)
{
    tw_cmd_execute("set m_invert 1; in_mouse 0 20");
    EXPECT_EQ(tw_inp_impulse_value(mlookup), 20.0f);
    EXPECT_EQ(tw_inp_impulse_value(mlookdown), 0.0f);
}

}  // namespace
