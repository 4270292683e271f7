// The cycle collector's costs: Ref copies and releases of traced objects against untraced ones (the hot path
// gains one relaxed increment), making and freeing them (the collector's lock), and a collection per object.
#include <cstdio>
#include <vector>
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/Image.h"

namespace
{
using managed::Ref;

// Compares two managed classes, one holding a plain integer and one holding a reference to its own
// kind, to isolate what cycle collection adds to ordinary reference counting. The same templated
// copy and allocation loops run over both classes, so their ratio is the added cost. Two further
// benchmarks use the linked class alone, timing a collection that can free nothing and one that
// frees everything built for it. The setup hook declares both classes, and the report hook looks
// results up by their registered names.
struct Plain : managed::Object
{
    int32_t value = 0;
};

struct Linked : managed::Object
{
    Ref<Linked> next;
};

// Keep this a multiple of 10: it is split into 1000 chains of ten and 5000 pairs, and the
// per-object figures divide by it.
constexpr int kObjects = 10000;

void DeclareClasses()
{
    managed::Image& image = managed::Image::Register("CycleCollectorBench");
    managed::ClassBuilder<Plain>(image, "Bench", "Plain").Field<&Plain::value>("value");
    managed::ClassBuilder<Linked>(image, "Bench", "Linked").Field<&Linked::next>("next");
}

template <class T>
void BM_RefCopy(benchmark::State& state)
{
    // The vector keeps one reference to each object, so dropping a copy never frees anything and
    // the loop times counting alone.
    std::vector<Ref<T>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(managed::New<T>());
    for (auto _ : state)
        for (const Ref<T>& object : objects)
        {
            Ref<T> copy = object;
            benchmark::DoNotOptimize(copy.Get());
        }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
// The report finds results by these names, so a rename here must be made there too.
BENCHMARK(BM_RefCopy<Plain>)->Name("BM_RefCopyUntraced")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefCopy<Linked>)->Name("BM_RefCopyTraced")->Unit(benchmark::kMicrosecond);

template <class T>
void BM_MakeAndFree(benchmark::State& state)
{
    // The temporary dies at the end of its statement, so each object is freed before the next is
    // made.
    for (auto _ : state)
        for (int i = 0; i < kObjects; ++i)
            benchmark::DoNotOptimize(managed::New<T>().Get());
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_MakeAndFree<Plain>)->Name("BM_MakeAndFreeUntraced")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeAndFree<Linked>)->Name("BM_MakeAndFreeTraced")->Unit(benchmark::kMicrosecond);

// A collection over objects in chains of ten, each chain held from outside: all live.
void BM_CollectLive(benchmark::State& state)
{
    std::vector<Ref<Linked>> heads;
    for (int i = 0; i < kObjects / 10; ++i)
    {
        Ref<Linked> head = managed::New<Linked>();
        // The raw pointer walks the chain without touching counts; the body sets next before the
        // loop step follows it, and nine passes after the head give ten objects.
        Linked* tail = head.Get();
        for (int j = 1; j < 10; ++j, tail = tail->next.Get())
            tail->next = managed::New<Linked>();
        heads.push_back(head);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(managed::CollectCycles());
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CollectLive)->Unit(benchmark::kMicrosecond);

// A collection freeing pairs that hold each other (making them is not timed).
void BM_CollectPairs(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kObjects / 2; ++i)
        {
            // When the local reference goes, each object is still held by its partner with a count
            // of one, so counting alone cannot free the pair.
            Ref<Linked> a = managed::New<Linked>();
            a->next = managed::New<Linked>();
            a->next->next = a;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(managed::CollectCycles());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CollectPairs)->Unit(benchmark::kMicrosecond);
} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] {
        DeclareClasses();
        return true;
    },
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "BM_RefCopyTraced / BM_RefCopyUntraced", "BM_RefCopyTraced", "BM_RefCopyUntraced");
        bench::PrintRatio(reporter, "BM_MakeAndFreeTraced / BM_MakeAndFreeUntraced", "BM_MakeAndFreeTraced",
                          "BM_MakeAndFreeUntraced");
        // Times are in microseconds per iteration over 10000 objects, so 500 us prints as 50.0 ns
        // per object.
        std::printf("Collection: %.1f ns per live object, %.1f ns per freed object\n",
                    reporter.Time("BM_CollectLive") * 1000.0 / kObjects,
                    reporter.Time("BM_CollectPairs") * 1000.0 / kObjects);
    },
});
