// The console reporter of our benchmarks: prints as Google Benchmark does and keeps each case's
// processor time per iteration, so that main can print the peer / ours ratios after the run.
// Processor time, and of a case run several times (repetitions) its fastest run: on a shared
// machine the wall clock and the slower runs also measure the neighbours.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct ratio_reporter_t : benchmark::ConsoleReporter {
    std::map<std::string, double> ns;   // name -> adjusted CPU time per iteration, fastest run
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate) continue;
            std::string name = r.benchmark_name();
            const size_t cut = name.find("/repeats:");   // one name for all runs of a case
            if (cut != std::string::npos) name.resize(cut);
            const double t = r.GetAdjustedCPUTime();
            auto it = ns.find(name);
            if (it == ns.end() || t < it->second) ns[name] = t;
        }
    }
};
