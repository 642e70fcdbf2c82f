// What the benchmarks that run the whole game share: a clean host booted headless on the data the
// build ships, the module started and the demo valley ("map demo_hunt") entered, and the end of
// such a run.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>

#include "module/entry/game_client.h"
#include "module/entry/game_dl_ops.h"
#include "module/entry/game_module.h"
#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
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
    // The level loads behind its loading screen in some 20 to 60 frames; the bound is generous,
    // so that a loaded machine never makes a run miss its scene.
    for (int i = 0; i < 600; ++i) {
        (void)host_process_frame();
        const game_world_proc* w = game_client_ptr->world;
        if (w && w->bridge && w->bridge->scene_ready) break;
    }
    game_world_proc* w = game_client_ptr->world;
    return w && w->bridge && w->bridge->scene_ready ? w : nullptr;
}

// A clock's reading in milliseconds: CLOCK_PROCESS_CPUTIME_ID the processor time of the whole
// process, CLOCK_THREAD_CPUTIME_ID that of the calling thread.
inline double bench_clock_ms(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The wall clock in milliseconds.
inline double bench_wall_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Boots the program as it starts on the data folder the build ships ("-project <folder>", fixed
// 60 Hz frames) on the device given, "headless" or "mesa" (the GL device, added beside the
// headless one and chosen once the module is bound, as the program does): false when the module
// does not start. The run's home is the host folder home.
inline bool bench_boot(const char* device, const char* home)
{
    setenv("XDG_DOCUMENTS_DIR", home, 1);
    host_reset_all();
    (void)host_gfx_add_gl_device();
    host_time_use_fixed(1.0f / 60.0f);
    if (!tolv_engine_bind(host_module())) return false;
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0));
    host_set_binary_dir(TW_BIN_DIR);
    const char* argv[] = {"-project", TW_BIN_DIR "/data"};
    host_set_command_line(2, argv);
    dl_ops_t* ops = game_get_dl_ops();
    if (!ops->bind(host_module())) return false;
    const std::string choose = std::string("set r_device ") + device;
    tw_cmd_execute(choose.c_str());
    return ops->start() && ops->stage(0, 0, 0, 0);
}

// The text of a mission in the demo valley whose animals are count deer of the shipped species,
// bucks and does in turn, the i-th standing at place(i) (x and z on the ground) facing the way
// facing(i) names ("(1, 0, 0)").
template <typename place_t, typename facing_t>
std::string bench_herd_mission(int count, place_t place, facing_t facing)
{
    std::string text = "general { area = \"demo_hunt\" name = \"Bench\" time = 7 }\n"
                       "goals { slot0 = \"deer\" }\nanimals {\n";
    for (int i = 0; i < count; ++i) {
        int x = 0, z = 0;
        place(i, &x, &z);
        char line[256];
        std::snprintf(line, sizeof line,
                      "    deer%d { species = \"deer\" type = \"%s\" position = (%d, 60, %d) orientation = %s"
                      " scale = (1, 1, 1) score = 60 weight = 60 }\n",
                      i, i % 2 ? "doe" : "buck", x, z, facing(i));
        text += line;
    }
    return text + "}\n";
}

// Ends the processes of a run and leaves a clean host.
inline void bench_end_run()
{
    tw_process_terminate_all();
    while (host_process_frame()) {
    }
    host_reset_all();
}
