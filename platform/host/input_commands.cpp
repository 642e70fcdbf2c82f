// The host's input as console commands, for scripts that play without a keyboard or mouse
// ("--exec-file", the hunt driver of the testkit): they report trigger states through
// host_input_press and host_input_move_pointer exactly as a device would.
//
//   in_press <trigger> [value]   a key or button down (any value above 0), or a movement
//                                direction moved by value (1 unless given)
//   in_release <trigger>         the trigger back to 0
//   in_mouse <dx> <dy>           the mouse moved, in pixels: x to the right, y down the screen,
//                                as a window reports it (MOUSERIGHT/MOUSELEFT, MOUSEUP/MOUSEDOWN)
//   in_pointer <x> <y>           the pointer put at a point of the UI's reference screen (y up)
//
// Triggers are named as in the trigger table (docs/formats/input.md), without regard to case. A
// name the table does not have, a joystick, a value that is no number from 0 up, a movement too
// large to add up, or input that is not taken (devices off, application inactive, input frozen)
// is reported and changes nothing.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/host/input.h"

namespace {

constexpr i32 mouse_left_code = 256;    // the four movement directions: left, right, up, down
constexpr i32 mouse_right_code = 257;
constexpr i32 mouse_up_code = 258;
constexpr i32 mouse_down_code = 259;

// A console word as a finite number; false for anything else ("", "1x", "nan", "inf").
bool read_number(const char* word, f32* out)
{
    if (!word || !*word) return false;
    char* end = nullptr;
    const f32 value = std::strtof(word, &end);
    if (*end != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// The trigger a command names, or null (reported) for a name the table lacks or a joystick.
const inp_trigger_t* named_trigger(const char* command, const char* name)
{
    const inp_trigger_t* trigger = tw__inp_get_trigger_name(name);
    if (!trigger) {
        tw_warning("[input] %s: no trigger named \"%s\"", command, name);
        return nullptr;
    }
    if (trigger->flags & inp_trigger_device) {
        tw_warning("[input] %s: %s is a joystick, not a key, button or movement", command, trigger->name);
        return nullptr;
    }
    return trigger;
}

// Why the host's input refused a report: input not taken, or a movement too large to add up.
void report_refusal(const char* command, const char* what)
{
    if (!host_input_taken())
        tw_warning("[input] %s%s: input is not taken now (devices off, inactive or frozen)", command, what);
    else
        tw_warning("[input] %s%s: the movement is too large to add up", command, what);
}

// Reports the trigger's state; a refusal of the host's input is reported.
void press(const char* command, const inp_trigger_t* trigger, f32 value)
{
    char what[64];
    std::snprintf(what, sizeof what, " %s", trigger->name);
    if (!host_input_press(trigger->code, value)) report_refusal(command, what);
}

// in_press <trigger> [value]
void in_press_command()
{
    if (tw_cmd_argc() != 2 && tw_cmd_argc() != 3) {
        tw_warning("[console] usage: in_press <trigger> [value]");
        return;
    }
    const inp_trigger_t* trigger = named_trigger("in_press", tw_cmd_argv(1));
    if (!trigger) return;
    f32 value = 1.0f;
    if (tw_cmd_argc() == 3 && (!read_number(tw_cmd_argv(2), &value) || value < 0.0f)) {
        tw_warning("[input] in_press: \"%s\" is no value for %s (a number from 0 up)", tw_cmd_argv(2), trigger->name);
        return;
    }
    press("in_press", trigger, value);
}

// in_release <trigger>
void in_release_command()
{
    if (tw_cmd_argc() != 2) {
        tw_warning("[console] usage: in_release <trigger>");
        return;
    }
    if (const inp_trigger_t* trigger = named_trigger("in_release", tw_cmd_argv(1))) press("in_release", trigger, 0.0f);
}

// The two numbers of a command taking a pair; a wrong count or a word that is no number gets
// the command's usage and false.
bool read_pair(const char* usage, f32* first, f32* second)
{
    if (tw_cmd_argc() == 3 && read_number(tw_cmd_argv(1), first) && read_number(tw_cmd_argv(2), second)) return true;
    tw_warning("[console] usage: %s", usage);
    return false;
}

// in_mouse <dx> <dy>
void in_mouse_command()
{
    f32 dx = 0.0f;
    f32 dy = 0.0f;
    if (!read_pair("in_mouse <dx> <dy> (pixels, y down the screen)", &dx, &dy)) return;
    const i32 across = dx < 0.0f ? mouse_left_code : mouse_right_code;
    const i32 along = dy < 0.0f ? mouse_down_code : mouse_up_code;
    bool taken = true;
    if (dx != 0.0f) taken = host_input_press(across, std::fabs(dx)) && taken;
    if (dy != 0.0f) taken = host_input_press(along, std::fabs(dy)) && taken;
    if (!taken) report_refusal("in_mouse", "");
}

// in_pointer <x> <y>
void in_pointer_command()
{
    f32 x = 0.0f;
    f32 y = 0.0f;
    if (!read_pair("in_pointer <x> <y> (the UI's reference screen, y up)", &x, &y)) return;
    if (!host_input_move_pointer(x, y)) tw_warning("[input] in_pointer: input is not taken now (devices off, inactive or frozen)");
}

cmd_t input_commands[] = {
    {"in_press", &in_press_command, {nullptr, nullptr}},
    {"in_release", &in_release_command, {nullptr, nullptr}},
    {"in_mouse", &in_mouse_command, {nullptr, nullptr}},
    {"in_pointer", &in_pointer_command, {nullptr, nullptr}},
};

}  // namespace

cmd_t* host_input_commands(i32* count)
{
    *count = static_cast<i32>(sizeof input_commands / sizeof input_commands[0]);
    return input_commands;
}
