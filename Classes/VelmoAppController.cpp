// The application delegate and the engine's life-cycle entry points.
#include "Classes/VelmoAppController.h"
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <syslog.h>
#include <unistd.h>
#include "Classes/Velmo/GameControllers.h"
#include "Classes/Velmo/MotionSensors.h"
#include "Classes/Velmo/PluginMessageQueue.h"
#include "Classes/Velmo/TouchInput.h"
#include "Classes/VelmoPlayerShell.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ScreenManager.h"

bool ApplicationReady = false;
bool ApplicationResigned = false;
bool GraphicsReady = false;
bool SkipPresent = false;

// ---- platform versions

static bool s_SystemAtLeast[kSystemVersionFlagCount];

bool IsSystemAtLeast(ShellSystemVersion version)
{
    return version >= 0 && version < kSystemVersionFlagCount && s_SystemAtLeast[version];
}

// Compares dotted versions part by part, numerically ("10.0" > "8.0").
static int CompareVersions(const char* a, const char* b)
{
    while (*a != '\0' || *b != '\0')
    {
        char* endA;
        char* endB;
        const long partA = std::strtol(a, &endA, 10);
        const long partB = std::strtol(b, &endB, 10);
        if (partA != partB)
            return partA < partB ? -1 : 1;
        a = *endA == '.' ? endA + 1 : endA;
        b = *endB == '.' ? endB + 1 : endB;
        if (endA == a && endB == b && *a != '\0' && *b != '\0')
            break; // neither is a number any more
    }
    return 0;
}

void ComputeSystemVersionFlags(const char* systemVersion)
{
    static const char* const kVersions[kSystemVersionFlagCount] = {"4.2", "4.3", "5.0", "6.0", "7.0", "8.0"};
    for (int i = 0; i < kSystemVersionFlagCount; ++i)
        s_SystemAtLeast[i] = systemVersion != nullptr && CompareVersions(systemVersion, kVersions[i]) >= 0;
}

// ---- environment

static bool s_ConsoleToSystemLog = false;

// The console goes to the system log and on to standard output (answers 1).
static int LogToSystemLog(int, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    vsyslog(LOG_NOTICE, format, copy);
    va_end(copy);
    return 1;
}

void InitShellEnvironment(const char* systemVersion, const std::string& homeFolder)
{
    ComputeSystemVersionFlags(systemVersion);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // A file has a position; a terminal or a pipe has none.
    s_ConsoleToSystemLog = lseek(STDOUT_FILENO, 0, SEEK_CUR) < 0;
    if (s_ConsoleToSystemLog)
        SetConsolePrintHook(&LogToSystemLog);
    setenv("XDG_CONFIG_HOME", (homeFolder + "/Documents").c_str(), 1);
    InitGameControllers();
}

bool IsConsoleToSystemLog()
{
    return s_ConsoleToSystemLog;
}

// ---- run loop

static void (*s_Performer)(ShellPerform) = nullptr;
static std::deque<ShellPerform> s_PendingPerforms;

void SetShellPerformer(void (*performer)(ShellPerform action))
{
    s_Performer = performer;
}

static void PerformOnNextTurn(ShellPerform action)
{
    if (s_Performer != nullptr)
        s_Performer(std::move(action));
    else
        s_PendingPerforms.push_back(std::move(action));
}

void RunPendingPerforms()
{
    std::deque<ShellPerform> turn;
    turn.swap(s_PendingPerforms);
    for (ShellPerform& action : turn)
        action();
}

// ---- the engine's side

static EngineLifeCycle s_DefaultLifeCycle;
static EngineLifeCycle* s_LifeCycle = &s_DefaultLifeCycle;

void SetEngineLifeCycle(EngineLifeCycle* lifeCycle)
{
    s_LifeCycle = lifeCycle != nullptr ? lifeCycle : &s_DefaultLifeCycle;
}

EngineLifeCycle& GetEngineLifeCycle()
{
    return *s_LifeCycle;
}

bool EngineLifeCycle::StartScriptingRuntime(const std::string& managedFolder)
{
    return InitializeScriptingRuntime({managedFolder}, managedFolder);
}

bool EngineLifeCycle::InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder)
{
    if (!PlayerInitEngineNoGraphics(EngineString(dataFolder.c_str()), EngineString(bundleFolder.c_str())))
        return false;
    InstallShellScriptBindingHooks();
    return true;
}

void EngineLifeCycle::ApplyDefaultOrientation()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    ScreenManager& screen = GetScreenManager();
    screen.EnableOrientationsFromPlayerSettings(settings->allowedAutorotateToPortrait,
                                                settings->allowedAutorotateToPortraitUpsideDown,
                                                settings->allowedAutorotateToLandscapeRight,
                                                settings->allowedAutorotateToLandscapeLeft);
    // 4 is automatic rotation; the other settings map as the screen manager says.
    if (settings->defaultScreenOrientation == 4)
        screen.RequestOrientation(5);
    else
        screen.RequestDefaultOrientation(settings->defaultScreenOrientation);
}

bool EngineLifeCycle::InitializeGfxDevice()
{
    return ::InitializeGfxDevice();
}

bool EngineLifeCycle::InitEngineGraphics()
{
    return PlayerInitEngineGraphics();
}

void EngineLifeCycle::StartInput()
{
    StartMotionSensors();
    InitTouchInput();
}
void EngineLifeCycle::UpdateDisplayList() {}

void EngineLifeCycle::EnterFirstLevel()
{
    LoadFirstLevel();
}

