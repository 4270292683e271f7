/*
 * Brings the player up, pauses it and takes it down again. Start-up goes in two stages, first
 * classes and early managers without graphics, then graphics and the remaining global managers,
 * after which LoadFirstLevel can run; each stage prints its error and returns false at the first
 * failure. Module settings are pushed again after each step that changes the managers.
 * PlayerCleanup first lets scripts refuse the quit, then tears down in an order that keeps each
 * service alive while later steps still use it. Pause state, frame rate and the graphics flag live
 * in s_Player.
 */
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Core/Misc/CallbackArray.h"

#include <sys/stat.h>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/EngineVersion.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleSettingsPush.h"
#include "Runtime/Player/PlayerClasses.h"
#include "Runtime/Player/PlayerScriptBindingHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerShell.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GUIModuleHooks.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/AudioInterface.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/ScreenshotHooks.h"
#include "Runtime/Scene/ShaderModuleHooks.h"
#include "Runtime/Scene/TextModuleHooks.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
constexpr const char* kMainData = "mainData";
// Tested as a bit, so other flags may be set too: 5 & 4 is 4 and counts, 3 & 4 is 0 and does not.
constexpr int kStartupDontSaveHideFlag = 4;

struct PlayerState
{
    int pauseState = kPlayerRunning;
    bool graphicsInitialized = false;
    int targetFrameRate = -1;
};
PlayerState s_Player;

// stat follows symbolic links, so a link to a file passes; a directory or a missing path does not.
bool IsRegularFile(const EngineString& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void RegisterBuiltinResourceFiles(const EngineString& bundleFolder)
{
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap("library/velmo default resources",
                         AppendPathName(bundleFolder, "Data/velmo default resources"));
    // Only the lookup key is lower-cased, while the target keeps its case:
    // "resources/velmo_builtin_extra" maps to the absolute path of
    // "Resources/velmo_builtin_extra".
    const EngineString extra = "Resources/velmo_builtin_extra";
    manager.SetPathRemap(ToLower(extra), PathToAbsolutePath(extra));
}

void DeclareEngineClasses()
{
    DeclareMonoClasses();
    DeclarePlayerClasses();
    // The shell must be installed before the engine starts, or the default shell answers here and
    // its module classes are not declared.
    GetPlayerShell().DeclareModuleClasses();
}

void BroadcastToActiveGameObjects(const MessageIdentifier& message, MessageData data)
{
    // Skipped while the message handlers do not exist, so callers need no check of their own.
    if (GetMessageHandlersPtr() != nullptr)
        SendMessageToEveryone(message, data);
}

// Deletes every registered object that passes the filter (registry locked by the caller).
template<class Filter>
void DeleteObjectsWhere(Filter filter)
{
    dynamic_array<SInt32> instanceIDs;
    FindAllDerivedObjects(0, &instanceIDs, true);
    for (SInt32 instanceID : instanceIDs)
    {
        // IDs are collected instead of pointers because deleting one object may take others in the
        // list with it; their IDs then resolve to null and are skipped.
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && filter(*object))
            DeleteObject(object);
    }
}

// Destroys the game objects that pass the filter the way scripts do.
template<class Filter>
void DestroyGameObjectsWhere(Filter filter)
{
    dynamic_array<SInt32> instanceIDs;
    FindAllDerivedObjects(kGameObjectClassID, &instanceIDs, true);
    for (SInt32 instanceID : instanceIDs)
    {
        // Looked up again for the same reason as above: an earlier destruction may already have
        // removed this game object.
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && filter(*object))
            DestroyObjectChecked(object);
    }
}
} // namespace

void InitializeMainThreadRuntime() { RuntimeInitialize(); }
void ShutdownMainThreadRuntime() { RuntimeCleanup(); }

