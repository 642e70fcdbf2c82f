// What the benchmarks that run the whole game share: a clean host booted headless on the data the
// build ships, the module started and the demo valley ("map demo_hunt") entered, and the end of
// such a run.
#pragma once

#include <initializer_list>

#include "module/entry/game_client.h"
#include "module/entry/game_dl_ops.h"
#include "module/entry/game_module.h"
#include "module/game_world_proc.h"
#include "platform/host/host.h"
#include "tolv/engine.h"

// Boots with fixed 60 Hz frames, runs the console settings given after "set r_device headless",
// and enters the demo valley ("map demo_hunt", or the console text given as enter, such as the
// "start" of a mission in the valley, whose file may lie in a host folder mounted at the virtual
// path mount_at): its world once play can begin, else null.
inline game_world_proc* bench_enter_demo_valley(std::initializer_list<const char*> settings = {},
                                                const char* enter = "map demo_hunt", const char* mount_at = nullptr,
                                                const char* mount_folder = nullptr)
{
    host_reset_all();
    host_time_use_fixed(1.0f / 60.0f);
    if (!tolv_engine_bind(host_module())) return nullptr;
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0));
    if (mount_at && tw__vfs_mount_device(mount_at, mount_folder, 0, 0) < 0) return nullptr;
    host_set_binary_dir(TW_BIN_DIR);   // where the model plug-in is found
    tw_cmd_execute("set r_device headless");
    for (const char* setting : settings) tw_cmd_execute(setting);
    const char* argv[] = {"tarnwold"};
    host_set_command_line(1, argv);
    dl_ops_t* ops = game_get_dl_ops();
    if (!ops->bind(host_module()) || !ops->start() || !ops->stage(0, 0, 0, 0) || !game_client_ptr) return nullptr;
    for (int i = 0; i < 2; ++i) (void)host_process_frame();
    tw_cmd_execute(enter);
    for (int i = 0; i < 120; ++i) {
        (void)host_process_frame();
        const game_world_proc* w = game_client_ptr->world;
        if (w && w->bridge && w->bridge->scene_ready) break;
    }
    game_world_proc* w = game_client_ptr->world;
    return w && w->bridge && w->bridge->scene_ready ? w : nullptr;
}

// Ends the processes of a run and leaves a clean host.
inline void bench_end_run()
{
    tw_process_terminate_all();
    while (host_process_frame()) {
    }
    host_reset_all();
}
