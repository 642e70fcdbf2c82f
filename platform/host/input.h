// The host's headless input as tests drive and inspect it: the trigger table, presses and
// releases of triggers, and the input frame that impulse edges belong to. Nothing here is
// visible to the game module. docs/formats/input.md lists the trigger codes and names and the
// layout of stored bindings.
//
// After host_reset_all: no impulse, no binding, devices not initialised, the application
// active, input not frozen and impulses handled.
#pragma once

#include "platform/host/host.h"
#include "tolv/ui_types.h"

// The whole trigger table in ascending code order; count receives the number of triggers.
TOLV_API const inp_trigger_t* host_input_triggers(i32* count);

// Reports the state of a trigger as a device would: a key or button is pressed with any
// non-zero value (taken as 1) and released with 0; a mouse movement direction adds the distance
// moved (>= 0) to its movement, and 0 stops it. A press that brings a trigger from 0 to non-zero
// marks its impulse as activated for the next input frame, or runs its bound command at once.
// Keys and buttons keep their value until they are reported again; movement lasts for the
// frame that begins after it (the movements reported before it add up) and is gone at the start
// of the frame after, unless more came. False, with nothing changed, for an unknown code, a
// value that is negative or not a number, a movement that would no longer be finite once
// scaled by the settings and added to what its direction holds, or while input is not taken.
TOLV_API bool host_input_press(i32 code, f32 value);
// Caps Lock's state as the keyboard holds it (the SDL2 window tells it with each key, so that a
// lock switched elsewhere is followed). A press of CAPS switches it; letters then type as
// capitals, and small again with Shift held.
TOLV_API void host_input_set_caps_lock(bool on);
// Whether input is taken now: the devices initialised, the application active and input not
// frozen.
TOLV_API bool host_input_taken();

// The headless joysticks (1 to inp_joystick_count, all present): sets an axis (0 to
// inp_joystick_axes - 1) to a value from -1 to 1, as the stick or pedal would report it; the
// joystick's record (_inp_get_trigger_code of inp_joystick_code + joystick) reads it at once.
// Axes rest at 0 after host_input_reset. False, with nothing changed, for another joystick,
// axis or value.
TOLV_API bool host_input_joystick_axis(i32 joystick, i32 axis, f32 value);

// Starts the next input frame: the impulses activated by presses since the previous call are
// the ones inp_impulse_is_activated reports until the call after, and mouse movement that the
// previous frame took goes back to 0. Called once at the start of every frame, before any
// process runs.
TOLV_API void host_input_next_frame();

// The UI's input: every change a press reports is also queued as a UI event (keys down and up
// with the character they type, as Shift and Caps Lock turn it on the US layout; MOUSE1, MOUSE2 and MOUSE3 down and up at the pointer with the UI's
// bits ui_mouse_first, ui_mouse_second and ui_mouse_third, one button each; JOY1 to JOY8 down and
// up with bit n for JOYn+1; mouse movement moving the pointer), and the UI's frame takes them in
// order. The pointer starts at the centre of the
// reference screen. host_input_move_pointer puts it at (x, y), clamped to the reference screen,
// as a scripted absolute mouse would; false while input is not taken.
TOLV_API bool host_input_move_pointer(f32 x, f32 y);
// Takes the oldest waiting UI event; false when none is left.
TOLV_API bool host_input_next_ui_event(ui_event_t* out);

// The host's input commands of the console (in_press, in_release, in_mouse, in_pointer;
// platform/host/input_commands.cpp), which the console registers with its own; count receives
// their number.
TOLV_API cmd_t* host_input_commands(i32* count);