void EngineLifeCycle::ShowGameUI()
{
    SkipPresent = true;
    VelmoAppController::Instance().Repaint();
    SkipPresent = false;
    ApplicationReady = true;
}

void EngineLifeCycle::UpdateInputPerFrame()
{
    if (GetPlayerPause() != 0)
        return;
    UpdateMotionSensorsPerFrame();
    EndInputFrame();
}

void EngineLifeCycle::PlayerLoop()
{
    ::PlayerLoop();
}

bool EngineLifeCycle::QuitRequested()
{
    return GetInputManager().GetQuitRequested();
}

void EngineLifeCycle::SetPlayerPause(int state)
{
    ::SetPlayerPause(state);
}

int EngineLifeCycle::GetPlayerPause()
{
    return ::GetPlayerPause();
}

void EngineLifeCycle::SyncPreferences()
{
    if (PreferenceStore* store = GetPreferenceStore())
        store->Sync();
}

void EngineLifeCycle::StopCurrentMovie() {}
void EngineLifeCycle::PostPluginMessage(const char* object, const char* method, const char* message)
{
    ::PostPluginMessage(object, method, message);
}
void EngineLifeCycle::RecreateSurfaceIfNeeded() {}
void EngineLifeCycle::ApplyForcedOrientation() {}
void EngineLifeCycle::PresentMainDisplay() {}
void EngineLifeCycle::PresentAllButMain() {}

void EngineLifeCycle::ShutdownEngine()
{
    PlayerCleanup(true, true);
}

void EngineLifeCycle::Exit(int code)
{
    std::fflush(stdout);
    std::exit(code);
}

// ---- the controller

VelmoAppController& VelmoAppController::Instance()
{
    static VelmoAppController controller;
    return controller;
}

void VelmoAppController::Reset()
{
    *this = VelmoAppController();
    ApplicationReady = ApplicationResigned = GraphicsReady = SkipPresent = false;
    s_PendingPerforms.clear();
}

// A failed start step: its text, exit code 1.
static bool FailStart(const char* text)
{
    PrintConsole("   %s\n", text);
    GetEngineLifeCycle().Exit(1);
    return false;
}

bool VelmoAppController::DidFinishLaunching(const std::string& bundlePath)
{
    PrintConsole("-> applicationDidFinishLaunching()\n");
    EngineLifeCycle& engine = GetEngineLifeCycle();
    // LaunchEngineNoGraphics.
    const std::string data = bundlePath + "/Data";
    const std::string managed = data + "/Managed";
    if (!engine.StartScriptingRuntime(managed))
        return FailStart("mono intialization failed");
    if (!engine.InitEngineNoGraphics(data, bundlePath))
        return FailStart("engine intialization failed");
    engine.ApplyDefaultOrientation();
    return true;
}

void VelmoAppController::DidBecomeActive()
{
    PrintConsole("-> applicationDidBecomeActive()\n");
    if (!ApplicationReady)
    {
        // Scheduled once: a second activation before it ran changes nothing.
        if (!m_StartScheduled)
        {
            m_StartScheduled = true;
            PerformOnNextTurn([this] { StartVelmo(); });
        }
    }
    else if (ApplicationResigned)
    {
        GetEngineLifeCycle().SetPlayerPause(kPlayerRunning);
        GetEngineLifeCycle().SyncPreferences();
    }
    ApplicationResigned = false;
}

void VelmoAppController::StartVelmo()
{
    if (m_StartCount++ > 0)
        return;
    EngineLifeCycle& engine = GetEngineLifeCycle();
    if (!engine.InitializeGfxDevice())
    {
        FailStart("gfx device intialization failed");
        return;
    }
    CallbackGfxInited();
    if (!engine.InitEngineGraphics())
    {
        FailStart("gfx intialization failed");
        return;
    }
    engine.StartInput();
    engine.UpdateDisplayList();
    engine.EnterFirstLevel();
    engine.ShowGameUI();
    CreateDisplayLink();
}

void VelmoAppController::WillResignActive()
{
    PrintConsole("-> applicationWillResignActive()\n");
    if (ApplicationReady)
    {
        GetEngineLifeCycle().SetPlayerPause(kPlayerPausedInBackground);
        GetEngineLifeCycle().SyncPreferences();
        GetEngineLifeCycle().StopCurrentMovie();
    }
    ApplicationResigned = true;
}

void VelmoAppController::DidEnterBackground()
{
    PrintConsole("-> applicationDidEnterBackground()\n");
    GetEngineLifeCycle().PostPluginMessage("SGUI_Menu", "ApplicationWillGoBackground", "");
}

void VelmoAppController::WillEnterForeground()
{
    GetEngineLifeCycle().PostPluginMessage("SGUI_Menu", "ApplicationBackFromBackground", "");
    PrintConsole("-> applicationWillEnterForeground()\n");
    GetEngineLifeCycle().RecreateSurfaceIfNeeded();
}

void VelmoAppController::DidReceiveMemoryWarning()
{
    GetEngineLifeCycle().PostPluginMessage("GameManager", "iOSMemoryWarningReceiver", "");
    PrintConsole("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void VelmoAppController::WillTerminate()
{
    PrintConsole("-> applicationWillTerminate()\n");
    GetEngineLifeCycle().ShutdownEngine();
}

std::vector<std::string> VelmoAppController::OpenURLKeys(const char* url, const char* source, const char* annotation)
{
    std::vector<std::string> keys;
    if (url != nullptr)
        keys.push_back("url");
    if (source != nullptr)
        keys.push_back("sourceApplication");
    if (annotation != nullptr)
        keys.push_back("annotation");
    return keys;
}
