// Coroutine resume cost: 10 000 behaviours each with a coroutine that yields
// null every frame, resumed by the delayed-call pass, against stepping the same
// enumerators directly (MoveNext and Current as plain C++ calls). Prints the
// ratio (engine resume / direct step) at the end; the goal is 3 or less.
// Also destroying behaviours that each have a pending coroutine: the time per
// behaviour at 1 000 and at 10 000 and their ratio, about 1 when cancelling a
// behaviour's delayed calls costs the same at any population, about 10 when
// each cancellation walks every pending call.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"
#include <cstdio>
#include <vector>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace
{
constexpr int kCoroutineCount = 10000;

class Ticker : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Ticker, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(Tick)
    managed::Ref<managed::IEnumerator> Tick()
    {
        for (;;)
        {
            ++m_Steps;
            co_yield nullptr;
        }
    }
    int m_Steps = 0;
};

bool StartEngine()
{
    static const bool ok = StartScriptBench("CoroutineBenchScripts", [](managed::Image& image) {
        managed::DeclareScriptClasses<Ticker>(image);
    });
    return ok;
}

// count game objects with a Ticker each, its coroutine started (pending).
void SpawnTickers(int count, std::vector<GameObject*>& objects)
{
    ScriptingClassPtr klass = ToScriptingClass(managed::Image::Find("CoroutineBenchScripts")->FindClass("", "Ticker"));
    for (int i = 0; i < count; ++i)
    {
        GameObject* gameObject = CreateGameObject("Ticker", "Transform", nullptr);
        EngineString error;
        auto* behaviour = static_cast<MonoBehaviour*>(AddComponent(*gameObject, MonoBehaviour::kClassID, klass, &error));
        if (behaviour != nullptr)
            behaviour->StartCoroutineByName("Tick", nullptr);
        objects.push_back(gameObject);
    }
}

void BM_EngineResume(benchmark::State& state)
{
    if (!StartEngine())
    {
        state.SkipWithError("engine start failed");
        return;
    }
    std::vector<GameObject*> objects;
    SpawnTickers(kCoroutineCount, objects);
    DelayedCallManager& delayed = GetDelayedCallManager();
    for (auto _ : state)
    {
        GetTimeManager().Update();
        delayed.Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
    for (GameObject* gameObject : objects)
        DestroyObjectChecked(gameObject);
}
BENCHMARK(BM_EngineResume)->Unit(benchmark::kMicrosecond);

void BM_DirectStep(benchmark::State& state)
{
    std::vector<managed::Ref<Ticker>> tickers;
    std::vector<managed::Ref<managed::IEnumerator>> routines;
    for (int i = 0; i < kCoroutineCount; ++i)
    {
        tickers.push_back(managed::New<Ticker>());
        routines.push_back(tickers.back()->Tick());
    }
    for (auto _ : state)
        for (auto& routine : routines)
        {
            routine->MoveNext();
            benchmark::DoNotOptimize(routine->Current());
        }
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
}
BENCHMARK(BM_DirectStep)->Unit(benchmark::kMicrosecond);

void BM_DestroyWithPendingCoroutines(benchmark::State& state)
{
    if (!StartEngine())
    {
        state.SkipWithError("engine start failed");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<GameObject*> objects;
    objects.reserve(count);
    for (auto _ : state)
    {
        state.PauseTiming();
        SpawnTickers(count, objects);
        if (GetDelayedCallManager().GetCallCount() < static_cast<size_t>(count))
            state.SkipWithError("coroutines did not start");
        state.ResumeTiming();
        for (GameObject* gameObject : objects)
            DestroyObjectChecked(gameObject);
        objects.clear();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DestroyWithPendingCoroutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        const double engine = reporter.Time("BM_EngineResume") * 1000.0;  // microseconds -> nanoseconds
        if (reporter.Time("BM_DirectStep") > 0.0)
            std::printf("Coroutine resume: %.1f ns per resume; engine resume / direct step: %.2f (goal <= 3)\n",
                        engine / kCoroutineCount, reporter.Ratio("BM_EngineResume", "BM_DirectStep"));
        const double small = reporter.Time("BM_DestroyWithPendingCoroutines/1000") / 1000.0;  // ms -> us each
        const double large = reporter.Time("BM_DestroyWithPendingCoroutines/10000") / 10000.0;
        if (small > 0.0)
            std::printf("Destroy with a pending coroutine: %.2f us per behaviour at 1000, %.2f us at 10000; "
                        "10000 / 1000 per behaviour: %.2f (linear: about 1)\n",
                        small * 1000.0, large * 1000.0, large / small);
    },
});
