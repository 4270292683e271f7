#pragma once
// The one main of the benchmarks (BenchMain.cpp, linked into every benchmark): it starts the runtime, runs the
// benchmarks through a RatioReporter and lets the benchmark file print its ratios. A benchmark file registers its
// part once, at namespace scope:
//
//   const bool s_Registered = bench::Register({
//       .setUp = [] { return BuildScene(); },
//       .report = [](const RatioReporter& r) { bench::PrintRatio(r, "list / virtual loop", "BM_List", "BM_Virtual"); },
//   });
#include <functional>
#include <string>
#include <vector>
#include "Bench/RatioReporter.h"

namespace bench {

struct Program
{
    // After the runtime start, before the run; false ends the program with exit code 1.
    std::function<bool()> setUp = nullptr;
    // After the run: prints the ratios from the reporter's times.
    std::function<void(const RatioReporter&)> report = nullptr;
    // Last, after the benchmark library's shutdown.
    std::function<void()> tearDown = nullptr;
    // Benchmark options put before the command line's (which may override them).
    std::vector<std::string> options = {};
};

// Registers this executable's part of the main; one per benchmark executable.
bool Register(Program program);

// Prints "  label: ratio" of name's time over anchor's, nothing when either did not run.
void PrintRatio(const RatioReporter& reporter, const char* label, const std::string& name, const std::string& anchor);

} // namespace bench
