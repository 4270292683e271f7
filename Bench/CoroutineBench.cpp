// Coroutine resume cost: 10 000 behaviours each with a coroutine that yields
// null every frame, resumed by the delayed-call pass, against stepping the same
// enumerators directly (MoveNext and Current as plain C++ calls). Prints the
// ratio (engine resume / direct step) at the end.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/MonoBehaviour.h"
#include "ScriptApi/ScriptApiImage.h"

namespace
{
constexpr int kCoroutineCount = 10000;

class Ticker : public VelmoEngine::MonoBehaviour
{
public:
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
    static bool started = false;
    static bool ok = false;
    if (started)
        return ok;
    started = true;
    char folderTemplate[] = "/tmp/velmo-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr)
        return false;
    const std::string data = std::string(folder) + "/Data";
    const std::string managedFolder = data + "/Managed";
    CreateDirectoryAtPath(EngineString(data.c_str()));
    CreateDirectoryAtPath(EngineString(managedFolder.c_str()));
    SetBaseDirectory(EngineString(data.c_str()));

    VelmoEngine::RegisterEngineApiImage();
    managed::Image& image = managed::Image::Register("CoroutineBenchScripts");
    managed::ClassBuilder<Ticker>(image, "", "Ticker")
        .Parent<VelmoEngine::MonoBehaviour>()
        .Method<&Ticker::Tick>("Tick");
    WriteScriptAssemblyFile(managedFolder + "/" + VelmoEngine::kEngineApiAssemblyFileName,
                            VelmoEngine::kEngineApiImageName);
    WriteScriptAssemblyFile(managedFolder + "/CoroutineBenchScripts.dll", "CoroutineBenchScripts");
    if (!InitializeScriptingRuntime({managedFolder}, managedFolder))
        return false;
    // The script modules' registration turns direct native entries on.
    SetDirectNativeEntriesEnabled(true);

    DeclareAllClasses();
    DeclareSceneClasses();
    DeclareMonoClasses();
    RegisterAllClasses();
    CreateMessageHandlers();
    InitializeAllClasses();
    PostInitializeAllClasses();
    FinalizeMessageHandlers();
    GetManagerContext().InitializeClassIDs();
    MonoManager* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, 0));
    if (manager == nullptr)
        return false;
    manager->Reset();
    manager->SetAssemblyNames({VelmoEngine::kEngineApiAssemblyFileName, "", "CoroutineBenchScripts.dll"});
    manager->PostLoad(0);
    SetManagerPtrInContext(kMonoManagerSlot, manager);
    CreateMissingGlobalManagersFromCode();
    ok = true;
    return true;
}

double g_EngineNanos = 0.0;
double g_DirectNanos = 0.0;

void BM_EngineResume(benchmark::State& state)
{
    if (!StartEngine())
    {
        state.SkipWithError("engine start failed");
        return;
    }
    std::vector<GameObject*> objects;
    ScriptingClassPtr klass = ToScriptingClass(managed::Image::Find("CoroutineBenchScripts")->FindClass("", "Ticker"));
    for (int i = 0; i < kCoroutineCount; ++i)
    {
        GameObject* gameObject = CreateGameObject("Ticker", "Transform", nullptr);
        EngineString error;
        auto* behaviour = static_cast<MonoBehaviour*>(AddComponent(*gameObject, MonoBehaviour::kClassID, klass, &error));
        if (behaviour != nullptr)
            behaviour->StartCoroutineByName("Tick", nullptr);
        objects.push_back(gameObject);
    }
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

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            const double nanos = run.GetAdjustedRealTime() * 1000.0;
            if (run.benchmark_name().find("EngineResume") != std::string::npos)
                g_EngineNanos = nanos;
            else if (run.benchmark_name().find("DirectStep") != std::string::npos)
                g_DirectNanos = nanos;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_DirectNanos > 0.0)
        std::printf("Coroutine resume: %.1f ns per resume; engine resume / direct step: %.2f\n",
                    g_EngineNanos / kCoroutineCount, g_EngineNanos / g_DirectNanos);
    return 0;
}
