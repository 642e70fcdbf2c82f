// What the frame benchmarks print beside their times: the instructions a frame, read from the
// processor's counter of this thread (perf_event_open, user mode) where it can be read, and under
// callgrind a profile of each run's timed frames alone; then a summary of each family of cases by
// its count of animals: the frame's time and instructions, and the growth of both per animal.
//
// The processor's counter cannot be read in many virtual machines ("perf stat -e instructions
// true" says "<not supported>" there); the summary then says so, and callgrind gives the count:
//   valgrind --tool=callgrind --instr-atstart=no <bench> --benchmark_filter=BM_rest_200
// dumps one profile part per run of a case ("desc: Trigger: Client Request: BM_rest_200, 90
// frames"), holding the timed frames alone; its total over the frames is the count a frame.
#pragma once

#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FRAME_PROFILE_START() CALLGRIND_START_INSTRUMENTATION
#define FRAME_PROFILE_STOP() CALLGRIND_STOP_INSTRUMENTATION
#define FRAME_PROFILE_DUMP(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define FRAME_PROFILE_START()
#define FRAME_PROFILE_STOP()
#define FRAME_PROFILE_DUMP(name) ((void)(name))
#endif

// The processor's count of the instructions this thread retires in user mode. Opened once; when
// it cannot be, why() names the reason and every count is 0.
class frame_counter_t {
public:
    static frame_counter_t& get()
    {
        static frame_counter_t counter;
        return counter;
    }
    bool readable() const { return fd >= 0; }
    const char* why() const { return reason; }
    void start() const
    {
        if (fd < 0) return;
        (void)ioctl(fd, PERF_EVENT_IOC_RESET, 0);
        (void)ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    uint64_t stop() const
    {
        if (fd < 0) return 0;
        (void)ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
        return count();
    }
    // The count since start(), the counter running on.
    uint64_t count() const
    {
        uint64_t n = 0;
        return fd >= 0 && read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n) ? n : 0;
    }
    // A second counter of the thread, so that frames can be counted one by one within a stretch
    // that get() counts whole.
    static frame_counter_t& by_frame()
    {
        static frame_counter_t counter;
        return counter;
    }

private:
    frame_counter_t()
    {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (fd < 0) std::snprintf(reason, sizeof reason, "perf_event_open: %s", std::strerror(errno));
    }
    int fd = -1;
    char reason[128] = "";
};

// Marks the timed frames of one run of a case: its instructions go to the counter
// "instructions" (a frame), and under callgrind they alone are instrumented and dumped as a part
// of their own named after the case and its frames.
class timed_frames_t {
public:
    timed_frames_t(benchmark::State& run, std::string case_name) : state(run), name(std::move(case_name))
    {
        FRAME_PROFILE_START();
        frame_counter_t::get().start();
    }
    ~timed_frames_t()
    {
        const uint64_t count = frame_counter_t::get().stop();
        FRAME_PROFILE_STOP();
        char part[160];
        std::snprintf(part, sizeof part, "%s, %lld frames", name.c_str(), static_cast<long long>(state.iterations()));
        FRAME_PROFILE_DUMP(part);
        if (frame_counter_t::get().readable() && state.iterations() > 0)
            state.counters["instructions"] = static_cast<double>(count) / static_cast<double>(state.iterations());
    }
    timed_frames_t(const timed_frames_t&) = delete;
    timed_frames_t& operator=(const timed_frames_t&) = delete;

private:
    benchmark::State& state;
    std::string name;   // the case's
};

// Each frame's processor time (this thread's), page faults and, where the counter can be read,
// instructions, in lists sized beforehand; then the worst frame of a stretch against the frames
// round it: its cost over the median of the neighbours frames either side of it (itself left
// out), so that a hitch shows whatever the frames' general cost.
class frame_hitches_t {
public:
    static constexpr size_t neighbours = 8;   // frames each side of a frame that it is set against

    explicit frame_hitches_t(size_t frames)
    {
        us.reserve(frames);
        instructions.reserve(frames);
        faults.reserve(frames);
        frame_counter_t::by_frame().start();
    }
    ~frame_hitches_t() { (void)frame_counter_t::by_frame().stop(); }
    frame_hitches_t(const frame_hitches_t&) = delete;
    frame_hitches_t& operator=(const frame_hitches_t&) = delete;

