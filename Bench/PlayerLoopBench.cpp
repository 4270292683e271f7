// One PlayerLoop frame with 1 000 script behaviours (a recording device, no
// optional module) against the same behaviour list's Update alone. Prints the
// ratio (loop / update) at the end; the goal is 1.3 or less: the loop's own
// steps cost little beside the scripts.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"
#include <cstdio>
#include <vector>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace
{
// Both benchmarks run on one population that SetUp builds: it starts scripting, installs the
// hand-driven clock and the recording device, adds the Counter behaviours and runs a first frame.
// BM_PlayerLoop then moves the clock and runs whole frames, while BM_BehaviourUpdateAlone calls
// just the manager's Update on the same behaviours. The report divides the first time by the
// second, and tearDown deletes the chooser and takes the clock override away.
constexpr int kBehaviourCount = 1000;

class Counter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Counter, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, m_Count)
    __attribute__((noinline)) void Update() { ++m_Count; }
    int m_Count = 0;
};

// A 60 Hz clock: each frame owes one fixed step now and then.
double s_Clock = 0.0;
// Engine time read through this override stands still until BM_PlayerLoop adds to s_Clock, so a
// frame's length does not depend on the speed of the machine.
double ReadClock() { return s_Clock; }

ScopedRecordingGfxDeviceChooser* s_Chooser = nullptr;

bool SetUp()
{
    if (!StartScriptBench("LoopBenchScripts",
                          [](managed::Image& image) { managed::DeclareScriptClasses<Counter>(image); }))
        return false;
    SetTimeSinceStartupOverride(&ReadClock);
    // Held on the heap because it must outlive SetUp: BM_PlayerLoop gets its device through it,
    // and tearDown deletes it.
    s_Chooser = new ScopedRecordingGfxDeviceChooser;
    if (!InitializeGfxDevice())
        return false;
    ScriptingClassPtr klass = ToScriptingClass(managed::Image::Find("LoopBenchScripts")->FindClass("", "Counter"));
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        GameObject* gameObject = CreateGameObject("Counter", "Transform", nullptr);
        EngineString error;
        if (AddComponent(*gameObject, MonoBehaviour::kClassID, klass, &error) == nullptr)
            return false;
    }
    PlayerLoop(); // merges the pending lists and runs Start
    // Each benchmark counts kBehaviourCount items per iteration, so set-up fails unless exactly
    // that many behaviours are active.
    return GetBehaviourManager().CountActive() == kBehaviourCount;
}

void BM_PlayerLoop(benchmark::State& state)
{
    RecordingGfxDevice& device = *ScopedRecordingGfxDeviceChooser::Get();
    for (auto _ : state)
    {
        s_Clock += 1.0 / 60.0;
        PlayerLoop();
        // Drops the calls recorded in this frame, so the record does not pile up over the
        // iterations. This is inside the timed loop and counts towards the frame.
        device.ClearCalls();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_PlayerLoop)->Unit(benchmark::kMicrosecond);

void BM_BehaviourUpdateAlone(benchmark::State& state)
{
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
    {
        manager.Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourUpdateAlone)->Unit(benchmark::kMicrosecond);
} // namespace

const bool s_Registered = bench::Register({
    .setUp = &SetUp,
    .report =
        [](const RatioReporter& reporter) {
            // Prints 0.00 when either benchmark was filtered out; 120 us against 100 us prints
            // 1.20.
            std::printf("PlayerLoop frame / the behaviour list's Update alone (%d script behaviours): %.2f (goal <= 1.3)\n",
                        kBehaviourCount, reporter.Ratio("BM_PlayerLoop", "BM_BehaviourUpdateAlone"));
        },
    .tearDown =
        [] {
            delete s_Chooser;
            SetTimeSinceStartupOverride(nullptr);
        },
});
