// Many small jobs through the scheduler against running the same work inline.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Bench/BenchMain.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"

namespace
{
// Both benchmarks run the same work items, one in a plain loop on the calling thread, the other as
// one group of jobs per iteration, while the argument sets the work per job. The scheduler lives
// from setUp to tearDown, and the report pairs the two results for each argument.
const int kJobsPerGroup = 1024;

struct WorkItem
{
    SInt32 seed;
    SInt32 iterations;
};

SInt32 SmallWork(void* data)
{
    const WorkItem* item = static_cast<const WorkItem*>(data);
    // Zero would stay zero through the shifts and xors below, so the low bit is forced on: seed 0
    // starts at 1, and seeds 2 and 3 both start at 3.
    UInt32 x = static_cast<UInt32>(item->seed) | 1u;
    for (SInt32 i = 0; i < item->iterations; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }
    return static_cast<SInt32>(x);
}

std::vector<WorkItem> MakeItems(int iterations)
{
    std::vector<WorkItem> items(kJobsPerGroup);
    for (int i = 0; i < kJobsPerGroup; ++i)
        items[i] = WorkItem{i, iterations};
    return items;
}

void BM_Inline(benchmark::State& state)
{
    std::vector<WorkItem> items = MakeItems(static_cast<int>(state.range(0)));
    std::vector<SInt32> results(kJobsPerGroup);
    for (auto _ : state)
    {
        for (int i = 0; i < kJobsPerGroup; ++i)
            results[i] = SmallWork(&items[i]);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobsPerGroup);
}

void BM_Scheduler(benchmark::State& state)
{
    JobScheduler* scheduler = GetJobScheduler();
    std::vector<WorkItem> items = MakeItems(static_cast<int>(state.range(0)));
    std::vector<SInt32> results(kJobsPerGroup);
    for (auto _ : state)
    {
        // The size given here matches the number of jobs submitted below.
        SInt32 group = scheduler->BeginGroup(kJobsPerGroup);
        // Jobs get pointers into both vectors, which must not be resized or freed before the wait
        // returns. Each job has its own result slot.
        for (int i = 0; i < kJobsPerGroup; ++i)
            scheduler->SubmitJob(group, &SmallWork, &items[i], &results[i]);
        // Inside the timed loop, so an iteration covers finishing the jobs, and the next one can
        // reuse the slots.
        scheduler->WaitForGroup(group);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * kJobsPerGroup);
}

BENCHMARK(BM_Inline)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_Scheduler)->Arg(16)->Arg(256)->Arg(4096);

} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] {
        CreateJobScheduler();
        std::printf("Job scheduler workers: %d\n", static_cast<int>(GetJobScheduler()->GetWorkerCount()));
        return true;
    },
    .report = [](const RatioReporter& reporter) {
        std::printf("Scheduler time / inline time for %d jobs (below 1: the workers pay off):\n", kJobsPerGroup);
        for (const char* arg : {"16", "256", "4096"})
        {
            // The names must match the registered arguments: "16" compares BM_Scheduler/16 with
            // BM_Inline/16.
            const double ratio = reporter.Ratio(std::string("BM_Scheduler/") + arg, std::string("BM_Inline/") + arg);
            if (ratio > 0.0)
                std::printf("  %5s iterations per job: %.3f\n", arg, ratio);
        }
    },
    .tearDown = [] { DestroyJobScheduler(); },
});