    // Opens a frame, and closes it: what it took between the two.
    void frame_begins()
    {
        begun_count = frame_counter_t::by_frame().count();
        begun_faults = thread_faults();
        begun_us = thread_us();
    }
    void frame_done()
    {
        const double now = thread_us();
        const long faulted = thread_faults();
        const uint64_t count = frame_counter_t::by_frame().count();
        if (us.size() == us.capacity()) return;
        us.push_back(now - begun_us);
        instructions.push_back(static_cast<double>(count - begun_count));
        faults.push_back(static_cast<double>(faulted - begun_faults));
    }
    size_t frames() const { return us.size(); }
    const std::vector<double>& times() const { return us; }
    const std::vector<double>& instruction_counts() const { return instructions; }
    // The page faults of the frames from the first given on.
    double faults_from(size_t from) const
    {
        double sum = 0.0;
        for (size_t i = from; i < faults.size(); ++i) sum += faults[i];
        return sum;
    }
    // The worst ratio among frames from the first given on, in time and in instructions (0 where
    // the counter cannot be read); *at receives the frame of the worst time.
    void worst(size_t from, double* time_ratio, double* instruction_ratio, size_t* at) const
    {
        *time_ratio = worst_of(us, from, at);
        size_t unused = 0;
        *instruction_ratio = frame_counter_t::by_frame().readable() ? worst_of(instructions, from, &unused) : 0.0;
    }
    // The highest ratio of a frame's cost to the median of its neighbours', over the frames from
    // the first given on; *at receives its frame.
    static double worst_of(const std::vector<double>& cost, size_t from, size_t* at)
    {
        double worst = 0.0;
        *at = from;
        std::vector<double> around;
        for (size_t i = from; i < cost.size(); ++i) {
            around.clear();
            for (size_t j = i >= neighbours ? i - neighbours : 0; j <= i + neighbours && j < cost.size(); ++j)
                if (j != i) around.push_back(cost[j]);
            std::sort(around.begin(), around.end());
            const size_t n = around.size();
            const double median = n == 0 ? 0.0 : n % 2 ? around[n / 2] : 0.5 * (around[n / 2 - 1] + around[n / 2]);
            if (median > 0.0 && cost[i] / median > worst) {
                worst = cost[i] / median;
                *at = i;
            }
        }
        return worst;
    }

private:
    static long thread_faults()
    {
        rusage use{};
        (void)getrusage(RUSAGE_THREAD, &use);
        return use.ru_minflt + use.ru_majflt;
    }
    static double thread_us()
    {
        timespec t{};
        (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    }

    std::vector<double> us, instructions, faults;   // a frame's
    double begun_us = 0.0;                          // the open frame's start
    uint64_t begun_count = 0;
    long begun_faults = 0;
};

// The frames of every run of a case, set side by side from the frame of an event on (a herd's
// bolt): a headless run is the same work frame by frame, so a hitch of the game's comes back at
// the same frame in each run, while the machine's (another process, the host of a virtual
// machine taking the processor back) falls on any frame of one run. Each frame's least time over
// the runs keeps the first and drops the second: what is added to a frame's time is never less
// than nothing.
class frame_hitch_runs_t {
public:
    // Keeps a run's frames, the event (what names it: "the bolt") at its frame `from`.
    void add(const std::string& name, const frame_hitches_t& run, size_t from, const char* what)
    {
        if (!runs.count(name)) order.push_back(name);
        runs[name].push_back({run.times(), run.instruction_counts(), from, what});
    }
    // Prints, for each case run more than once, the worst frame from the event on of the frames'
    // least costs over its runs, against its neighbours, in time and, where the counter can be
    // read, instructions.
    void print() const
    {
        for (const std::string& name : order) {
            const std::vector<run_t>& each = runs.at(name);
            if (each.size() < 2) continue;
            // Frames before and after the event that every run holds.
            size_t before = SIZE_MAX, after = SIZE_MAX;
            for (const run_t& r : each) {
                before = std::min(before, r.from);
                after = std::min(after, r.us.size() - std::min(r.from, r.us.size()));
            }
            std::vector<double> us(before + after, 0.0), instructions(before + after, 0.0);
            for (size_t i = 0; i < before + after; ++i) {
                us[i] = instructions[i] = 1e300;
                for (const run_t& r : each) {
                    const size_t k = r.from - before + i;
                    us[i] = std::min(us[i], r.us[k]);
                    instructions[i] = std::min(instructions[i], k < r.instructions.size() ? r.instructions[k] : 0.0);
                }
            }
            size_t at = 0, unused = 0;
            const double time_ratio = frame_hitches_t::worst_of(us, before, &at);
            std::printf("%s: the worst frame from %s on, each frame at its least over %zu runs: %.2f times its "
                        "neighbours in time, %zu frames after it",
                        name.c_str(), each.front().what, each.size(), time_ratio, at - before);
            if (frame_counter_t::by_frame().readable())
                std::printf(", %.2f in instructions", frame_hitches_t::worst_of(instructions, before, &unused));
            std::printf("\n");
        }
    }

private:
    struct run_t {
        std::vector<double> us, instructions;
        size_t from = 0;
        const char* what = "";
    };
    std::map<std::string, std::vector<run_t>> runs;
    std::vector<std::string> order;   // the cases as first run
};

// The console reporter that also keeps, by case, the median of its runs' processor time a frame
// (microseconds) and of their instructions a frame.
struct frame_reporter_t : ratio_reporter_t {
    std::map<std::string, std::vector<double>> us, instructions;   // case -> every run's figure

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ratio_reporter_t::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate || r.error_occurred) continue;
            const std::string& name = r.run_name.function_name;
            us[name].push_back(r.GetAdjustedCPUTime());
            const auto found = r.counters.find("instructions");
            if (found != r.counters.end()) instructions[name].push_back(found->second.value);
        }
    }
    static double median(std::vector<double> v)
    {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }
};

