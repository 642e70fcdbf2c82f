// The first 300 frames of the main menu and of a level, as a player waits through them: the
// program starts on the data folder the build ships ("-project <folder>", 800 x 600, fixed 60 Hz
// frames) and runs the front end's first 300 frames ("menu" cases), or runs the front end until
// its main menu shows, enters the demo hunt from the console ("map demo_hunt") and runs that
// level's first 300 frames ("hunt" cases). Each scene on the headless device and on the GL device
// (Mesa's llvmpipe, offscreen): "BM_menu_headless", "BM_hunt_headless", "BM_menu_gl",
// "BM_hunt_gl". The device's call log is off, as on a player's device.
// Each frame (one host_process_frame) is timed in processor time of the whole process (the
// drivers' threads included), of the game's thread and on the wall clock, and the game thread's
// minor page faults and system calls in it are counted (neither depends on the machine's load:
// a frame that reads a file or touches fresh pages shows there even when the times are noisy;
// the calls are counted through the kernel's "raw_syscalls:sys_enter" tracepoint where the
// program may read it, else printed as -1). Each case runs 5 times, each from a fresh start: the
// frames are the same work in every run (headless runs are deterministic), and each frame's
// figures are the median of its 5 runs, so that a frame that costs more in one run only (the
// virtual machine's host taking the processor, an interrupt) does not stand for the program.
// The main prints, per case, the first ten frames, then the worst frame and the 95th percentile
// of the frames after the loading screen (the frames from the first one without the loading
// splash on), and the frame that stands out most from its neighbours: its cost over the median of
// the 15 frames before and the 15 after it (those after the loading screen), on the game thread's
// time; and the same ratio for each run alone. The counters give the loading frames, the worst
// frame after them (its number and processor time), that percentile, the worst ratio to the
// neighbours' median ("ratio", on the game thread's time, of the frames' medians) and the worst
// of the runs alone ("ratio_one_run").
// Run by hand on a Release build, pinned to one core for the headless cases: taskset -c 2
// first_frames_bench --benchmark_filter=headless. The GL cases need Mesa's EGL. Under callgrind
// each timed frame is a dump of its own, named after its case, run and number, whose totals are
// the frame's instructions:
//   valgrind --tool=callgrind --dump-instr=no first_frames_bench --benchmark_filter=BM_menu_headless
//   grep -H -e '^desc: Trigger' -e '^totals' callgrind.out.*
#include <benchmark/benchmark.h>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/demo_valley.h"
#include "platform/host/gfx_devices.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FRAME_DUMP(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define FRAME_DUMP(name)
#endif

namespace {

constexpr int timed_frames = 300;
constexpr int runs_per_case = 5;
constexpr int shown_frames = 10;
constexpr int neighbours = 15;   // frames on each side a frame is measured against

struct frame_t {
    double cpu_ms = 0.0;      // the whole process
    double thread_ms = 0.0;   // the game's own thread: the drivers' worker threads left out
    double wall_ms = 0.0;
    long faults = 0;          // minor page faults of the game's thread
    long syscalls = -1;       // system calls of the game's thread; -1 when they cannot be counted
    bool loading = false;   // the loading splash was up after the frame
};

struct run_t {
    std::vector<frame_t> frames;
    int loading_end = 0;   // index of the first frame after the loading screen
};

// The frame after the loading screen whose cost stands out most from the median of its
// neighbours (up to `neighbours` on each side, after the loading screen too).
struct standout_t {
    int frame = -1;         // index; -1 when there are too few frames
    double cost = 0.0;
    double median = 0.0;    // of its neighbours
    double ratio = 0.0;
};

struct case_t {
    run_t frames;                    // each frame's median over the runs
    std::vector<double> one_run;     // each run's own worst ratio to the neighbours' median
};

std::map<std::string, case_t> cases;

bool window_up(const char* group, const char* name)
{
    const ui_window_t* w = ui_window_of(ui_wget(group, name));
    return w && w->visible;
}

long thread_faults()
{
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return use.ru_minflt;
}

// A counter of the calling thread's system calls (the "raw_syscalls:sys_enter" tracepoint), or -1
// where the kernel does not let the program read it.
int open_syscall_counter()
{
    long id = -1;
    for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                             "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
        std::ifstream in(path);
        if (in >> id) break;
        id = -1;
    }
    if (id < 0) return -1;
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.config = static_cast<unsigned long long>(id);
    const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

long read_counter(int fd)
{
    long long n = 0;
    return fd >= 0 && read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n) ? static_cast<long>(n) : -1;
}

