// Records of the host's input system as the game sees them: the impulse table the game hands
// over at start-up, and the trigger and impulse records that the look-ups return. The host owns
// every record it returns; they stay valid until the host's input is reset.
#pragma once

#include "tolv/types.h"

class def_pool_t;

constexpr i32 inp_name_size = 32;       // bytes of an impulse or trigger name, terminator included
constexpr i32 inp_command_size = 128;   // bytes of a bound command's text, terminator included
constexpr i32 inp_trigger_codes = 327;  // trigger codes are below this
constexpr i32 inp_joystick_code = 322;  // the record of joystick n (1 to inp_joystick_count) is
                                        //   code inp_joystick_code + n
constexpr i32 inp_joystick_count = 4;   // joysticks the host knows
constexpr i32 inp_joystick_axes = 16;   // axes of a joystick

// One row of the impulse table handed to inp_init_input; the row {0, nullptr} ends the table.
struct inp_impulse_def_t {
    i32 number;            // impulse number the game polls [> 0]
    const char* name;      // binding name, for example "forward"; compared without regard to case
};

// Trigger flags.
constexpr u32 inp_trigger_nonchar = 1;   // a key that types no character (shift, F1, arrows)
constexpr u32 inp_trigger_mouse = 2;     // a mouse button, wheel step or mouse movement
constexpr u32 inp_trigger_analog = 4;    // reports a value other than 0 and 1 (mouse movement)
constexpr u32 inp_trigger_joystick = 8;  // a joystick button, or a joystick itself
constexpr u32 inp_trigger_device = 16;   // a joystick as a whole: its axes; never pressed or bound

// A physical trigger: a key, a mouse button, a wheel step, a mouse movement direction, a
// joystick button, or a joystick as a whole (whose record carries its axes).
// Keys are keyboard scan codes (docs/formats/input.md lists every code and name).
struct inp_trigger_t {
    i32 code;              // trigger code [1, inp_trigger_codes)
    const char* name;      // upper-case name, for example "F12", "MOUSE1", "PGDN": what bindings,
                           //   definition texts and the input commands use; static text
    const char* label;     // the name a player reads, for example "F12", "Left mouse button",
                           //   "Page down": what the UI shows for the trigger; static text
    char character;        // lower-case character the key types, 0 for none
    u32 flags;             // inp_trigger_* bits
    const f32* axes = nullptr;   // a joystick's inp_joystick_axes values, live, each -1 to 1;
                                 //   null for every other trigger
};

// A named impulse registered by the game.
struct inp_impulse_t {
    i32 number;                   // impulse number [> 0]
    char name[inp_name_size];     // binding name as registered
};
