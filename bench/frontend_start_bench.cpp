// The front end's start, as the program starts on the data folder the build ships ("-project
// <folder>", headless device at 800 x 600, its call log off as on a player's device): from before
// game.so is loaded (dlopen, as the program loads it) to the end of the first frame that draws the
// main menu. Two cases with their own names:
// - "BM_frontend_first_start": the process's first start (files read from the disk's cache, the
//   C library's heap grown, every first use paid), one run, with its breakdown in counters, in
//   milliseconds of processor time: "reset" (the host's reset), "engine" (the engine bound and the
//   data folder mounted), "load" (game.so loaded), "boot" (the module bound, started and its stage
//   0), "level" (the frames of the front end's world, its valley, shadows, shading and
//   navigation, behind the loading bar, until the main menu's window is up with no loading splash
//   over it) and "first_frame" (the frame that first draws it so); "decoding" is the part of them
//   the host spent opening and decoding sound, "decoded_frames" the frames of sound it decoded
//   and "setups" the decoder set-ups it made ready; "faults" the process's minor page faults over
//   the whole start (fresh pages the kernel maps) and "kernel" the processor time of the start
//   spent in the kernel (about half of a first start's);
// - "BM_frontend_warm_start": the start of a warm process (game.so already loaded), the median of
//   seven.
// The counter "frames" gives the frames run to the menu. The processes' end after each start is
// outside the clock. The main prints the first start's breakdown.
// Run by hand on a Release build, one thread, pinned: taskset -c 2 frontend_start_bench. Under
// callgrind each step of the first start is a dump of its own, named after it:
//   valgrind --tool=callgrind --dump-instr=no frontend_start_bench --benchmark_filter=first
//   grep -H -e '^desc: Trigger' -e '^totals' callgrind.out.*
// and the decoding's instructions are the inclusive cost of ov_read, ov_open_callbacks and
// vorbis_synthesis_init in them (callgrind_annotate --inclusive=yes).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/demo_valley.h"
#include "bench/ratio_reporter.h"
#include "platform/host/module_loader.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define STEP_DUMP(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define STEP_DUMP(name)
#endif

namespace {

// The main menu is up and no loading splash lies over it: the player sees it.
bool main_menu_shown()
{
    const ui_window_t* w = ui_window_of(ui_wget("menu", "main"));
    return w && w->visible && !ui_get_splash();
}

// The steps of a start, in order, each with the processor time it took.
enum step_t { step_reset, step_engine, step_load, step_boot, step_level, step_first_frame, step_count };
const char* const step_names[step_count] = {"reset", "engine", "load", "boot", "level", "first_frame"};
const char* const step_dumps[step_count] = {"start: reset", "start: engine", "start: load", "start: boot",
                                            "start: level", "start: first_frame"};

// The process's minor page faults so far.
long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The process's processor time in the kernel so far, in milliseconds.
double kernel_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) * 1e3 + static_cast<double>(usage.ru_stime.tv_usec) * 1e-3;
}

// What one start measured.
struct start_t {
    double ms[step_count] = {};        // processor time of the whole process
    long faults[step_count] = {};      // minor page faults of the whole process
    double kernel_ms = 0.0;            // of the whole start, the processor time in the kernel
    int frames = 0;                    // frames run to the menu, the first that draws it included
    host_sound_decoding_t decoding;    // what the host decoded, and its processor time
};

host_loaded_module_t game_module;   // game.so, loaded by the first start and kept