bool PlayerInitEngineNoGraphics(const EngineString& dataFolder, const EngineString& bundleFolder)
{
    // Checked before anything is created, so a missing data file leaves nothing to undo.
    if (!IsRegularFile(AppendPathName(dataFolder, kMainData)))
    {
        PrintConsole("No mainData file was found, quitting player!\n");
        return false;
    }
    // The persistent manager must exist before the resource paths are registered on it.
    InitPersistentManager();
    SetBaseDirectory(dataFolder);
    RegisterBuiltinResourceFiles(bundleFolder);
    if (!InitializeEngineNoGraphics())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    const EngineString error = LoadEarlyGlobalManagers(kMainData);
    // Pushed before the error is looked at, so the modules also see what was loaded ahead of a
    // failure.
    PushModuleSettings();
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool InitializeEngineNoGraphics()
{
    RecordMainThread();
    // Declares, registers and initialises every class, builds the message
    // registry and gives the manager context its class IDs.
    StartEngineClasses(&DeclareEngineClasses);
    GetTextureModuleHooks().CreateTemporaryRenderTexturePool();
    // The shell may return null, and the base screen manager is then made.
    InitScreenManager(GetPlayerShell().CreateScreenManager());
    GetGUIModuleHooks().CreateGUIEventDispatcher();
    // The player's answers to the folders below it.
    InstallPlayerScriptBindingHooks();
    InstallPlayerColorSpaceHooks();
    PushModuleSettings();
    return true;
}

// The GPU check needs the capabilities and runs before the global managers are loaded, so an
// unsupported device stops the start early.
bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const EngineString unsupported = GetUnsupportedGPUMessage(gGraphicsCaps);
    if (!unsupported.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    GetPlayerShell().StartHardwareStatsReport();
    const EngineString error = PlayerLoadGlobalManagers(kMainData);
    PushModuleSettings();
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The default font exists only when the font module declared its class.
    if (FindClassInfo(kFontClassID) != nullptr)
        if (Object* font = GetBuiltinResourceManager().GetResource(kFontClassID, "Arial.ttf"))
            GetGUIModuleHooks().SetDefaultGUIFont(*font);
    return true;
}

bool InitializeEngineGraphics()
{
    // Repeated calls do nothing until CleanupEngine clears the flag, which is set only after the
    // last step.
    if (s_Player.graphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s (%s)\n", kVelmoVersion, kVelmoRevision);
    CreateJobScheduler();
    GetShaderModuleHooks().CreateGlobalShaderPropertySheet();
    // The classes' graphics callbacks and message tables ran with the class
    // start (StartEngineClasses).
    RegisterBuiltinResources();
    GetTextureModuleHooks().InitializeBuiltinTextures();
    GetShaderModuleHooks().LoadErrorShader();
    // The modules' end-of-graphics work (the default sprite material) needs the built-in resources above.
    GetGlobalCallbacks().lists[kAfterGraphicsInitializeCallbacks].Invoke();
    s_Player.graphicsInitialized = true;
    return true;
}

void LoadFirstLevel()
{
    // Level state and level managers are set up before the load operation is created, and their
    // settings pushed, so the level's objects load against managers that are in place.
    ResetLevelState(0);
    ObjectAwakeQueue awakeQueue(kMemTempAlloc);
    SetupLevelManagers(awakeQueue);
    PushModuleSettings();
    PreloadManager& preloadManager = GetPreloadManager(); // the queue the operation joins
    PreloadLevelOperation* operation =
        CreatePreloadLevelOperation(kMainData, "sharedassets0.assets", 0, kLoadFirstLevel, true);
    // Blocks until the queue is empty, so the first level is loaded when this function returns.
    // The release afterwards drops this function's own hold on the operation.
    preloadManager.WaitForAllOperations();
    if (operation != nullptr)
        operation->Release();
    // Last, after the blocking wait; reset any earlier, the clock would run on through the load.
    GetTimeManager().ResetTime();
}

void SetPlayerPause(int state)
{
    // Nothing happens when the state is unchanged, when the build settings are not loaded, or when
    // a player paused in the background is asked for a plain pause: that state is left only by
    // running again.
    if (state == s_Player.pauseState || (s_Player.pauseState == kPlayerPausedInBackground && state == kPlayerPaused) ||
        GetBuildSettingsPtr() == nullptr)
        return;
    if (IAudio* audio = GetIAudio())
        audio->SetPause(state != kPlayerRunning);
    // Resynchronised on pausing and resuming alike, so the time spent paused does not arrive as
    // one long frame.
    GetTimeManager().ResyncNextFrame();
    // A plain pause sends no message. Running to paused and back therefore gives scripts only the
    // "false" of the resume, while going through the background gives "true" and then "false".
    if (state == kPlayerPaused)
    {
        s_Player.pauseState = kPlayerPaused;
        return;
    }
    if (state == kPlayerPausedInBackground)
        GetScreenManager().ResetCursorStateOnPause();
    // Stored before the broadcast, so a handler that asks GetPlayerPause gets the new state.
    s_Player.pauseState = state;
    BroadcastToActiveGameObjects(kOnApplicationPause, MessageData::Bool(state == kPlayerPausedInBackground));
}

int GetPlayerPause() { return s_Player.pauseState; }

bool GetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetRunInBackground(bool runInBackground)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == runInBackground)
        return;
    settings->runInBackground = runInBackground;
    // Turning the switch on also resumes a paused player, whichever pause it was in; turning it
    // off leaves the pause state alone.
    if (runInBackground)
        SetPlayerPause(kPlayerRunning);
}

bool PlayerPrepareQuit(bool forceQuit)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    // Set before the broadcast so that an OnApplicationQuit handler can clear it to refuse the
    // quit. The check below honours that unless forceQuit is set, and nothing is stopped until it
    // has passed.
    GetInputManager().SetQuitRequested(true);
    BroadcastToActiveGameObjects(kOnApplicationQuit, MessageData());
    if (!forceQuit && !GetInputManager().GetQuitRequested())
        return false;
    if (IAudio* audio = GetIAudio())
        audio->StopVideoTextures();
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
        if (GameManager* manager = GetManagerPtrFromContext(slot))
            manager->NetworkQuitHook();
    GetScreenManager().ResetCursorStateOnQuit();
    // Stopped only once the quit is certain, since a refused quit must leave loading able to go
    // on.
    if (PreloadManager* preloadManager = GetPreloadManagerPtr())
        preloadManager->Stop();
    return true;
}

