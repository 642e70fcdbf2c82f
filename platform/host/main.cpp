// tarnwold: the host program. Loads the game module, binds it, starts it, runs stage 0 and
// then the frame loop until every process has ended.
//
//   tarnwold [--frames N] [--frame-time S] [--module PATH] [--exec F:TEXT]... [--exec-file PATH]...
//            [--capture-audio PATH] [+command args...] [game parameters...]
//
// --frames N ends the run after N frames (every process is asked to terminate), for headless
// runs; N is a whole number from 0 up. --frame-time S is the game time a frame advances, in
// seconds (0 < S <= 1, 1/60 unless given), unless the GL device shows the game in a window,
// where frames follow the real time. --module PATH loads the module from PATH instead of
// game.so beside the program. "+command args..." is console text (up to the next "+" word) run
// once the game's start-up is done: after the command its start-up gives (the menu, or the world
// of "-map" or "-edit"), when that command has started the game's first world, so "+map X" plays
// as "-map X" does. Lines on standard input, when it is a terminal or a pipe, are run as they
// arrive, one before each frame. --exec F:TEXT runs the console text TEXT before frame F (1 is the
// first frame), for scripted runs that take pictures ("--exec 200:screenshot"); frame 0 is before
// the module starts, where a "set" waits for the game's variable ("--exec '0:set r_device mesa'"
// opens the video on the GL device). It may be given more than once; texts of the same frame run
// in their order. --exec-file PATH gives the "F:TEXT" lines of a file as as many --exec options, in
// their place among them (docs/formats/exec_file.md); with the host's input commands ("in_press W",
// "in_mouse 40 0") such a file plays a scripted hunt. --capture-audio PATH writes what the run
// plays to the WAV file PATH (16-bit stereo at s_mix_rate), mixed on the game's clock in place of
// any sound device, headless or not; the console's "snd_capture PATH" starts one during a run and
// "snd_capture" with no path ends it. Every other parameter is the game's and reaches it through
// cdl_argc / cdl_argv; "-project <folder>" also mounts that folder as the game's data at "/".
// Exit status: 0 on a clean quit; 1 when the command line is refused or the project folder
// cannot be mounted; 2 when the module cannot be loaded, 3 not bound, 4 not started, 5 when
// stage 0 fails. On every exit after loading, the module's processes are ended and the module
// is unloaded first.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/console_input.h"
#include "platform/host/gfx_devices.h"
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

// Ends whatever processes are left, unloads the module and lets the host and the engine go;
// returns the exit status.
int end_run(int status)
{
    tw_process_terminate_all();
    unload_game();
    host_reset_all();
    tolv_engine_unbind();
    return status;
}

// The program's own options, read off the command line.
struct options_t {
    long frame_limit = -1;               // frames to run; -1 runs until every process has ended
    f32 frame_time = 1.0f / 60.0f;       // s of game time a headless frame advances (0, 1]
    std::string module_path;             // empty: game.so beside the program
    std::string capture_path;            // --capture-audio: the run's mix to this WAV file
    std::vector<const char*> game_args;  // every other word, in order; borrowed from argv
    std::vector<std::string> commands;   // "+command arg..." texts, run after start-up
    std::vector<timed_command_t> timed;  // --exec and --exec-file: frame (from 1) and console text
};

// A frame's game time: a decimal number of seconds above 0 and at most 1.
bool read_frame_time(const char* word, f32* out)
{
    if (!word || !(std::isdigit(static_cast<unsigned char>(*word)) || *word == '.')) return false;
    char* end = nullptr;
    const double value = std::strtod(word, &end);
    if (*end != '\0' || !(value > 0.0 && value <= 1.0)) return false;
    *out = static_cast<f32>(value);
    return true;
}

// Runs the "+" words of the command line, in order.
void run_plus_commands(const std::vector<std::string>& commands)
{
    for (const std::string& command : commands) {
        tw_message("[host] command line: %s", command.c_str());
        tw_cmd_execute(command.c_str());
    }
}

// Runs the --exec texts of a frame.
void run_timed(const std::vector<timed_command_t>& timed, long frame)
{
    for (const auto& [at, text] : timed) {
        if (at != frame) continue;
        tw_message("[host] frame %ld: %s", at, text.c_str());
        tw_cmd_execute(text.c_str());
    }
}

// Reads the command line; false, with the reason, when an option is refused.
bool read_options(int argc, char** argv, options_t* out)
{
    // The program's options take their values first (so "--frames +5" is refused as a count),
    // then "+" words split the rest into console commands and the game's parameters.
    std::vector<char*> rest;
    for (int i = 1; i < argc; ++i) {
        const bool frames = std::strcmp(argv[i], "--frames") == 0;
        const bool module = std::strcmp(argv[i], "--module") == 0;
        const bool frame_time = std::strcmp(argv[i], "--frame-time") == 0;
        const bool exec = std::strcmp(argv[i], "--exec") == 0;
        const bool exec_file = std::strcmp(argv[i], "--exec-file") == 0;
        const bool capture = std::strcmp(argv[i], "--capture-audio") == 0;
        if (!frames && !module && !frame_time && !exec && !exec_file && !capture) {
            rest.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc) {
            tw_error("[host] option %s needs %s", argv[i],
                     frames       ? "a number of frames"
                     : frame_time ? "a number of seconds"
                     : exec       ? "a frame and console text (frame:text)"
                                  : "a path");
            return false;
        }
        const char* value = argv[++i];
        if (frames && !read_frame_count(value, &out->frame_limit)) {
            tw_error("[host] option --frames takes a whole number from 0 to %ld, not \"%s\"", LONG_MAX, value);
            return false;
        }
        if (frame_time && !read_frame_time(value, &out->frame_time)) {
            tw_error("[host] option --frame-time takes seconds above 0 and at most 1, not \"%s\"", value);
            return false;
        }
        if (exec && !read_timed_command(value, &out->timed)) {
            tw_error("[host] option --exec takes a frame and console text, as 200:screenshot, not \"%s\"", value);
            return false;
        }
        std::string why;
        if (exec_file && !read_exec_file(value, &out->timed, &why)) {
            tw_error("[host] option --exec-file cannot be used (%s)", why.c_str());
            return false;
        }
        if (capture) {
            if (!*value) {
                tw_error("[host] option --capture-audio needs a path");
                return false;
            }
            out->capture_path = value;
        }
        if (module) {
            if (!*value) {
                tw_error("[host] option --module needs a path");
                return false;
            }
            out->module_path = value;
        }
    }
    plus_commands_t words = split_plus_commands(static_cast<int>(rest.size()), rest.data());
    out->commands = std::move(words.commands);
    out->game_args = std::move(words.game_args);
    return true;
}

