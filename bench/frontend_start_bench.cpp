// The front end's start, as the program starts on the data folder the build ships ("-project
// <folder>", headless device at 800 x 600): from before the host's reset to the end of the first
// frame that draws the main menu. Two cases with their own names:
// - "BM_frontend_first_start": the process's first start (files read from the disk's cache, the
//   C library's heap grown, every first use paid), one run, with its breakdown in counters, in
//   milliseconds of processor time: "reset" (the host's reset), "bind" (the engine's bind),
//   "mount" (the data folder mounted, the headless device chosen), "boot" (the module bound,
//   started and its stage 0), "level" (the frames of the front end's world, its valley, shadows,
//   shading and navigation, behind the loading bar, until the main menu's window is up with no
//   loading splash over it) and "first_frame" (the frame that first draws it so);
// - "BM_frontend_warm_start": the start of a warm process, the median of seven.
// The counter "frames" gives the frames run to the menu. The processes' end after each start is
// outside the clock.
// Run by hand on a Release build, one thread, pinned: taskset -c 2 frontend_start_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/demo_valley.h"
#include "bench/ratio_reporter.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

// The main menu is up and no loading splash lies over it: the player sees it.
bool main_menu_shown()
{
    const ui_window_t* w = ui_window_of(ui_wget("menu", "main"));
    return w && w->visible && !ui_get_splash();
}

// The steps of a start, in order, each with the processor time it took.
enum step_t { step_reset, step_bind, step_mount, step_boot, step_level, step_first_frame, step_count };
const char* const step_names[step_count] = {"reset", "bind", "mount", "boot", "level", "first_frame"};

// One start from the host's reset to the first frame that draws the main menu; false when the
// module does not start or the menu does not show. ms gets each step's time, frames the frames run.
bool start_front_end(double* ms, int* frames)
{
    double at = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID);
    const auto lap = [&](step_t step) {
        const double now = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID);
        ms[step] = now - at;
        at = now;
    };
    host_reset_all();
    host_time_use_fixed(1.0f / 60.0f);
    lap(step_reset);
    const bool bound = tolv_engine_bind(host_module());
    lap(step_bind);
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0));
    host_set_binary_dir(TW_BIN_DIR);
    tw_cmd_execute("set r_device headless");
    const char* argv[] = {"-project", TW_BIN_DIR "/data"};
    host_set_command_line(2, argv);
    lap(step_mount);
    dl_ops_t* ops = game_get_dl_ops();
    if (!bound || !ops->bind(host_module()) || !ops->start() || !ops->stage(0, 0, 0, 0)) return false;
    lap(step_boot);
    *frames = 0;
    while (!main_menu_shown() && *frames < 300) {
        (void)host_process_frame();
        ++*frames;
    }
    lap(step_level);
    (void)host_process_frame();   // the first frame that draws the menu
    ++*frames;
    lap(step_first_frame);
    return main_menu_shown();
}

bool started_once = false;

void use_home()
{
    const std::string home = std::filesystem::temp_directory_path().string() + "/tarnwold-frontend-bench";
    std::filesystem::create_directories(home);
    setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
    host_messages_echo(false);
}

void BM_frontend_first_start(benchmark::State& state)
{
    use_home();
    double ms[step_count] = {};
    int frames = 0;
    for (auto _ : state) {
        if (started_once) {
            state.SkipWithError("not the process's first start: run this case first, alone or before the others");
            break;
        }
        started_once = true;
        const bool shown = start_front_end(ms, &frames);
        state.PauseTiming();
        bench_end_run();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the module does not start or the main menu does not show");
            break;
        }
    }
    for (int s = 0; s < step_count; ++s) state.counters[step_names[s]] = ms[s];
    state.counters["frames"] = frames;
}
BENCHMARK(BM_frontend_first_start)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

void BM_frontend_warm_start(benchmark::State& state)
{
    use_home();
    double ms[step_count] = {};
    int frames = 0;
    // A process whose first start has not run yet starts once, untimed, to be warm.
    if (!started_once) {
        started_once = true;
        (void)start_front_end(ms, &frames);
        bench_end_run();
    }
    for (auto _ : state) {
        const bool shown = start_front_end(ms, &frames);
        state.PauseTiming();
        bench_end_run();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the module does not start or the main menu does not show");
            break;
        }
    }
    state.counters["frames"] = frames;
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
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path().string() + "/tarnwold-frontend-bench", ec);
    benchmark::Shutdown();
    return 0;
}
