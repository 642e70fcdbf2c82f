// The video output the game asks for: rendering driver and device by name, fullscreen or a
// window, and the mode (size, colour depth, refresh rate). A plain record, copied whole.
#pragma once

#include "tolv/types.h"

struct video_settings {
    static constexpr u32 name_size = 128;   // characters of a name, terminator included

    char driver[name_size];   // rendering driver name, compared without regard to case
    char device[name_size];   // rendering device name; no match means the driver's first device
    bool fullscreen;          // true: a fullscreen mode of the device; false: a window
    i32 width;                // pixels
    i32 height;               // pixels
    i32 bits;                 // bits per pixel
    i32 refresh;              // Hz; 0 means the device's default rate

    // Fills the record from console values: the names (cut at 127 characters), fullscreen, and
    // the mode text "WxHxBxR" split at each 'x'. Parts that are missing or empty keep the
    // defaults 640, 480, 16 and 60: "800x600" gives 800, 600, 16, 60.
    void set(const char* driver_name, const char* device_name, const char* mode, bool want_fullscreen);
};