// Mounts the folder of "-project <folder>" at "/". True when there is none to mount.
bool mount_project(const std::vector<const char*>& game_args)
{
    for (size_t i = 0; i + 1 < game_args.size(); ++i) {
        if (std::strcmp(game_args[i], "-project") != 0) continue;
        const char* folder = game_args[i + 1];
        if (tw__vfs_mount_device("/", folder, 0, 0) < 0) {
            tw_error("[host] cannot mount the project folder %s (%s)", folder, tw_v_strerror(*tw_v_errno_addr()));
            return false;
        }
        tw_message("[host] project folder %s mounted at /", folder);
        return true;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    host_reset_all();   // the host's start state: the default device model, the UI's hooks
    (void)host_gfx_add_gl_device();   // "r_device mesa" draws with OpenGL
    host_sound_use_system_devices(true);   // SDL's sound devices, heard with a display
    host_messages_echo(true);
    options_t options;
    if (!read_options(argc, argv, &options)) {
        std::fprintf(stderr, "usage: tarnwold [--frames N] [--frame-time S] [--module PATH] [--exec F:TEXT]... "
                             "[--exec-file PATH]... [--capture-audio PATH] [+command args...] [game parameters...]\n");
        host_reset_all();
        return 1;
    }

    if (!options.capture_path.empty()) host_sound_capture_now(options.capture_path.c_str());
    const std::string folder = program_folder();
    // Headless frames take no time of their own: each advances the game by a fixed step, so a
    // run of n frames is n steps of play and two runs of the same input give the same frames.
    host_time_use_fixed(options.frame_time);
    host_set_binary_dir(folder.c_str());
    host_set_command_line(static_cast<int>(options.game_args.size()), options.game_args.data());
    if (!tolv_engine_bind(host_module())) {
        std::fprintf(stderr, "tarnwold: the engine library could not be bound\n");
        return 2;
    }
    if (!mount_project(options.game_args)) return end_run(1);

    std::string module_path = options.module_path.empty() ? folder + "/game.so" : options.module_path;
    if (!host_module_load(module_path.c_str(), &game_module)) return end_run(2);
    tw_message("[host] module game loaded from %s", module_path.c_str());
    host_process_on_all_ended([](void*) { all_ended = true; }, nullptr);
    dl_ops_t* ops = game_module.ops;
    if (!ops->bind(host_module())) {
        tw_error("[host] module game could not be bound");
        return end_run(3);
    }
    tw_message("[host] module game bound");
    run_timed(options.timed, 0);
    if (!ops->start()) {
        tw_error("[host] module game could not be started");
        return end_run(4);
    }
    tw_message("[host] module game started");
    if (!ops->stage(0, 0, 0, 0)) {
        tw_error("[host] stage 0 of module game failed");
        return end_run(5);
    }
    tw_message("[host] stage 0 done");
    // A player's window follows the real time; offscreen every frame is one fixed step.
    if (host_gl_in_window()) {
        host_time_use_real();
        tw_message("[host] the game runs in a window: frames follow the real time");
    }

    // Nothing in the program reads the recording device's call log: it keeps one frame's calls,
    // so memory stays flat however many frames run.
    host_gfx_log_frames_only(true);
    // Stage 0 ends with the game's start-up command (the menu, "-map" or "-edit") queued; the game
    // carries it out over its first frames, and it ends in the game's first world. A "+" word run
    // earlier is carried out before that world starts, which then replaces what the word started
    // ("+map" gives way to the menu's valley). So the "+" words wait for that world, a process
    // beyond those stage 0 left, and run before the frame after the one that added it.
    const i32 start_up_processes = host_process_count();
    bool plus_commands_run = options.commands.empty();
    console_input_t input(STDIN_FILENO);
    const long frame_limit = options.frame_limit;
    long frames = 0;
    while (host_process_count() > 0) {
        if (frame_limit >= 0 && frames >= frame_limit) {
            tw_message("[host] frame limit of %ld reached, terminating", frame_limit);
            tw_process_terminate_all();
            break;
        }
        if (!plus_commands_run && host_process_count() > start_up_processes) {
            run_plus_commands(options.commands);
            plus_commands_run = true;
        }
        (void)input.poll();
        run_timed(options.timed, frames + 1);
        host_process_frame();
        ++frames;
        if (frames == 1 || frames % 60 == 0) tw_verbose("[host] frame %ld", frames);
    }
    if (!plus_commands_run)
        tw_warning("[host] the command line's console text did not run: the run ended before the game's start-up was done");
    tw_message("[host] %ld frames run (%.3f s of game time), %s", frames, tw_sys_get_time(),
               all_ended ? "every process has ended" : "processes left");
    return end_run(0);
}