// One start from the host's reset to the first frame that draws the main menu; false when the
// module does not load or start, or the menu does not show.
bool start_front_end(start_t* out)
{
    long faults_at = minor_faults();
    const double kernel_at = kernel_ms();
    double at = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID);
    STEP_DUMP("before the start");
    const auto lap = [&](step_t step) {
        const double now = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID);
        const long faults_now = minor_faults();
        out->ms[step] = now - at;
        out->faults[step] = faults_now - faults_at;
        STEP_DUMP(step_dumps[step]);
        faults_at = minor_faults();
        at = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID);
    };
    // In the program's order: the host, the engine and the data folder, then the module.
    host_reset_all();
    host_gfx_log_calls(false);   // a player's device keeps no log of its calls
    host_time_use_fixed(1.0f / 60.0f);
    host_set_binary_dir(TW_BIN_DIR);
    const char* argv[] = {"-project", TW_BIN_DIR "/data"};
    host_set_command_line(2, argv);
    lap(step_reset);
    const bool bound = tolv_engine_bind(host_module());
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0));
    tw_cmd_execute("set r_device headless");
    lap(step_engine);
    const bool loaded = game_module.ops || host_module_load(TW_BIN_DIR "/game.so", &game_module);
    lap(step_load);
    if (!bound || !loaded) return false;
    dl_ops_t* ops = game_module.ops;
    if (!ops->bind(host_module()) || !ops->start() || !ops->stage(0, 0, 0, 0)) return false;
    lap(step_boot);
    out->frames = 0;
    while (!main_menu_shown() && out->frames < 300) {
        (void)host_process_frame();
        ++out->frames;
    }
    lap(step_level);
    (void)host_process_frame();   // the first frame that draws the menu
    ++out->frames;
    lap(step_first_frame);
    out->kernel_ms = kernel_ms() - kernel_at;
    out->decoding = host_sound_decoding();
    return main_menu_shown();
}

bool started_once = false;
start_t first_start;
bool first_start_done = false;

void use_home()
{
    const std::string home = std::filesystem::temp_directory_path().string() + "/tarnwold-frontend-bench";
    std::filesystem::create_directories(home);
    setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
    host_messages_echo(false);
}

void count_start(benchmark::State& state, const start_t& start, bool steps)
{
    if (steps)
        for (int s = 0; s < step_count; ++s) state.counters[step_names[s]] = start.ms[s];
    state.counters["decoding"] = start.decoding.seconds * 1e3;
    state.counters["decoded_frames"] = static_cast<double>(start.decoding.frames);
    state.counters["setups"] = start.decoding.setups;
    state.counters["frames"] = start.frames;
    long faults = 0;
    for (long f : start.faults) faults += f;
    state.counters["faults"] = static_cast<double>(faults);
    state.counters["kernel"] = start.kernel_ms;
}

void BM_frontend_first_start(benchmark::State& state)
{
    use_home();
    start_t start;
    for (auto _ : state) {
        if (started_once) {
            state.SkipWithError("not the process's first start: run this case first, alone or before the others");
            break;
        }
        started_once = true;
        const bool shown = start_front_end(&start);
        state.PauseTiming();
        bench_end_run();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the module does not start or the main menu does not show");
            break;
        }
        first_start = start;
        first_start_done = true;
    }
    count_start(state, start, true);
}
BENCHMARK(BM_frontend_first_start)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

void BM_frontend_warm_start(benchmark::State& state)
{
    use_home();
    start_t start;
    // A process whose first start has not run yet starts once, untimed, to be warm.
    if (!started_once) {
        started_once = true;
        (void)start_front_end(&start);
        bench_end_run();
    }
    for (auto _ : state) {
        const bool shown = start_front_end(&start);
        state.PauseTiming();
        bench_end_run();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the module does not start or the main menu does not show");
            break;
        }
    }
    count_start(state, start, false);
}
BENCHMARK(BM_frontend_warm_start)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_frontend_first_start", "BM_frontend_warm_start"}) {
        const auto t = reporter.ns.find(name);
        if (t != reporter.ns.end()) std::printf("%-24s %8.1f ms of processor time\n", name, t->second);
    }
    if (first_start_done) {
        const start_t& s = first_start;
        std::printf("\nThe first start, step by step (processor time of the process):\n");
        double total_ms = 0.0;
        long total_faults = 0;
        for (int i = 0; i < step_count; ++i) {
            total_ms += s.ms[i];
            total_faults += s.faults[i];
            std::printf("  %-12s %8.2f ms %6ld minor faults\n", step_names[i], s.ms[i], s.faults[i]);
        }
        std::printf("  %-12s %8.2f ms %6ld minor faults\n", "whole", total_ms, total_faults);
        std::printf("  of it in the kernel: %.1f ms (the clock's ticks are coarse)\n", s.kernel_ms);
        std::printf("  of it opening and decoding sound: %.2f ms, %lld frames of sound decoded, %d decoder set-ups; "
                    "%d frames to the menu\n", s.decoding.seconds * 1e3, static_cast<long long>(s.decoding.frames),
                    s.decoding.setups, s.frames);
    }
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path().string() + "/tarnwold-frontend-bench", ec);
    benchmark::Shutdown();
    return 0;
}
