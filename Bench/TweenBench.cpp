// 1 000 linear MoveTo tweens: one frame's update and late-update passes through the behaviour managers, against a
// native loop doing the same Lerp and writing the same transforms, and against the Lerp alone. Prints the ratios
// (tweens / native loop, goal <= 10; native loop / math alone) and the nanoseconds per tween and frame.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingStartup.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptApiImage.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

namespace
{
constexpr int kTweenCount = 1000;
// Long enough that no tween completes while the benchmark runs.
constexpr float kDuration = 1.0e9f;

// Tween i's position at t: from (0, i, 0) to (100, i, 0), as its MoveTo goes.
Vector3f LerpOf(int i, float t)
{
    const Vector3f start(0.0f, static_cast<float>(i), 0.0f);
    const Vector3f end(100.0f, static_cast<float>(i), 0.0f);
    return start + (end - start) * t;
}

struct Population
{
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;
    int tweens = 0;
};

managed::Ref<managed::Object> Key(const char* text) { return managed::String::FromUtf8(text); }

Population* GetPopulation()
{
    static Population* population = nullptr;
    static bool tried = false;
    if (tried)
        return population;
    tried = true;
    char folderTemplate[] = "/tmp/velmo-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr)
        return nullptr;
    VelmoEngine::RegisterEngineApiImage();
    Tween::RegisterTweenImage();
    if (!StartScriptingFromCode(std::string(folder) + "/Data", {Tween::kTweenImageName}))
        return nullptr;
    population = new Population;
    for (int i = 0; i < kTweenCount; ++i)
    {
        GameObject* gameObject = CreateGameObject("Tweened", "Transform", nullptr);
        auto* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
        transform->SetPosition(Vector3f(0.0f, static_cast<float>(i), 0.0f));
        population->objects.push_back(gameObject);
        population->transforms.push_back(transform);
        managed::Ref<VelmoEngine::GameObject> target =
            managed::Ref<VelmoEngine::GameObject>(static_cast<VelmoEngine::GameObject*>(
                GetOrCreateScriptingObject(gameObject)));
        managed::Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        table->Set(Key(Tween::Params::kPlace), managed::Box(VelmoEngine::Vector3(100.0f, static_cast<float>(i), 0.0f)));
        table->Set(Key(Tween::Params::kDuration), managed::Box(kDuration));
        table->Set(Key(Tween::Params::kEasing), managed::Box(Tween::Tweener::EaseType::Linear));
        Tween::Tweener::MoveTo(target, table);
    }
    GetBehaviourManager().Update();  // runs Start: the tweens begin
    population->tweens = Tween::Tweener::Count();
    return population;
}

void BM_TweenFrame(benchmark::State& state)
{
    Population* population = GetPopulation();
    if (population == nullptr || population->tweens != kTweenCount)
    {
        state.SkipWithError("engine start or tween launch failed");
        return;
    }
    BehaviourManager& update = GetBehaviourManager();
    LateBehaviourManager& late = GetLateBehaviourManager();
    for (auto _ : state)
    {
        update.Update();
        late.Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweenCount);
}
BENCHMARK(BM_TweenFrame)->Unit(benchmark::kMicrosecond);

// What each tween does per frame, written as plain engine code: the eased position, set on the transform.
void BM_NativeLerpFrame(benchmark::State& state)
{
    Population* population = GetPopulation();
    if (population == nullptr)
    {
        state.SkipWithError("engine start failed");
        return;
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0e-9f;
        for (int i = 0; i < kTweenCount; ++i)
            population->transforms[i]->SetPosition(LerpOf(i, t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTweenCount);
}
BENCHMARK(BM_NativeLerpFrame)->Unit(benchmark::kMicrosecond);

void BM_LerpMathOnly(benchmark::State& state)
{
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0e-9f;
        for (int i = 0; i < kTweenCount; ++i)
        {
            Vector3f p = LerpOf(i, t);
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTweenCount);
}
BENCHMARK(BM_LerpMathOnly)->Unit(benchmark::kMicrosecond);

const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "1000 MoveTo tweens' frame / native Lerp loop (goal <= 10)", "BM_TweenFrame",
                          "BM_NativeLerpFrame");
        bench::PrintRatio(reporter, "native Lerp loop / Lerp math alone (information)", "BM_NativeLerpFrame",
                          "BM_LerpMathOnly");
        // The adjusted times are per iteration, one frame of all the tweens, in the benchmarks' unit (µs).
        std::printf("ns per tween and frame: tweens %.1f, native loop %.1f, math alone %.1f\n",
                    reporter.Time("BM_TweenFrame") * 1000.0 / kTweenCount,
                    reporter.Time("BM_NativeLerpFrame") * 1000.0 / kTweenCount,
                    reporter.Time("BM_LerpMathOnly") * 1000.0 / kTweenCount);
    },
});
} // namespace
