// A real frame buffer of the headless device for tests that draw: the window system started,
// the device and its desktop mode set, the main window made and its frame buffer created. The
// call log is cleared after, so the buffer is "fb1" and the log starts with the test's calls.
// host_reset_all takes it all down again. What was drawn is read back from the call log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"

inline gfx_fbuffer_t* open_test_fbuffer()
{
    gfx_device_t* device = host_gfx_find_device("gl", "headless");
    const gfx_pixelformat_t format{32, 24, gfx_pf_game_flags, 1};
    oswindow_t* window = nullptr;
    const bool ready = device && tw_oswindow_init("Tarnwold 3", "game", 100) && tw_gfx_init_devices() &&
                       tw_gfx_device_init(device) && tw_gfx_mode_init(device, -1, 0, false) &&
                       (window = tw_oswindow_create(oswindow_kind_main, nullptr, &format, 800, 600, false));
    gfx_fbuffer_t* fbuffer = ready ? tw_gfx_fbuffer_create(device, window, &format) : nullptr;
    EXPECT_NE(fbuffer, nullptr) << "the headless device gives no frame buffer";
    host_gfx_clear_calls();
    return fbuffer;
}

// The lines of the call log that begin with prefix, in order; every line for "".
inline std::vector<std::string> calls_starting(const char* prefix = "")
{
    std::vector<std::string> out;
    for (i32 i = 0; i < host_gfx_call_count(); ++i)
        if (std::string(host_gfx_call(i)).rfind(prefix, 0) == 0) out.push_back(host_gfx_call(i));
    return out;
}