frame_t timed_frame(int syscalls)
{
    frame_t f;
    const long s0 = read_counter(syscalls), p0 = thread_faults();
    const double c0 = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID);
    const double t0 = bench_clock_ms(CLOCK_THREAD_CPUTIME_ID), w0 = bench_wall_ms();
    (void)host_process_frame();
    f.cpu_ms = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID) - c0;
    f.thread_ms = bench_clock_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
    f.wall_ms = bench_wall_ms() - w0;
    f.faults = thread_faults() - p0;
    const long s1 = read_counter(syscalls);
    // The counter's own read is one call: left out.
    f.syscalls = s0 < 0 || s1 < 0 ? -1 : s1 - s0 - 1;
    f.loading = ui_get_splash() != nullptr;
    return f;
}

// Frame i measured against the median of its neighbours; frame -1 when it has too few of them
// or nothing was counted.
standout_t against_neighbours(const run_t& run, int i, double frame_t::*cost)
{
    const int first = run.loading_end, end = static_cast<int>(run.frames.size());
    std::vector<double> around;
    for (int j = std::max(first, i - neighbours); j <= std::min(end - 1, i + neighbours); ++j)
        if (j != i) around.push_back(run.frames[static_cast<size_t>(j)].*cost);
    if (around.size() < 2) return {};
    std::sort(around.begin(), around.end());
    const size_t n = around.size();
    const double median = n % 2 ? around[n / 2] : 0.5 * (around[n / 2 - 1] + around[n / 2]);
    const double c = run.frames[static_cast<size_t>(i)].*cost;
    if (median <= 0.0 || c < 0.0) return {};
    return {i, c, median, c / median};
}

standout_t standout(const run_t& run, double frame_t::*cost)
{
    standout_t worst;
    for (int i = run.loading_end; i < static_cast<int>(run.frames.size()); ++i) {
        const standout_t s = against_neighbours(run, i, cost);
        if (s.frame >= 0 && (worst.frame < 0 || s.ratio > worst.ratio)) worst = s;
    }
    return worst;
}

// Marks the frames behind the loading screen: those up to the last one with the splash on.
void find_loading_end(run_t* run)
{
    run->loading_end = 0;
    for (size_t i = 0; i < run->frames.size(); ++i)
        if (run->frames[i].loading) run->loading_end = static_cast<int>(i) + 1;
}

template <typename T>
T median_of(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each frame's median over the runs, field by field; a frame is behind the loading screen when it
// is in any run.
run_t frame_medians(const std::vector<run_t>& all)
{
    run_t out;
    size_t n = all.front().frames.size();
    for (const run_t& r : all) n = std::min(n, r.frames.size());
    for (size_t i = 0; i < n; ++i) {
        frame_t f;
        std::vector<double> cpu, thread, wall;
        std::vector<long> faults, calls;
        for (const run_t& r : all) {
            const frame_t& g = r.frames[i];
            cpu.push_back(g.cpu_ms);
            thread.push_back(g.thread_ms);
            wall.push_back(g.wall_ms);
            faults.push_back(g.faults);
            calls.push_back(g.syscalls);
            f.loading = f.loading || g.loading;
        }
        f.cpu_ms = median_of(cpu);
        f.thread_ms = median_of(thread);
        f.wall_ms = median_of(wall);
        f.faults = median_of(faults);
        f.syscalls = median_of(calls);
        out.frames.push_back(f);
    }
    find_loading_end(&out);
    return out;
}

void first_frames(benchmark::State& state, const char* name, const char* device, bool hunt)
{
    const std::string home = std::filesystem::temp_directory_path().string() + "/tarnwold-first-frames-bench";
    std::filesystem::create_directories(home);
    host_messages_echo(false);
    const int syscalls = open_syscall_counter();
    std::vector<run_t> all;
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
        run_t run;
        FRAME_DUMP("before the timed frames");
        for (int i = 0; i < timed_frames; ++i) {
            run.frames.push_back(timed_frame(syscalls));
            char label[80];
            std::snprintf(label, sizeof label, "%s run %zu frame %d", name, all.size() + 1, i + 1);
            FRAME_DUMP(label);
        }
        find_loading_end(&run);
        all.push_back(std::move(run));
        state.PauseTiming();
        bench_end_run();
        state.ResumeTiming();
    }
    if (syscalls >= 0) close(syscalls);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    if (all.empty() || all.front().frames.empty()) return;
    case_t c;
    c.frames = frame_medians(all);
    for (const run_t& r : all) c.one_run.push_back(standout(r, &frame_t::thread_ms).ratio);
    const run_t& run = c.frames;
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
        const standout_t most = standout(run, &frame_t::thread_ms);
        if (most.frame >= 0) state.counters["ratio"] = most.ratio;
        state.counters["ratio_one_run"] = *std::max_element(c.one_run.begin(), c.one_run.end());
    }
    cases[name] = std::move(c);
}