// A family's growth: y = slope x count + base, fitted by least squares.
struct frame_fit_t {
    double n = 0, x = 0, y = 0, xx = 0, xy = 0;
    void add(double count, double value)
    {
        n += 1;
        x += count;
        y += value;
        xx += count * count;
        xy += count * value;
    }
    // False when fewer than two counts differ.
    bool solve(double* slope, double* base) const
    {
        const double spread = n * xx - x * x;
        if (n < 2 || spread <= 0) return false;
        *slope = (n * xy - x * y) / spread;
        *base = (y - *slope * x) / n;
        return true;
    }
};

// The main of a frame benchmark: runs every case (each a name ending in "_<count>" and its count
// of animals), then prints for each the median frame in milliseconds of processor time and, where
// the counter can be read, millions of instructions; and for each family (the name up to its last
// '_') run at two counts or more, the growth per added animal of both, fitted by least squares:
// the frame's growth, not its time divided by the animals, which hides the fixed cost.
// Where hitches are given, their cases' worst frames over the runs follow.
inline int run_frame_cases(int argc, char** argv, std::initializer_list<per_animal_case_t> cases,
                           const frame_hitch_runs_t* hitches = nullptr)
{
    benchmark::Initialize(&argc, argv);
    frame_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const frame_counter_t& counter = frame_counter_t::get();
    std::printf("\n%-16s %7s %12s %16s\n", "case", "animals", "ms a frame", "M instr a frame");
    std::map<std::string, frame_fit_t> time_fits, instruction_fits;
    std::vector<std::string> order;
    for (const per_animal_case_t& c : cases) {
        const auto t = reporter.us.find(c.name);
        if (t == reporter.us.end()) continue;
        const double us = frame_reporter_t::median(t->second);
        const auto i = reporter.instructions.find(c.name);
        const double instructions = i == reporter.instructions.end() ? 0.0 : frame_reporter_t::median(i->second);
        if (instructions > 0)
            std::printf("%-16s %7d %12.3f %16.2f\n", c.name, c.count, us / 1e3, instructions / 1e6);
        else
            std::printf("%-16s %7d %12.3f %16s\n", c.name, c.count, us / 1e3, "-");
        std::string family = c.name;
        family.resize(family.rfind('_') == std::string::npos ? family.size() : family.rfind('_'));
        if (!time_fits.count(family)) order.push_back(family);
        time_fits[family].add(c.count, us);
        if (instructions > 0) instruction_fits[family].add(c.count, instructions);
    }
    for (const std::string& family : order) {
        double slope = 0, base = 0;
        if (!time_fits[family].solve(&slope, &base)) continue;
        std::printf("%s: %.2f us for each added animal, %.3f ms with none", family.c_str(), slope, base / 1e3);
        if (instruction_fits[family].solve(&slope, &base))
            std::printf("; %.3f M instructions for each added animal, %.2f M with none", slope / 1e6, base / 1e6);
        std::printf(" (least squares over %d cases)\n", static_cast<int>(time_fits[family].n));
    }
    if (hitches) hitches->print();
    if (!counter.readable())
        std::printf("instructions a frame: the processor's counter cannot be read here (%s); run the cases under "
                    "valgrind --tool=callgrind --instr-atstart=no for them\n",
                    counter.why());
    benchmark::Shutdown();
    return 0;
}
