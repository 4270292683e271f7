// The engine's main program, standing in for the application shell: it starts
// the player from the data folder beside it (built by the content builder),
// on a headless display, prints what it set up, runs a few jobs, plays the
// demo scene with scripts in the player loop on a virtual 60 Hz clock until a
// script has loaded level 1 and asked to quit, and shuts the player down.
#include <cstdio>
#include <cstring>
#include "Game/Demo/DemoScripts.h"
#include "Platform/Apple/ProcessorInfo.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"
#include "Runtime/Audio/AudioClasses.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Navigation/NavigationClasses.h"
#include "Runtime/Physics2D/Physics2DClasses.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerShell.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/ScriptApiImage.h"

static const char* const kEngineVersion = "4.5.4p2";

static SInt32 SumRange(void* userData)
{
    const SInt32 from = *static_cast<SInt32*>(userData);
    SInt32 sum = 0;
    for (SInt32 i = from; i < from + 1000; ++i)
        sum += i % 7;
    return sum;
}

// What the player asks of the shell: the module classes this program links.
class ProgramShell final : public PlayerShell
{
public:
    void DeclareModuleClasses() override
    {
        DeclareShadersClasses();
        DeclareCameraClasses();
        DeclarePhysics2DClasses();
        DeclareAudioClasses();
        DeclareNavigationClasses();
    }
};

// The kept internal-call list: the player's script bindings beside the bridge's.
class ProgramScriptingServices final : public PlayerMonoManagerServices
{
public:
    void RegisterKeptInternalCalls() override { RegisterPlayerScriptBindings(); }
};

static ProgramShell s_Shell;
static ProgramScriptingServices s_ScriptingServices;
static MemoryPreferenceStore s_Preferences;

// The scripting runtime over the data folder's Managed folder, which names
// the compiled-in images of the engine API and the demo's scripts.
static bool StartScripting(const EngineString& dataFolder)
{
    InstallPropertyNameHooks();
    Game::RegisterDemoScriptsImage();
    const std::string managed = std::string(dataFolder.c_str()) + "/Managed";
    if (!CreateDirectoryRecursive(EngineString(managed.c_str())) ||
        !WriteScriptAssemblyFile(managed + "/" + VelmoEngine::kEngineApiAssemblyFileName,
                                 VelmoEngine::kEngineApiImageName) ||
        !WriteScriptAssemblyFile(managed + "/" + Game::kDemoScriptsImageName + ".dll", Game::kDemoScriptsImageName))
        return false;
    SetMonoManagerServices(&s_ScriptingServices);
    if (!InitializeScriptingRuntime({managed}, managed))
        return false;
    SetDirectNativeEntriesEnabled(true);
    RegisterIMGUIScriptBindings();
    return true;
}

static void PrintGLError(const std::string& message) { ErrorString(message.c_str()); }

// The headless display and the device of its level.
static bool StartGraphicsDevice()
{
    PrepareGfxTestProcess();
    GfxTestOptions options;
    options.level = 2;
    options.width = 320;
    options.height = 480;
    if (!StartGfxTestDisplay(options, &PrintGLError))
        return false;
    RegisterGfxDeviceGLESFactories();
    return InitializeGfxDevice();
}

static void StopGraphicsDevice()
{
    if (IsGfxDevicePresent())
    {
        GfxDevice* device = &GetGfxDevice();
        SetGfxDevice(nullptr);
        VELMO_DELETE(device, kMemGfxDevice);
    }
    StopGfxTestDisplay();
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
// marker destroyed after one second, and the scripts: a spawner whose Start coroutine makes four
// creeps that destroy themselves after 20 frames, a script that throws once, and the director,
// which loads level 1 in its 120th frame and asks to quit 30 frames later. Frames run in the
// player loop until the quit request (at most 600).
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
    const SInt32 barrelID = barrel->GetInstanceID();
    GetDelayedCallManager().CallDelayed(&SpinTurret, turretTransform, 0.0f, nullptr, -1.0f, nullptr,
                                        DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
    DestroyObjectDelayed(marker, 1.0f);
    CreateScriptedObject("Spawner", "Spawner");
    CreateScriptedObject("Faulty", "Faulty");
    CreateScriptedObject("Director", "Director");

    int frames = 0;
    for (; frames < 600 && !GetInputManager().GetQuitRequested(); ++frames)
    {
        if (frames == 119)
        {
            // The last frame of level 0: what the demo scene came to.
            const Vector3f barrelPosition = barrelTransform->GetPosition();
            PrintConsole("Played 120 frames: game time %.3f s, barrel at (%.2f, %.2f, %.2f); marker %s\n",
                         GetTimeManager().GetCurTime(), barrelPosition.x, barrelPosition.y, barrelPosition.z,
                         Object::IDToPointer(markerID) == nullptr ? "destroyed after 1 s" : "still there");
        }
        PlayerLoop();
        s_VirtualClock += 1.0 / 60.0;
    }

    const Game::DemoScriptStats& stats = Game::GetDemoScriptStats();
    PrintConsole("Scripts: %d creeps spawned by a coroutine, %d creep updates, %d destroyed themselves, "
                 "%d exception logged\n",
                 stats.spawned, stats.updates, stats.destroyed, stats.exceptions);
    PrintConsole("Played %d frames in the player loop; level %d (%s) loaded, the tower %s; quit %s\n", frames,
                 GetLoadedLevel(), GetLoadedLevelName().c_str(),
                 Object::IDToPointer(barrelID) == nullptr ? "gone with level 0" : "still there",
                 GetInputManager().GetQuitRequested() ? "requested by a script" : "not requested");
    SetTimeSinceStartupOverride(nullptr);
}

int main(int argc, char** argv)
{
    InitializeMainThreadRuntime();

    PrintConsole("Velmo engine %s (version number 0x%08X)\n", kEngineVersion, VersionStringToNumber(kEngineVersion));
    PrintConsole("Processors: %d\n", apple::GetProcessorCount());
    const EngineString bundle = GetApplicationBundlePath();
    const EngineString data = GetApplicationDataPath();
    PrintConsole("Bundle folder: %s\n", bundle.c_str());
    PrintConsole("Data folder: %s\n", data.c_str());

    if (!StartScripting(data))
    {
        ErrorString("The scripting runtime did not start");
        return 1;
    }
    SetPlayerShell(&s_Shell);
    SetPreferenceStore(&s_Preferences);
    InstallPreloadHooks();
    SetMonoManagerServices(&s_ScriptingServices); // the preload hooks' services, with the kept list
    if (!PlayerInitEngineNoGraphics(data, bundle))
    {
        PrintConsole("The player could not start from %s\n", data.c_str());
        return 1;
    }
    if (!StartGraphicsDevice() || !PlayerInitEngineGraphics())
    {
        PrintConsole("The player's graphics could not start\n");
        return 1;
    }
    LoadFirstLevel();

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

    PlayerCleanup(true, true);
    StopGraphicsDevice();
    ShutdownMainThreadRuntime();
    return 0;
}
