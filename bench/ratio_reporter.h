// The console reporter of our benchmarks: prints as Google Benchmark does and keeps each case's
// time per iteration, so that main can print the peer / ours ratios after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct ratio_reporter_t : benchmark::ConsoleReporter {
    std::map<std::string, double> ns;   // name -> adjusted real time per iteration
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
};
