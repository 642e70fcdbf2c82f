// libFuzzer target of "/hw_caps.def": the bytes are the stored capabilities of the rendering
// devices, which the start's video opening applies to the headless device (common_proc's
// video_open: the object named after the device gives each capability setting a text, which the
// setting takes or refuses). The device's capabilities are then stored over the file, and the next
// opening reads that file back to the same settings: whatever the file held, what is stored is a
// file the game reads again to the same values. The shipped file is the seed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_world.h"
#include "module/entry/common_proc.h"
#include "platform/host/gfx_devices.h"

namespace {

// The headless device opened in a window, as the default settings open it; the texts of its
// capability settings, or none when it did not open.
bool open_device(common_proc* proc, std::vector<std::string>* texts)
{
    host_gfx_reset();
    host_gfx_log_calls(false);
    if (!tw_gfx_init_devices()) std::abort();
    video_settings s;
    s.set("gl", "headless", "800x600x32", false);
    texts->clear();
    if (!proc->video_open(s)) return false;
    for (gfx_device_setting_t* cap = tw_gfx_device_get_hw_state(proc->device); cap; cap = cap->next) {
        char text[256] = {};
        if (cap->get_text) cap->get_text(cap, text, sizeof text, 0);
        texts->emplace_back(text);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_world_write("/hw_caps.def", data, size);
    static common_proc* proc = [] {
        if (!tw_oswindow_init("Tarnwold 3", "game", 100)) std::abort();
        return new common_proc(0);   // lives for the whole run
    }();
    std::vector<std::string> applied, again;
    if (open_device(proc, &applied)) {
        fuzz_accept();
        if (!proc->store_hw_caps()) __builtin_trap();
        proc->video_shutdown();
        if (!open_device(proc, &again) || again != applied) __builtin_trap();
    }
    proc->video_shutdown();
    fuzz_forget_messages();
    return 0;
}
