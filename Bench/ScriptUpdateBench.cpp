// Update of 10 000 script behaviours through the behaviour manager, the method
// cache and the direct native entry, against a plain loop of C++ virtual calls
// of the same Update on the same script instances. Prints the ratio (script /
// direct) at the end; the goal is 2 or less.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"
#include <cstdio>
#include <memory>
#include <vector>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace
{
constexpr int kBehaviourCount = 10000;

// The script's Update is virtual so that the direct loop can call it as plain
// C++ code would.
class TickingBehaviour : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TickingBehaviour, VelmoEngine::MonoBehaviour)
    virtual void Update() = 0;
};

class Counter : public TickingBehaviour
{
    VELMO_SCRIPT("", Counter, TickingBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, m_Count)
    // Out of line for both paths: otherwise the direct loop's call is
    // devirtualised and inlined into a bare increment.
    __attribute__((noinline)) void Update() override { ++m_Count; }
    int m_Count = 0;
};

bool StartEngine()
{
    static const bool ok = StartScriptBench("BenchScripts", [](managed::Image& image) {
        managed::DeclareScriptClasses<TickingBehaviour, Counter>(image);
    });
    return ok;
}

struct Population
{
    std::vector<GameObject*> objects;
    std::vector<TickingBehaviour*> instances;
};

Population* GetPopulation()
{
    static Population* population = nullptr;
    if (population != nullptr || !StartEngine())
        return population;
    population = new Population;
    managed::Image* image = managed::Image::Find("BenchScripts");
    ScriptingClassPtr klass = ToScriptingClass(image->FindClass("", "Counter"));
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        GameObject* gameObject = CreateGameObject("Counter", "Transform", nullptr);
        EngineString error;
        Component* component = AddComponent(*gameObject, MonoBehaviour::kClassID, klass, &error);
        population->objects.push_back(gameObject);
        if (component != nullptr)
            population->instances.push_back(
                static_cast<TickingBehaviour*>(static_cast<MonoBehaviour*>(component)->GetInstance()));
    }
    GetBehaviourManager().Update();  // merges the pending lists and runs Start
    return population;
}

void BM_ScriptUpdate(benchmark::State& state)
{
    Population* population = GetPopulation();
    if (population == nullptr || population->instances.size() != static_cast<size_t>(kBehaviourCount))
    {
        state.SkipWithError("engine start failed");
        return;
    }
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
    {
        manager.Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_ScriptUpdate)->Unit(benchmark::kMicrosecond);

void BM_DirectVirtualUpdate(benchmark::State& state)
{
    Population* population = GetPopulation();
    if (population == nullptr)
    {
        state.SkipWithError("engine start failed");
        return;
    }
    for (auto _ : state)
    {
        for (TickingBehaviour* instance : population->instances)
            instance->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_DirectVirtualUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        std::printf("Update through the method cache / direct virtual calls on the same instances (10000 behaviours): "
                    "%.2f (goal <= 2)\n",
                    reporter.Ratio("BM_ScriptUpdate", "BM_DirectVirtualUpdate"));
    },
});
