// The engine's main program. For now it starts the engine core and the
// scripting runtime the way the player will, prints what it set up, runs a few
// jobs, plays a short headless scene with scripts on a virtual 60 Hz clock and
// shuts down.
#include <cstdio>
#include <cstring>
#include "Game/Demo/DemoScripts.h"
#include "Platform/Apple/ProcessorInfo.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingStartup.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"

static const char* const kEngineVersion = "4.5.4p2";

static SInt32 SumRange(void* userData)
{
    const SInt32 from = *static_cast<SInt32*>(userData);
    SInt32 sum = 0;
    for (SInt32 i = from; i < from + 1000; ++i)
        sum += i % 7;
    return sum;
}

// The engine start without a data file: the scripting runtime with the engine
// API and the demo's scripts, every class, the message registry, the
// MonoManager and the global managers made from code.
static bool StartEngine()
{
    // Shader property names are interned by the graphics device's registry from the start.
    InstallPropertyNameHooks();
    Game::RegisterDemoScriptsImage();
    const std::string data = GetApplicationDataPath().c_str();
    if (!StartScriptingFromCode(data, {Game::kDemoScriptsImageName}))
    {
        ErrorString("The scripting runtime did not start");
        return false;
    }
    RegisterIMGUIScriptBindings();
    return true;
}

// Adds a script component of the named demo class.
static void AddDemoScript(GameObject* gameObject, const char* scriptClass)
{
    managed::Image* image = managed::Image::Find(Game::kDemoScriptsImageName);
    managed::Class* klass = image != nullptr ? image->FindClass("Game", scriptClass) : nullptr;
    EngineString error;
    if (klass == nullptr || AddComponent(*gameObject, MonoBehaviour::kClassID, ToScriptingClass(klass), &error) == nullptr)
        ErrorString(FormatString("Could not add the script %s: %s", scriptClass, error.c_str()).c_str());
}

// A game object carrying one script component of the named demo class.
static GameObject* CreateScriptedObject(const char* name, const char* scriptClass)
{
    GameObject* gameObject = CreateGameObject(EngineString(name), "Transform", nullptr);
    AddDemoScript(gameObject, scriptClass);
    return gameObject;
}

static double s_VirtualClock = 0.0;
static double VirtualClock() { return s_VirtualClock; }

// Spins the tower's turret a little after every frame's updates.
static void SpinTurret(Object* object, void*)
{
    static_cast<Transform*>(object)->RotateAroundLocal(Vector3f(0, 1, 0), 3.14159265f * GetTimeManager().GetDeltaTime());
}

