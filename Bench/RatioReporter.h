#pragma once
// Console reporter that also keeps each benchmark's adjusted real time by
// name (with --benchmark_repetitions the median replaces the last run; the
// median CPU time of repeated cases is kept too), so the ratios can be
// printed after the run.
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
        {
            if (run.run_type == Run::RT_Iteration)
                times[PlainName(run.benchmark_name())] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
            {
                times[PlainName(run.run_name.str())] = run.GetAdjustedRealTime();
                medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of the named benchmark; 0 when it did not run (filtered out).
    double Time(const std::string& name) const
    {
        auto it = times.find(name);
        return it != times.end() ? it->second : 0.0;
    }
    double Median(const std::string& name) const
    {
        auto it = medians.find(name);
        return it != medians.end() ? it->second : 0.0;
    }
    // name's time over anchor's; 0 when either did not run.
    double Ratio(const std::string& name, const std::string& anchor) const
    {
        const double base = Time(anchor);
        return base > 0.0 ? Time(name) / base : 0.0;
    }

    std::map<std::string, double> times;
    std::map<std::string, double> medians;

private:
    // Without the "/min_time:..." part a minimum time adds to the name.
    static std::string PlainName(std::string name)
    {
        const size_t at = name.find("/min_time:");
        if (at != std::string::npos)
            name.erase(at, name.find('/', at + 1) - at);
        return name;
    }
};
