// libFuzzer target of a map's level script: the bytes are "/maps/fuzz/world.esc", which a new
// game world spawns as a level spawns its map script (every entity of the script created with
// its exposed values and initialised, the script registered as the level's map script), runs for
// a frame and ends, with every entity class of the game registered and the built data folder
// mounted at "/", so that the script's paths (a map folder, model definitions, sounds) reach
// the game's own files. Whatever the script holds, the world ends with nothing of it left
// behind (no process, no entity, no lock on the module), and a script that cannot be spawned
// is named.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "fuzz/fuzz_host.h"
#include "module/base/host_table.h"
#include "module/entry/game_dl_ops.h"
#include "module/module.h"
#include "world/world.h"

namespace {

constexpr const char* folder = "/maps/fuzz";
constexpr const char* script = "/maps/fuzz/world.esc";

std::string script_folder;   // host folder mounted at folder

void setup()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    fuzz_bind_host();
    host_set_binary_dir(TW_BIN_DIR);   // where the module's bind finds the model plug-in
    // The plug-in stays loaded for the whole run and is let go at exit, while the host's list of
    // libraries still stands, so that the leak check at exit finds its record freed.
    std::atexit(host_dll_reset);
    if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) std::abort();
    script_folder = fuzz_temp_folder("world-esc");
    if (tw__vfs_mount_device(folder, script_folder.c_str(), 1, 0) < 0) std::abort();
    // The module as the host loads it: its host functions bound, its classes and resource types
    // registered; no game client, so nothing draws.
    dl_ops_t* ops = game_get_dl_ops();
    if (!ops->bind(host_module()) || !ops->start()) std::abort();
}

// Whether a message of the level holds the text.
bool said(const char* text)
{
    for (i32 i = 0; i < tw_message_history_count(); ++i) {
        const char* line = tw_message_history(i, nullptr);
        if (line && std::strstr(line, text)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    {
        std::ofstream out(script_folder + "/world.esc", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fuzz_forget_messages();
    const i32 processes = host_process_count();
    // A world as the game client makes one for a level.
    void* memory = host->mem_sys_alloc(sizeof(game_world_proc));
    if (!memory) std::abort();
    auto* world = new (memory) game_world_proc();
    (void)host->process_add(world, 0);
    phys_set_default_filter(&world->phys, &cd_probe_filter);
    world->lock();
    if (world->spawn_script(folder, script, bridge_mode_scene)) fuzz_accept();
    else if (!said("script /maps/fuzz/world.esc cannot be spawned")) __builtin_trap();
    host_process_frame();
    world->end_world();
    (void)host->process_remove(world);
    world->unlock();
    host_process_frame();   // the ended world's process goes
    if (host_process_count() != processes) __builtin_trap();
    fuzz_forget_messages();
    return 0;
}