// A tower with a turret and a barrel, rigged by a script and spun by a repeating delayed call, a
// marker destroyed after one second, and the scripts: a spawner whose Start
// coroutine makes four creeps that destroy themselves after 20 frames, and a
// script that throws once; 120 frames in the player's order.
static void PlayHeadlessScene()
{
    SetTimeSinceStartupOverride(&VirtualClock);
    GetTimeManager().ResetTime();

    GameObject* tower = CreateGameObject(EngineString("Tower"), "Transform", nullptr);
    GameObject* turret = CreateGameObject(EngineString("Turret"), "Transform", nullptr);
    GameObject* barrel = CreateGameObject(EngineString("Barrel"), "Transform", nullptr);
    GameObject* marker = CreateGameObject(EngineString("Marker"), "Transform", nullptr);
    Transform* turretTransform = static_cast<Transform*>(turret->GetTransformComponent());
    Transform* barrelTransform = static_cast<Transform*>(barrel->GetTransformComponent());
    static_cast<Transform*>(tower->GetTransformComponent())->SetPosition(Vector3f(4, 0, 2));
    turretTransform->SetParent(static_cast<Transform*>(tower->GetTransformComponent()));
    turretTransform->SetLocalPosition(Vector3f(0, 1.5f, 0));
    barrelTransform->SetParent(turretTransform);
    barrelTransform->SetLocalPosition(Vector3f(0, 0, 1));
    AddDemoScript(tower, "TowerRig");
    const SInt32 markerID = marker->GetInstanceID();
    GetDelayedCallManager().CallDelayed(&SpinTurret, turretTransform, 0.0f, nullptr, -1.0f, nullptr,
                                        DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
    DestroyObjectDelayed(marker, 1.0f);
    GameObject* spawner = CreateScriptedObject("Spawner", "Spawner");
    GameObject* faulty = CreateScriptedObject("Faulty", "Faulty");

    int fixedSteps = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        GetTimeManager().Update();
        GetInputManager().UpdateInput();
        GetDelayedCallManager().Update(DelayedCallManager::kRunStartupFrame);
        while (GetTimeManager().StepFixedTime())
        {
            ++fixedSteps;
            GetFixedBehaviourManager().Update();
            GetDelayedCallManager().Update(DelayedCallManager::kRunFixedFrameRate);
        }
        GetBehaviourManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
        GetLateBehaviourManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
        GetUpdateManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kEndOfFrame);
        GetInputManager().InputEndFrame();
        managed::RunPendingFinalizers();
        s_VirtualClock += 1.0 / 60.0;
    }

    const Vector3f barrelPosition = barrelTransform->GetPosition();
    PrintConsole("Played 120 frames: game time %.3f s, %d fixed steps; barrel at (%.2f, %.2f, %.2f); marker %s\n",
                 GetTimeManager().GetCurTime(), fixedSteps, barrelPosition.x, barrelPosition.y, barrelPosition.z,
                 Object::IDToPointer(markerID) == nullptr ? "destroyed after 1 s" : "still there");
    const Game::DemoScriptStats& stats = Game::GetDemoScriptStats();
    PrintConsole("Scripts: %d creeps spawned by a coroutine, %d creep updates, %d destroyed themselves, "
                 "%d exception logged\n",
                 stats.spawned, stats.updates, stats.destroyed, stats.exceptions);
    DestroyObjectChecked(tower);
    DestroyObjectChecked(spawner);
    DestroyObjectChecked(faulty);
    SetTimeSinceStartupOverride(nullptr);
}

int main(int argc, char** argv)
{
    RuntimeInitialize();

    PrintConsole("Velmo engine %s (version number 0x%08X)\n", kEngineVersion, VersionStringToNumber(kEngineVersion));
    PrintConsole("Processors: %d\n", apple::GetProcessorCount());
    PrintConsole("Bundle folder: %s\n", GetApplicationBundlePath().c_str());
    PrintConsole("Data folder: %s\n", GetApplicationDataPath().c_str());

    RunModuleStartHooks();
    if (!StartEngine())
        return 1;

    CreateJobScheduler();
    JobScheduler* scheduler = GetJobScheduler();
    PrintConsole("Job scheduler: %d worker threads, %d job groups\n",
                 scheduler->GetWorkerCount(), (int)JobScheduler::kGroupCount);

    enum { kJobs = 64 };
    SInt32 starts[kJobs], results[kJobs];
    SInt32 group = scheduler->BeginGroup(kJobs);
    for (int i = 0; i < kJobs; ++i)
    {
        starts[i] = i * 1000;
        scheduler->SubmitJob(group, SumRange, &starts[i], &results[i]);
    }
    scheduler->WaitForGroup(group);
    long total = 0;
    for (int i = 0; i < kJobs; ++i)
        total += results[i];
    PrintConsole("Ran %d jobs, checksum %ld\n", (int)kJobs, total);

    {
        TempString overview;
        GetMemoryManager().AppendMemoryOverview(overview);
        PrintConsole("%s\n", overview.c_str());
    }

    PlayHeadlessScene();
    // What the scene left behind goes the way a level change would take it.
    UnloadUnusedAssets(true);

    DestroyJobScheduler();
    return 0;
}
