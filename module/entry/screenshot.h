// Screenshots: the console command "screenshot" and the writer of the captured frame buffer into
// the next free "/screenshots/tarnwold_%05d.png".
#pragma once

#include "tolv/gfx_types.h"
#include "tolv/types.h"

constexpr i32 screenshot_max_files = 100000;   // tarnwold_00000.png .. tarnwold_99999.png

// A captured frame buffer (the renderer's record): 3 bytes a pixel, rows packed, top row first;
// width and height within [1, png_max_side].
using screen_capture_t = gfx_capture_t;

// Writes the capture as a PNG file under the first free number and plays the camera click.
// False, with a message, when the folder is full, a file cannot be created for another reason
// than an existing one, or the image cannot be written (the partial file is removed then).
[[nodiscard]] bool take_screenshot(const screen_capture_t* capture);
// Handler of the console command "screenshot": asks the renderer for a capture of the frame,
// handed to take_screenshot.
void screenshot_command();
