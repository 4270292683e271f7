// A script-callable engine method called through its by-name binding (as
// managed code calls it: bound once, signature-checked, receiver resolved
// from the twin) against a direct call of the engine operation it wraps.
// Prints the ratio (binding / direct) at the end.
#include <benchmark/benchmark.h>
#include <cstdio>
#include "Platform/Managed/InternalCall.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/SceneClasses.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptApiImage.h"
#include "Bench/BenchMain.h"

namespace
{
// Two pairs of benchmarks, a layer read and a name write, each run once through the binding and
// once on the engine object itself. Every benchmark makes sure the engine is started and builds
// its own bound object before its timed loop, so setup stays out of the measurement. The report
// looks the results up by benchmark name, so renaming a function means changing its string there
// too.
bool StartEngine()
{
    // The initializer of the static runs once, however often the benchmark functions are entered,
    // so the classes and bindings are registered a single time.
    static const bool ok = [] {
        VelmoEngine::RegisterEngineApiImage();
        StartEngineClasses(&DeclareMonoClasses);
        RegisterScriptBindings();
        return true;
    }();
    return ok;
}

// A game object with a twin bound by hand (no assemblies are loaded here).
struct BoundGameObject
{
    BoundGameObject()
    {
        gameObject = CreateGameObject("Bench", "Transform", nullptr);
        twin = managed::New<VelmoEngine::GameObject>();
        // Both halves must exist by now: the binding reaches the engine object through this link.
        BindScriptingObject(twin.Get(), gameObject);
        gameObject->SetLayer(5);
    }
    // The body runs before the members are destroyed, so the twin is still referenced while its
    // engine object goes away.
    ~BoundGameObject() { DestroyObjectChecked(gameObject); }
    GameObject* gameObject = nullptr;
    managed::Ref<VelmoEngine::GameObject> twin;
};

void BM_GetLayerThroughBinding(benchmark::State& state)
{
    StartEngine();
    BoundGameObject bound;
    auto& s_GetLayer = VelmoEngine::EngineCall::GameObject_get_layer;
    managed::Object* twin = bound.twin.Get();
    for (auto _ : state)
    {
        // Makes the compiler assume the pointer may have changed, so it cannot move work on the
        // receiver out of the loop.
        benchmark::DoNotOptimize(twin);
        benchmark::DoNotOptimize(s_GetLayer(twin));
    }
}
BENCHMARK(BM_GetLayerThroughBinding);

void BM_GetLayerDirect(benchmark::State& state)
{
    StartEngine();
    BoundGameObject bound;
    GameObject* gameObject = bound.gameObject;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gameObject);
        benchmark::DoNotOptimize(gameObject->GetLayer());
    }
}
BENCHMARK(BM_GetLayerDirect);

void BM_SetNameThroughBinding(benchmark::State& state)
{
    StartEngine();
    BoundGameObject bound;
    auto& s_SetName = VelmoEngine::EngineCall::Object_set_name;
    // Made once, outside the loop: the timed call pays for converting the string, not for creating
    // it.
    managed::Ref<managed::String> name = managed::String::FromUtf8("Renamed");
    managed::Object* twin = bound.twin.Get();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(twin);
        s_SetName(twin, name.Get());
    }
}
BENCHMARK(BM_SetNameThroughBinding);

void BM_SetNameDirect(benchmark::State& state)
{
    StartEngine();
    BoundGameObject bound;
    GameObject* gameObject = bound.gameObject;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gameObject);
        // Takes a literal, with no managed string to convert, so the ratio includes the
        // conversion.
        gameObject->SetName("Renamed");
    }
}
BENCHMARK(BM_SetNameDirect);
} // namespace

const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        std::printf("GameObject.get_layer through the by-name binding / direct call: %.2f\n",
                    reporter.Ratio("BM_GetLayerThroughBinding", "BM_GetLayerDirect"));
        std::printf("Object.set_name (string conversion) through the by-name binding / direct call: %.2f\n",
                    reporter.Ratio("BM_SetNameThroughBinding", "BM_SetNameDirect"));
    },
});