bool PlayerCleanup(bool fullCleanup, bool forceQuit)
{
    // Assigned directly, so no pause message goes out and the audio is not paused. A refused quit
    // sets it back to running.
    s_Player.pauseState = kPlayerPausedInBackground;
    if (!PlayerPrepareQuit(forceQuit))
    {
        s_Player.pauseState = kPlayerRunning;
        return false;
    }
    // The hooks go before the manager, so that nothing reaches a deleted manager through them.
    UninstallPreloadHooks();
    DestroyPreloadManager();
    SyncPreferences();
    GetPlayerShell().ShutdownTouchInput();
    // Without a full clean-up the engine's objects, classes and scripting runtime stay; the steps
    // around this block run either way.
    if (fullCleanup)
    {
        CleanupEngine();
        CleanupScriptingRuntime();
    }
    // Must follow CleanupEngine, because CleanupAllObjects still uses the persistent manager to
    // detach the global managers from their file.
    CleanupPersistentManager();
    GetPlayerShell().ReleaseHardwareStatsReport();
    return true;
}

// Rendering finishes before the objects it may use are deleted, and the objects go before the
// classes that describe them. The hooks come out last, and clearing the flag lets
// InitializeEngineGraphics run again.
void CleanupEngine()
{
    if (IsGfxDevicePresent())
        GetGfxDevice().FinishRendering();
    GetTextModuleHooks().FlushTextMeshCache();
    CleanupAllObjects();
    DestroyMessageHandlers();
    CleanupAllClasses();
    GetShaderModuleHooks().ReleaseShaderPropertyState();
    GetTextureModuleHooks().DestroyTemporaryRenderTexturePool();
    GetGUIModuleHooks().DestroyGUIEventDispatcher();
    DestroyJobScheduler();
    ReleaseScreenManager();
    ReleaseLevelState();
    UninstallPlayerColorSpaceHooks();
    UninstallPlayerScriptBindingHooks();
    s_Player.graphicsInitialized = false;
}

void CleanupAllObjects()
{
    auto isPersistent = [](const Object& object) { return object.IsPersistent(); };
    auto isDontSave = [](const Object& object) { return (object.GetHideFlags() & kStartupDontSaveHideFlag) != 0; };
    // Ordinary scene objects go first, those flagged to be kept second. Persistent game objects
    // are left for the delete passes below.
    DestroyGameObjectsWhere([&](const Object& object) { return !isDontSave(object) && !isPersistent(object); });
    DestroyGameObjectsWhere([&](const Object& object) { return !isPersistent(object); });

    // DeleteObjectsWhere needs the registry locked, and the lock is held to the end of the
    // function. The game objects above are destroyed before it is taken.
    ObjectRegistryLock lock;
    GetTextModuleHooks().FlushTextMeshCache();
    GetTextureModuleHooks().ReleaseAllTemporaryRenderTextures();
    auto isManager = [](const Object& object) { return IsDerivedFromClassID(object.GetClassID(), kGameManagerClassID); };
    DeleteObjectsWhere([&](const Object& object) { return !isManager(object) && !isDontSave(object); });
    DeleteObjectsWhere([&](const Object& object) { return !isManager(object); });
    // Managers outlive the other objects, which may still need them, and go from the highest slot
    // down. The loop stops at 1: slot 0 holds the player settings, which the final pass deletes.
    for (int slot = kManagerCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetManagerPtrFromContext(slot);
        if (manager == nullptr)
            continue;
        // Detached from its file before deletion, with the flag that leaves the file's data in
        // place.
        if (PersistentManager* persistentManager = GetPersistentManagerPtr())
            persistentManager->MakeObjectUnpersistent(manager->GetInstanceID(), kDontDestroyFromFile);
        DeleteObject(manager);
        // Emptied at once, so a later lookup finds null and not the deleted manager.
        SetManagerPtrInContext(slot, nullptr);
    }
    // Pushed again now that slots 1 and up are empty, so the modules do not keep settings from
    // deleted managers.
    PushModuleSettings();
    DeleteObjectsWhere([](const Object&) { return true; });
    GetShaderModuleHooks().ReleaseMaterialsSharedProperties();
    GetScreenshotHooks().WaitForScreenshotWriter();
}

int GetTargetFrameRate() { return s_Player.targetFrameRate; }

void SetTargetFrameRate(int framesPerSecond)
{
    // Kept exactly as given, -1 included, and passed on even when the value has not changed.
    s_Player.targetFrameRate = framesPerSecond;
    GetPlayerShell().OnTargetFrameRateChanged(framesPerSecond);
}

int GetRuntimePlatform() { return 8; }
int GetDeviceType() { return 1; }

