#pragma once
// Console reporter that also keeps each benchmark's adjusted real time by
// name (the median with --benchmark_repetitions), so a benchmark's main can
// print ratios after the run.
#include <map>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median (reported after the runs) replaces the last run.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
                times[run.run_name.str()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
