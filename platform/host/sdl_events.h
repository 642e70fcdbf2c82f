// The SDL2 window's events as the host's input: keys by their PC scan codes, the mouse's buttons
// (MOUSE1 left, MOUSE2 right, MOUSE3 middle), wheel steps, movement and pointer position, the
// joysticks' axes and buttons (the first four joysticks as JOYSTICK1 to JOYSTICK4, their buttons
// as JOY1 to JOY32), and the window's close, which asks the game to quit. Movement is summed over
// a frame's events; the window captures the pointer (SDL's relative mode) while the engine shows
// none (ui_pindex() < 0) and lets it go when one is shown. docs/formats/input.md lists the
// trigger codes.
#pragma once

#include "tolv/types.h"

// Takes every waiting event of the window (one call a frame, after the frame is shown); width
// and height are the window's pixels, which the pointer is scaled from to the UI's reference
// screen.
void sdl_events_pump(i32 width, i32 height);
// The trigger code of an SDL scan code (SDL_Scancode), 0 for a key without a trigger.
i32 sdl_key_trigger(i32 scancode);
// The trigger code of an SDL mouse button (SDL_BUTTON_LEFT ...), 0 for one without a trigger.
i32 sdl_button_trigger(i32 button);
