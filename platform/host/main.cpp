// tarnwold: the host program. Loads the game module, binds it, starts it, runs stage 0 and
// then the frame loop until every process has ended.
//
//   tarnwold [--frames N] [--module PATH] [game parameters...]
//
// --frames N ends the run after N frames (every process is asked to terminate), for headless
// runs. Every other parameter is the game's and reaches it through cdl_argc / cdl_argv;
// "-project <folder>" also mounts that folder as the game's data at "/".
// Exit status: 0 on a clean quit; 2 when the module cannot be loaded, 3 not bound, 4 not
// started, 5 when stage 0 fails.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/module_loader.h"
#include "tolv/engine.h"

namespace {

host_loaded_module_t game_module;

std::string program_folder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    std::string folder(path);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? "." : folder.substr(0, slash);
}

bool all_ended = false;   // every process, the module's lifetime process last, has ended

// The module is unloaded here, at the program's top level, never from inside a call into it.
void unload_game()
{
    if (!game_module.handle) return;
    host_module_unload(&game_module);
    tw_message("[host] module game unloaded");
}

}  // namespace

int main(int argc, char** argv)
{
    long frame_limit = -1;
    std::string module_path;
    std::vector<const char*> game_args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frame_limit = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
            module_path = argv[++i];
        } else {
            game_args.push_back(argv[i]);
        }
    }

    const std::string folder = program_folder();
    host_messages_echo(true);
    host_time_use_real();
    host_set_binary_dir(folder.c_str());
    host_set_command_line(static_cast<int>(game_args.size()), game_args.data());
    if (!tolv_engine_bind(host_module())) {
        std::fprintf(stderr, "tarnwold: the engine library could not be bound\n");
        return 2;
    }
    for (size_t i = 0; i + 1 < game_args.size(); ++i) {
        if (std::strcmp(game_args[i], "-project") == 0) {
            if (tw__vfs_mount_device("/", game_args[i + 1], 0, 0) < 0)
                tw_error("[host] cannot mount the project folder %s", game_args[i + 1]);
            else
                tw_message("[host] project folder %s mounted at /", game_args[i + 1]);
            break;
        }
    }

    if (module_path.empty()) module_path = folder + "/game.so";
    if (!host_module_load(module_path.c_str(), &game_module)) return 2;
    tw_message("[host] module game loaded from %s", module_path.c_str());
    host_process_on_all_ended([](void*) { all_ended = true; }, nullptr);
    dl_ops_t* ops = game_module.ops;
    if (!ops->bind(host_module())) {
        tw_error("[host] module game could not be bound");
        return 3;
    }
    tw_message("[host] module game bound");
    if (!ops->start()) {
        tw_error("[host] module game could not be started");
        return 4;
    }
    tw_message("[host] module game started");
    if (!ops->stage(0, 0, 0, 0)) {
        tw_error("[host] stage 0 of module game failed");
        tw_process_terminate_all();
        unload_game();
        return 5;
    }
    tw_message("[host] stage 0 done");

    long frames = 0;
    while (host_process_count() > 0) {
        if (frame_limit >= 0 && frames >= frame_limit) {
            tw_message("[host] frame limit of %ld reached, terminating", frame_limit);
            tw_process_terminate_all();
            break;
        }
        host_process_frame();
        ++frames;
        if (frames == 1 || frames % 60 == 0) tw_verbose("[host] frame %ld", frames);
    }
    tw_message("[host] %ld frames run, %s", frames, all_ended ? "every process has ended" : "processes left");
    unload_game();
    host_reset_all();
    tolv_engine_unbind();
    return 0;
}
