// Bringing the whole host back to its start state.
#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"
#include "platform/host/input.h"
#include "tolv/ui_frame.h"

void host_reset_all()
{
    host_process_reset();
    host_cache_reset();
    host_console_reset();
    host_vfs_reset();
    host_dll_reset();
    host_input_reset();
    host_oswindow_reset();
    host_temp_reset();
    host_gfx_reset();
    host_sound_reset();
    host_settings_reset();
    host_time_reset();
    host_memory_reset();
    host_messages_reset();
    host_hide_name(nullptr);
    host_unimplemented_reset();
    // The UI's frame takes its input from the host's input and draws into the recording back end.
    static constexpr ui_host_hooks_t ui_hooks = {&host_input_next_ui_event, &host_gfx_draw_ui};
    ui_set_host_hooks(&ui_hooks);
}
