// The first 300 frames of the main menu and of a level, as a player waits through them: the
// program starts on the data folder the build ships ("-project <folder>", 800 x 600, fixed 60 Hz
// frames) and runs the front end's first 300 frames ("menu" cases), or runs the front end until
// its main menu shows, enters the demo hunt from the console ("map demo_hunt") and runs that
// level's first 300 frames ("hunt" cases). Each scene on the headless device and on the GL device
// (Mesa's llvmpipe, offscreen): "BM_menu_headless", "BM_hunt_headless", "BM_menu_gl",
// "BM_hunt_gl".
// Each frame (one host_process_frame) is timed in processor time of the whole process (the
// drivers' threads included) and on the wall clock. The main prints, per case, the first ten
// frames, then the worst frame and the 95th percentile of the frames after the loading screen
// (the frames from the first one without the loading splash on). The counters give the loading
// frames, the worst frame after them (its number and processor time) and that percentile.
// Run by hand on a Release build, pinned to one core for the headless cases: taskset -c 2
// first_frames_bench --benchmark_filter=headless. The GL cases need Mesa's EGL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/demo_valley.h"
#include "platform/host/gfx_devices.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr int timed_frames = 300;
constexpr int shown_frames = 10;

struct frame_t {
    double cpu_ms = 0.0;      // the whole process
    double thread_ms = 0.0;   // the game's own thread: the drivers' worker threads left out
    double wall_ms = 0.0;
    bool loading = false;   // the loading splash was up after the frame
};

struct run_t {
    std::vector<frame_t> frames;
    int loading_end = 0;   // index of the first frame after the loading screen
};

std::map<std::string, run_t> runs;

bool window_up(const char* group, const char* name)
{
    const ui_window_t* w = ui_window_of(ui_wget(group, name));
    return w && w->visible;
}

frame_t timed_frame()
{
    frame_t f;
    const double c0 = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID);
    const double t0 = bench_clock_ms(CLOCK_THREAD_CPUTIME_ID), w0 = bench_wall_ms();
    (void)host_process_frame();
    f.cpu_ms = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID) - c0;
    f.thread_ms = bench_clock_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
    f.wall_ms = bench_wall_ms() - w0;
    f.loading = ui_get_splash() != nullptr;
    return f;
}

void first_frames(benchmark::State& state, const char* name, const char* device, bool hunt)
{
    const std::string home = std::filesystem::temp_directory_path().string() + "/tarnwold-first-frames-bench";
    std::filesystem::create_directories(home);
    host_messages_echo(false);
    run_t run;
    for (auto _ : state) {
        if (!bench_boot(device, home.c_str())) {
            state.SkipWithError("the module does not start on this device");
            break;
        }
        host_gfx_log_calls(false);
        if (hunt) {
            state.PauseTiming();
            for (int i = 0; i < timed_frames && !window_up("menu", "main"); ++i) (void)host_process_frame();
            tw_cmd_execute("map demo_hunt");
            state.ResumeTiming();
        }
        run.frames.clear();
        for (int i = 0; i < timed_frames; ++i) run.frames.push_back(timed_frame());
        state.PauseTiming();
        bench_end_run();
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    if (run.frames.empty()) return;
    for (size_t i = 0; i < run.frames.size(); ++i)
        if (run.frames[i].loading) run.loading_end = static_cast<int>(i) + 1;
    std::vector<double> after;
    int worst = run.loading_end;
    for (size_t i = static_cast<size_t>(run.loading_end); i < run.frames.size(); ++i) {
        after.push_back(run.frames[i].cpu_ms);
        if (run.frames[i].cpu_ms > run.frames[static_cast<size_t>(worst)].cpu_ms) worst = static_cast<int>(i);
    }
    std::sort(after.begin(), after.end());
    state.counters["loading_frames"] = run.loading_end;
    if (!after.empty()) {
        state.counters["worst_frame"] = worst + 1;
        state.counters["worst_ms"] = run.frames[static_cast<size_t>(worst)].cpu_ms;
        state.counters["p95_ms"] = after[std::min(after.size() - 1, after.size() * 95 / 100)];
    }
    runs[name] = run;
}

void BM_menu_headless(benchmark::State& state) { first_frames(state, "BM_menu_headless", "headless", false); }
void BM_hunt_headless(benchmark::State& state) { first_frames(state, "BM_hunt_headless", "headless", true); }
void BM_menu_gl(benchmark::State& state) { first_frames(state, "BM_menu_gl", "mesa", false); }
void BM_hunt_gl(benchmark::State& state) { first_frames(state, "BM_hunt_gl", "mesa", true); }
BENCHMARK(BM_menu_headless)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_hunt_headless)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_menu_gl)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_hunt_gl)->Unit(benchmark::kMillisecond)->Iterations(1);

// The percentile of the frames after the loading screen, on the given clock.
double percentile(const run_t& run, double frame_t::*clock, int percent)
{
    std::vector<double> after;
    for (size_t i = static_cast<size_t>(run.loading_end); i < run.frames.size(); ++i)
        after.push_back(run.frames[i].*clock);
    if (after.empty()) return 0.0;
    std::sort(after.begin(), after.end());
    return after[std::min(after.size() - 1, after.size() * static_cast<size_t>(percent) / 100)];
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [name, run] : runs) {
        std::printf("\n%s: %zu frames, %d behind the loading screen\n", name.c_str(), run.frames.size(),
                    run.loading_end);
        std::printf("  frame    cpu ms thread ms   wall ms\n");
        for (size_t i = 0; i < run.frames.size() && i < static_cast<size_t>(shown_frames); ++i)
            std::printf("  %5zu %9.1f %9.1f %9.1f%s\n", i + 1, run.frames[i].cpu_ms, run.frames[i].thread_ms,
                        run.frames[i].wall_ms, run.frames[i].loading ? "  (loading)" : "");
        if (static_cast<size_t>(run.loading_end) >= run.frames.size()) continue;
        for (double frame_t::*clock : {&frame_t::cpu_ms, &frame_t::thread_ms, &frame_t::wall_ms}) {
            size_t worst = static_cast<size_t>(run.loading_end);
            for (size_t i = worst; i < run.frames.size(); ++i)
                if (run.frames[i].*clock > run.frames[worst].*clock) worst = i;
            std::printf("  after the loading screen, %-6s: worst %6.1f ms (frame %3zu), 95th percentile %6.1f ms\n",
                        clock == &frame_t::cpu_ms ? "cpu" : clock == &frame_t::thread_ms ? "thread" : "wall",
                        run.frames[worst].*clock, worst + 1, percentile(run, clock, 95));
        }
        // The frames after the loading screen that took twice the percentile or more, to look into.
        const double slow = 2.0 * percentile(run, &frame_t::thread_ms, 95);
        std::printf("  slow frames (game thread over %.1f ms):", slow);
        for (size_t i = static_cast<size_t>(run.loading_end); i < run.frames.size(); ++i)
            if (run.frames[i].thread_ms > slow) std::printf(" %zu (%.1f)", i + 1, run.frames[i].thread_ms);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
