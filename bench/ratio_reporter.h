// The console reporter of our benchmarks: prints as Google Benchmark does and keeps each case's
// processor time per iteration, so that main can print the peer / ours ratios after the run.
// Processor time, and of a case run several times (repetitions) the median run: on a shared
// machine the wall clock and the odd slow run also measure the neighbours.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct ratio_reporter_t : benchmark::ConsoleReporter {
    std::map<std::string, double> ns;                 // case key -> adjusted CPU time per iteration, median run
    std::map<std::string, std::vector<double>> all;   // case key -> every run's time

    // One name for all runs of a case, however many iterations or repetitions it asks for: the
    // name without the "/iterations:N" and "/repeats:N" the library appends.
    static std::string case_key(std::string name)
    {
        for (const char* suffix : {"/iterations:", "/repeats:"}) {
            const size_t cut = name.find(suffix);
            if (cut != std::string::npos) name.resize(cut);
        }
        return name;
    }
    // The median time per iteration of a case named with or without those parts; 0 when it did
    // not run.
    double time_of(const std::string& name) const
    {
        const auto it = ns.find(case_key(name));
        return it == ns.end() ? 0.0 : it->second;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = case_key(r.run_name.str());   // run_name: without an aggregate's suffix
            if (r.run_type == Run::RT_Aggregate) {
                // With --benchmark_report_aggregates_only the single runs never arrive: the
                // median the library computed stands for them.
                if (r.aggregate_name == "median" && all[name].empty()) ns[name] = r.GetAdjustedCPUTime();
                continue;
            }
            std::vector<double>& times = all[name];
            times.push_back(r.GetAdjustedCPUTime());
            std::vector<double> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            const size_t n = sorted.size();
            ns[name] = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
        }
    }
};

// A case of a benchmark that times one frame of several animals: its name and how many.
struct per_animal_case_t {
    const char* name;
    int count;
};

// The main of such a benchmark: runs every case, then prints each case's median frame time and,
// for each family of cases (the name up to its last '_': "BM_hunt" of "BM_hunt_50") run at two
// counts or more, the cost of one more animal and of none fitted by least squares over the
// family's cases: the frame's growth per animal, not its time divided by the animals, which
// hides the fixed cost of the frame in the share of each.
inline int run_per_animal(int argc, char** argv, std::initializer_list<per_animal_case_t> cases)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct fit_t {
        double n = 0, x = 0, y = 0, xx = 0, xy = 0;
    };
    std::map<std::string, fit_t> fits;
    std::vector<std::string> order;
    for (const per_animal_case_t& c : cases) {
        const double t = reporter.ns[c.name];
        if (t <= 0) continue;
        std::printf("%-16s %4d animals %10.1f us a frame\n", c.name, c.count, t);
        std::string family = c.name;
        family.resize(family.rfind('_') == std::string::npos ? family.size() : family.rfind('_'));
        if (!fits.count(family)) order.push_back(family);
        fit_t& f = fits[family];
        f.n += 1;
        f.x += c.count;
        f.y += t;
        f.xx += static_cast<double>(c.count) * c.count;
        f.xy += c.count * t;
    }
    for (const std::string& family : order) {
        const fit_t& f = fits[family];
        const double spread = f.n * f.xx - f.x * f.x;   // zero when every case has the same count
        if (f.n < 2 || spread <= 0) continue;
        const double slope = (f.n * f.xy - f.x * f.y) / spread;
        std::printf("%s: %.2f us for each added animal, %.1f us with none (least squares over %d cases)\n",
                    family.c_str(), slope, (f.y - slope * f.x) / f.n, static_cast<int>(f.n));
    }
    benchmark::Shutdown();
    return 0;
}
