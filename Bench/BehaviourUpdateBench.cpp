// The Update run of the behaviour list against a plain loop of virtual calls
// over the same behaviours. Goal: the list run within 1.5x of the loop.
#include <cstdio>
#include <vector>
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"

namespace
{
// Not registered: the run needs neither the class registry nor instance IDs.
class CountingBehaviour : public Behaviour
{
public:
    // The node is tied to its own behaviour here; the manager is handed the node, not the object.
    CountingBehaviour(MemLabelId label, int mode) : Behaviour(label, mode), node(this) {}
    void Update() override { ++counter; }
    BehaviourListNode node;
    int counter = 0;
};

constexpr int kBehaviourCount = 10000;

// Both benchmarks walk this one population, so they touch the same objects in the same memory and
// differ only in how they reach them.
struct Population
{
    Population()
    {
        behaviours.reserve(kBehaviourCount);
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            void* memory = AllocateObjectMemory(sizeof(CountingBehaviour), alignof(CountingBehaviour), kMemBaseObject);
            CountingBehaviour* behaviour = new (memory) CountingBehaviour(kMemBaseObject, 0);
            behaviours.push_back(behaviour);
            manager.AddBehaviour(behaviour->node, 0);
        }
        // Brings the added nodes into the lists before timing starts, so the timed updates do not
        // carry that work.
        manager.IntegrateLists();
    }
    // The body runs before the members are destroyed, so the behaviours and the nodes inside them
    // go while the manager still exists.
    ~Population()
    {
        for (CountingBehaviour* behaviour : behaviours)
            Object::DestroyAndFree(behaviour);
    }
    BehaviourManager manager;
    std::vector<CountingBehaviour*> behaviours;
};

Population& GetPopulation()
{
    static Population population;
    return population;
}

void BM_BehaviourManagerUpdate(benchmark::State& state)
{
    Population& population = GetPopulation();
    for (auto _ : state)
    {
        population.manager.Update();
        // Makes the compiler treat the counters as observed, so the increments cannot be dropped
        // or merged across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void BM_PlainVirtualLoop(benchmark::State& state)
{
    Population& population = GetPopulation();
    // Copied as base pointers before timing, so the loop below measures virtual calls over a flat
    // array.
    std::vector<Behaviour*> plain(population.behaviours.begin(), population.behaviours.end());
    for (auto _ : state)
    {
        for (Behaviour* behaviour : plain)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

BENCHMARK(BM_BehaviourManagerUpdate);
BENCHMARK(BM_PlainVirtualLoop);
} // namespace

const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratio (list run / plain virtual loop, %d behaviours; goal <= 1.5): %.2f\n", kBehaviourCount,
                    reporter.Ratio("BM_BehaviourManagerUpdate", "BM_PlainVirtualLoop"));
    },
});