void BM_menu_headless(benchmark::State& state) { first_frames(state, "BM_menu_headless", "headless", false); }
void BM_hunt_headless(benchmark::State& state) { first_frames(state, "BM_hunt_headless", "headless", true); }
void BM_menu_gl(benchmark::State& state) { first_frames(state, "BM_menu_gl", "mesa", false); }
void BM_hunt_gl(benchmark::State& state) { first_frames(state, "BM_hunt_gl", "mesa", true); }
BENCHMARK(BM_menu_headless)->Unit(benchmark::kMillisecond)->Iterations(runs_per_case);
BENCHMARK(BM_hunt_headless)->Unit(benchmark::kMillisecond)->Iterations(runs_per_case);
BENCHMARK(BM_menu_gl)->Unit(benchmark::kMillisecond)->Iterations(runs_per_case);
BENCHMARK(BM_hunt_gl)->Unit(benchmark::kMillisecond)->Iterations(runs_per_case);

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
    for (const auto& [name, c] : cases) {
        const run_t& run = c.frames;
        std::printf("\n%s: %zu frames, %d behind the loading screen; each frame's median of %zu runs\n", name.c_str(),
                    run.frames.size(), run.loading_end, c.one_run.size());
        std::printf("  frame    cpu ms thread ms   wall ms  faults   calls\n");
        for (size_t i = 0; i < run.frames.size() && i < static_cast<size_t>(shown_frames); ++i)
            std::printf("  %5zu %9.1f %9.1f %9.1f %7ld %7ld%s\n", i + 1, run.frames[i].cpu_ms, run.frames[i].thread_ms,
                        run.frames[i].wall_ms, run.frames[i].faults, run.frames[i].syscalls,
                        run.frames[i].loading ? "  (loading)" : "");
        if (static_cast<size_t>(run.loading_end) >= run.frames.size()) continue;
        for (double frame_t::*clock : {&frame_t::cpu_ms, &frame_t::thread_ms, &frame_t::wall_ms}) {
            size_t worst = static_cast<size_t>(run.loading_end);
            for (size_t i = worst; i < run.frames.size(); ++i)
                if (run.frames[i].*clock > run.frames[worst].*clock) worst = i;
            std::printf("  after the loading screen, %-6s: worst %6.1f ms (frame %3zu), 95th percentile %6.1f ms\n",
                        clock == &frame_t::cpu_ms ? "cpu" : clock == &frame_t::thread_ms ? "thread" : "wall",
                        run.frames[worst].*clock, worst + 1, percentile(run, clock, 95));
        }
        // The game thread's page faults and system calls after the loading screen: their median and
        // the frames with the most.
        for (long frame_t::*count : {&frame_t::faults, &frame_t::syscalls}) {
            std::vector<long> after;
            size_t most = static_cast<size_t>(run.loading_end);
            for (size_t i = most; i < run.frames.size(); ++i) {
                after.push_back(run.frames[i].*count);
                if (run.frames[i].*count > run.frames[most].*count) most = i;
            }
            std::sort(after.begin(), after.end());
            std::printf("  after the loading screen, %-6s: median %ld a frame, most %ld (frame %zu)\n",
                        count == &frame_t::faults ? "faults" : "calls", after[after.size() / 2],
                        run.frames[most].*count, most + 1);
        }
        // The frame that stands out most from its neighbours, on the game thread's time.
        const standout_t most = standout(run, &frame_t::thread_ms);
        if (most.frame >= 0)
            std::printf("  worst against its neighbours, thread: frame %3d, %.2f ms against their median of %.2f ms: "
                        "ratio %.2f (%ld faults, %ld calls)\n", most.frame + 1, most.cost, most.median, most.ratio,
                        run.frames[static_cast<size_t>(most.frame)].faults,
                        run.frames[static_cast<size_t>(most.frame)].syscalls);
        std::printf("  worst against its neighbours in each run alone:");
        for (double r : c.one_run) std::printf(" %.2f", r);
        std::printf("\n");
        // The frames after the loading screen that took twice their neighbours' median or more,
        // with their page faults and system calls.
        std::printf("  frames at twice their neighbours' median or more (game thread; faults, calls):");
        for (int i = run.loading_end; i < static_cast<int>(run.frames.size()); ++i) {
            const standout_t s = against_neighbours(run, i, &frame_t::thread_ms);
            if (s.frame >= 0 && s.ratio >= 2.0)
                std::printf(" %d (%.1f; %ld, %ld)", i + 1, s.ratio, run.frames[static_cast<size_t>(i)].faults,
                            run.frames[static_cast<size_t>(i)].syscalls);
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
