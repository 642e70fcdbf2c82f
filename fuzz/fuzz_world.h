// Set-up of the fuzz targets that reach a reader through a running game world, as a level does:
// the module bound and started as the host loads it (its host functions, its entity classes and
// resource types; no game client, so nothing draws), the built data folder mounted at "/", and
// over it a folder of the run's own into which a target writes its input at the path the reader
// maps. A world spawns a level script, runs its frames and ends with nothing of it left behind
// (no process, no entity); a script that cannot be spawned is named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

#include "fuzz/fuzz_host.h"
#include "module/base/host_table.h"
#include "module/entry/game_dl_ops.h"
#include "module/module.h"
#include "world/world.h"

// The host folder mounted at "/" above the data folder; made once a run.
inline const std::string& fuzz_world_overlay()
{
    static std::string overlay;
    if (!overlay.empty()) return overlay;
    fuzz_bind_host();
    host_set_binary_dir(TW_BIN_DIR);   // where the module's bind finds the model plug-in
    // The plug-in stays loaded for the whole run and is let go at exit, while the host's list of
    // libraries still stands, so that the leak check at exit finds its record freed.
    std::atexit(host_dll_reset);
    if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) std::abort();
    overlay = fuzz_temp_folder("world");
    if (tw__vfs_mount_device("/", overlay.c_str(), 1, 0) < 0) std::abort();
    dl_ops_t* ops = game_get_dl_ops();
    if (!ops->bind(host_module()) || !ops->start()) std::abort();
    return overlay;
}

// Writes the bytes at the virtual path (e.g. "/defs/player.def") of the overlay, over the
// shipped file of that path.
inline void fuzz_world_write(const char* path, const void* data, size_t size)
{
    fuzz_write_at(fuzz_world_overlay(), path, data, size);
}

// How a world takes its script: as a level's map script (registered as the level's), or as the
// game client runs the helpers every level shares before the level loads.
enum class fuzz_spawn_t { map_script, game_support };

// A world as the game client makes one for a level, spawning the script of the folder (both
// virtual paths) and running the frames, then handing the world to during (when given) while it
// stands; the world then ends and its process goes. Whether the script was spawned; a map script
// that was not must be named.
inline bool fuzz_world_run(const char* folder, const char* script, int frames,
                           fuzz_spawn_t how = fuzz_spawn_t::map_script, void (*during)(game_world_proc*) = nullptr)
{
    (void)fuzz_world_overlay();
    const i32 processes = host_process_count();
    void* memory = host->mem_sys_alloc(sizeof(game_world_proc));
    if (!memory) std::abort();
    auto* world = new (memory) game_world_proc();
    (void)host->process_add(world, 0);
    phys_set_default_filter(&world->phys, &cd_probe_filter);
    world->lock();
    bool spawned = false;
    if (how == fuzz_spawn_t::map_script) {
        spawned = world->spawn_script(folder, script, bridge_mode_scene);
        if (!spawned && !fuzz_said((std::string("script ") + script + " cannot be spawned").c_str())) __builtin_trap();
    } else {
        c_item_t* item = world->spawn(script);
        spawned = item && world->init_eblock(item);
    }
    for (int i = 0; i < frames; ++i) host_process_frame();
    if (during) during(world);
    world->end_world();
    (void)host->process_remove(world);
    world->unlock();
    host_process_frame();   // the ended world's process goes
    if (host_process_count() != processes) __builtin_trap();
    return spawned;
}
