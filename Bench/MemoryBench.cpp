// Labelled allocation against the C library, and the temporary stack against
// malloc. Each pair allocates and frees one block of the given size; a batch
// variant keeps 64 blocks alive before releasing them in reverse order.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Bench/BenchMain.h"

namespace
{
// Each benchmark takes its block size from range(0) and times allocation and release together, so
// growing or shrinking the work on one side would skew its ratio. The registered report later
// finds the results by name, built from function name and size, and divides each labelled time by
// the malloc time of the same size and batch form. Function names, sizes and the report's strings
// therefore have to change together.
const int kBatch = 64;

void BM_Malloc(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = std::malloc(size);
        // Lets the pointer escape; otherwise the compiler may remove the unused malloc and free
        // pair and time an empty loop.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

void BM_LabelledDefault(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = MallocWithLabel(size, 16, kMemDefault, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        // The block goes back under the label it was allocated with.
        FreeWithLabel(p, kMemDefault);
    }
}

void BM_TempAlloc(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* p = MallocWithLabel(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(p);
        FreeWithLabel(p, kMemTempAlloc);
    }
}

void BM_MallocBatch(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        // The same reverse order as the labelled batches, so the release pattern does not differ
        // between the sides.
        for (int i = kBatch - 1; i >= 0; --i)
            std::free(blocks[i]);
    }
}

void BM_LabelledDefaultBatch(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = MallocWithLabel(size, 16, kMemDefault, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            FreeWithLabel(blocks[i], kMemDefault);
    }
}

void BM_TempAllocBatch(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& p : blocks)
            p = MallocWithLabel(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        // Index 63 goes first and 0 last, so the newest block is always released first, the order
        // in which a stack unwinds.
        for (int i = kBatch - 1; i >= 0; --i)
            FreeWithLabel(blocks[i], kMemTempAlloc);
    }
}

// 64 blocks of 1 KB fit the main thread's 128 KB stack.
#define MEMORY_BENCH_SIZES Arg(16)->Arg(256)->Arg(1024)
BENCHMARK(BM_Malloc)->MEMORY_BENCH_SIZES;
BENCHMARK(BM_LabelledDefault)->MEMORY_BENCH_SIZES;
BENCHMARK(BM_TempAlloc)->MEMORY_BENCH_SIZES;
BENCHMARK(BM_MallocBatch)->MEMORY_BENCH_SIZES;
BENCHMARK(BM_LabelledDefaultBatch)->MEMORY_BENCH_SIZES;
BENCHMARK(BM_TempAllocBatch)->MEMORY_BENCH_SIZES;

} // namespace

// Runs during static initialization. The report itself is called later, with the measured times.
const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios (time / malloc time; below 1 is faster than malloc):\n");
        for (const char* batch : {"", "Batch"})
            for (const char* size : {"16", "256", "1024"})
            {
                // With "Batch" and "256" the suffix is "Batch/256", which compares
                // BM_TempAllocBatch/256 with BM_MallocBatch/256.
                const std::string suffix = std::string(batch) + "/" + size;
                for (const char* name : {"BM_LabelledDefault", "BM_TempAlloc"})
                {
                    const double ratio = reporter.Ratio(name + suffix, "BM_Malloc" + suffix);
                    // A ratio of zero or less prints no row.
                    if (ratio > 0.0)
                        std::printf("  %-28s %6.2f\n", (name + suffix).c_str(), ratio);
                }
            }
    },
});
