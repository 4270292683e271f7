// Destroying script behaviours that each have a pending coroutine (yielded
// null, waiting for the next frame): the time per behaviour at 1 000 and at
// 10 000 behaviours. Stopping a behaviour's coroutines cancels its delayed
// calls; the ratio (per behaviour at 10 000 / at 1 000) is about 1 when that
// costs the same at any population, about 10 when each cancellation walks
// every pending call.
#include <benchmark/benchmark.h>
#include "Bench/RatioReporter.h"
#include "Bench/ScriptBenchSupport.h"
#include <cstdio>
#include <vector>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "ScriptApi/MonoBehaviour.h"

namespace
{
// Times the teardown of script behaviours whose coroutines are still waiting, at two population
// sizes, to show whether the cost per behaviour grows with the population. The entry point starts
// the runtime and runs the benchmark, which registers the script class once, then in each
// iteration builds a fresh population off the clock and destroys it on the clock. Afterwards the
// entry point reads both times back from the reporter by benchmark name and prints them per
// behaviour with their ratio.
class Waiter : public VelmoEngine::MonoBehaviour
{
public:
    // The endless loop means the coroutine cannot finish by itself, so destruction always meets
    // one that is still waiting.
    managed::Ref<managed::IEnumerator> Wait()
    {
        for (;;)
            co_yield nullptr;
    }
};

bool StartEngine()
{
    // The library may enter the benchmark function several times for each size; the static makes
    // the image register once and keeps the first result, even a failure.
    static const bool ok = StartScriptBench("CoroutineDestroyBenchScripts", [](managed::Image& image) {
        managed::ClassBuilder<Waiter>(image, "", "Waiter")
            .Parent<VelmoEngine::MonoBehaviour>()
            .Method<&Waiter::Wait>("Wait");
    });
    return ok;
}

void BM_DestroyWithPendingCoroutines(benchmark::State& state)
{
    if (!StartEngine())
    {
        state.SkipWithError("engine start failed");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    ScriptingClassPtr klass =
        ToScriptingClass(managed::Image::Find("CoroutineDestroyBenchScripts")->FindClass("", "Waiter"));
    std::vector<GameObject*> objects;
    objects.reserve(count);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < count; ++i)
        {
            GameObject* gameObject = CreateGameObject("Waiter", "Transform", nullptr);
            EngineString error;
            auto* behaviour =
                static_cast<MonoBehaviour*>(AddComponent(*gameObject, MonoBehaviour::kClassID, klass, &error));
            // A failed add leaves its object in the list, so it is still destroyed, and the call
            // count below exposes the shortfall.
            if (behaviour != nullptr)
                behaviour->StartCoroutineByName("Wait", nullptr);
            objects.push_back(gameObject);
        }
        if (GetDelayedCallManager().GetCallCount() < static_cast<size_t>(count))
            state.SkipWithError("coroutines did not start");
        state.ResumeTiming();
        for (GameObject* gameObject : objects)
            DestroyObjectChecked(gameObject);
        // Drops the pointers just destroyed but keeps the reserved capacity, so refilling needs no
        // reallocation.
        objects.clear();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DestroyWithPendingCoroutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Milliseconds per iteration become milliseconds per behaviour: 2 ms at 1000 and 20 ms at
    // 10000 both give 0.002, printed as 2.00 us with ratio 1. A size that did not run reads as 0.
    const double small = reporter.times["BM_DestroyWithPendingCoroutines/1000"] / 1000.0;
    const double large = reporter.times["BM_DestroyWithPendingCoroutines/10000"] / 10000.0;
    if (small > 0.0)
        std::printf("Destroy with a pending coroutine: %.2f us per behaviour at 1000, %.2f us at 10000; "
                    "10000 / 1000 per behaviour: %.2f (linear about 1)\n",
                    small * 1000.0, large * 1000.0, large / small);
    return 0;
}
