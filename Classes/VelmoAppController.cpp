// The application delegate and the engine's life-cycle entry points.
#include "Classes/ModuleSettings.h"
#include "Classes/VelmoAppController.h"
#include <cctype>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <deque>
#include <syslog.h>
#include <unistd.h>
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VelmoAppController+ViewHandling.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/Velmo/GameControllers.h"
#include "Classes/Velmo/GlesHelper.h"
#include "Classes/Velmo/MotionSensors.h"
#include "Classes/Velmo/PluginMessageQueue.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Classes/Velmo/TouchInput.h"
#include "Classes/VelmoPlayerShell.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/NotificationCenter.h"
#include "Platform/Apple/SystemVersion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/ScreenManager.h"

// While this is false, an activation schedules the start instead of resuming the player, and a
// resign neither pauses it nor syncs the preferences.
bool ApplicationReady = false;
// True from WillResignActive to the next DidBecomeActive; the frame tick and CallbackPresent do
// nothing meanwhile.
bool ApplicationResigned = false;
bool GraphicsReady = false;
bool SkipPresent = false;

// ---- environment

static bool s_ConsoleToSystemLog = false;

// The console goes to the system log and on to standard output (answers 1).
static int LogToSystemLog(int, const char* format, va_list args)
{
    // vsyslog uses up the list it is given, so it gets a copy and args stays usable for the
    // caller.
    va_list copy;
    va_copy(copy, args);
    vsyslog(LOG_NOTICE, format, copy);
    va_end(copy);
    return 1;
}

void InitShellEnvironment(const char* systemVersion, const std::string& homeFolder)
{
    apple::ComputeSystemVersionFlags(systemVersion);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // A file has a position; a terminal or a pipe has none.
    s_ConsoleToSystemLog = lseek(STDOUT_FILENO, 0, SEEK_CUR) < 0;
    if (s_ConsoleToSystemLog)
        SetConsolePrintHook(&LogToSystemLog);
    // The last argument, 1, replaces a value the process inherited, so configuration files looked
    // up through this variable land under the home folder's Documents.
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

// Null goes back to the queue. Actions already queued are not handed to the new performer; they
// stay until RunPendingPerforms is called.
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

// Takes the whole queue before running it. An action that schedules another one therefore adds to
// the next turn, and the deque being walked does not change under the loop.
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

// The life cycle is not owned and must outlive its use here. Null restores the default, so
// GetEngineLifeCycle has an object to return in either case.
void SetEngineLifeCycle(EngineLifeCycle* lifeCycle)
{
    s_LifeCycle = lifeCycle != nullptr ? lifeCycle : &s_DefaultLifeCycle;
}

EngineLifeCycle& GetEngineLifeCycle()
{
    return *s_LifeCycle;
}

// The application controller's views (its ViewHandling share).
static std::unique_ptr<VelmoViewHierarchy> s_Views;

// The order matters: the factory dereferences GetViewHierarchy(), so the hierarchy is set before a
// main view can be made, and the main display's view is made before its window is handed to the
// hierarchy. The sensors get their orientation source last, when the views exist.
void EngineLifeCycle::CreateViewHierarchy()
{
    s_Views = std::make_unique<VelmoViewHierarchy>(GetShellViewHost());
    SetViewHierarchy(s_Views.get());
    SetMainViewFactory([] { return GetViewHierarchy()->InitVelmoView(); });
    SetScreenResolutionRequest([](int width, int height) { RequestScreenResolution(unsigned(width), unsigned(height)); });
    DisplayManager::Initialize();
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    main->CreateView(true, false);
    s_Views->SetWindow(main->window);
    KeyboardDelegate::Initialize();
    s_Views->CreateViewHierarchy();
    SetSensorOrientationSource(&GetContentOrientation);
}

// Does nothing when there are no views, so a second call is harmless. The global pointer and the
// factory that dereferences it are cleared before s_Views is destroyed; otherwise they would refer
// to a dead object.
void EngineLifeCycle::ReleaseViewHierarchy()
{
    if (s_Views == nullptr)
        return;
    s_Views->ReleaseViewHierarchy();
    KeyboardDelegate::Destroy(); // its views hang in the game view
    SetSensorOrientationSource(nullptr);
    SetViewHierarchy(nullptr);
    SetMainViewFactory(nullptr);
    s_Views.reset(); // the game view stays the main display's
}

// ---- crash reporting

#ifndef VELMO_CRASH_REPORTING_KEY
#define VELMO_CRASH_REPORTING_KEY "0000000000000000000000000000000000000000"
#endif
static std::string s_CrashReportingStartKey;

const char* GetCrashReportingKey()
{
    return VELMO_CRASH_REPORTING_KEY;
}

// Checks the form alone: exactly 40 hexadecimal digits. A null, 39 digits or one other character
// gives false. The cast is needed because std::isxdigit is undefined for a negative char.
bool IsValidCrashReportingKey(const char* key)
{
    if (key == nullptr)
        return false;
    size_t length = 0;
    for (; key[length] != '\0'; ++length)
        if (!std::isxdigit(static_cast<unsigned char>(key[length])))
            return false;
    return length == 40;
}

const std::string& GetCrashReportingStartKey()
{
    return s_CrashReportingStartKey;
}

// A malformed key is logged and leaves the recorded start key as it was. Nothing is returned, so
// launching goes on either way.
void EngineLifeCycle::StartCrashReporting(const char* apiKey)
{
    // The package itself is not part of this system: its start is recorded.
    if (!IsValidCrashReportingKey(apiKey))
    {
        ErrorString("Crash reporting not started: its key must be 40 hexadecimal digits");
        return;
    }
    s_CrashReportingStartKey = apiKey;
    syslog(LOG_NOTICE, "crash reporting started with key %s", apiKey);
}

bool EngineLifeCycle::StartScriptingRuntime(const std::string& managedFolder)
{
    return InitializeScriptingRuntime({managedFolder}, managedFolder);
}

bool EngineLifeCycle::InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder)
{
    InstallModuleSettingsPush();
    return PlayerInitEngineNoGraphics(EngineString(dataFolder.c_str()), EngineString(bundleFolder.c_str()));
}

// Passes on the allowed orientations before making the request, so automatic rotation starts with
// the player's own set. A setting of 4 becomes request 5; without player settings nothing is
// requested.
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

// Recreates the view's surface before reading main->surface, so the context check and the viewport
// use the values left by that step. Without a main display or a context it stops there, and
// without a graphics device the viewport is left alone.
void EngineLifeCycle::PrepareMainSurface()
{
    DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
    if (VelmoView* view = GetVelmoView())
        view->RecreateGLESSurface();
    if (main == nullptr || main->surface.context == nullptr)
        return;
    main->surface.allowScreenshot = true;
    ActivateRenderingSurface(&main->surface);
    if (IsGfxDevicePresent())
        GetGfxDevice().SetViewport(0, 0, int(main->surface.targetW), int(main->surface.targetH));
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
void EngineLifeCycle::UpdateDisplayList()
{
    DisplayManager::Instance()->UpdateDisplayListInVelmo();
}

void EngineLifeCycle::UpdateOrientationFromSplashScreen()
{
    if (VelmoViewHierarchy* views = GetViewHierarchy(); views != nullptr && SplashScreenController::Instance() != nullptr)
        views->UpdateOrientationFromController(SplashScreenController::Instance());
}

void EngineLifeCycle::EnterFirstLevel()
{
    LoadFirstLevel();
}

void EngineLifeCycle::ShowGameUI()
{
    VelmoViewHierarchy* views = GetViewHierarchy();
    if (views == nullptr)
    {
        ErrorString("No view hierarchy: the game cannot be shown");
        return;
    }
    views->ShowGameUI();
}

// Repaint calls this before its own pause check, so the test is needed here too: while paused,
// neither the sensors nor the input frame advance. Otherwise the input frame is closed just before
// the player loop runs.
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
void EngineLifeCycle::RecreateSurfaceIfNeeded()
{
    if (VelmoView* view = GetVelmoView())
        view->RecreateGLESSurfaceIfNeeded();
}

// Repaint calls this once per tick, and the comparison keeps it from turning the view each time.
// With request 3 and content orientation 1 the view is turned to 3; once it reports 3, nothing
// more happens.
void EngineLifeCycle::ApplyForcedOrientation()
{
    VelmoViewHierarchy* views = GetViewHierarchy();
    VelmoView* view = GetVelmoView();
    const int requested = GetRequestedOrientation();
    // 5 is automatic rotation; 0 is no request yet.
    if (views != nullptr && view != nullptr && requested >= 1 && requested <= 4 && requested != view->ContentOrientation())
        views->OrientVelmo(requested);
}
void EngineLifeCycle::PresentMainDisplay()
{
    if (DisplayConnection* main = DisplayManager::Instance()->MainDisplay())
        main->Present();
}

void EngineLifeCycle::PresentAllButMain()
{
    DisplayManager::Instance()->PresentAllButMain();
}

void EngineLifeCycle::ShutdownEngine()
{
    PlayerCleanup(true, true);
}

// Notifications come with their own piece of the shell: nothing receives them yet.
void EngineLifeCycle::ForwardLocalNotification(const apple::PropertyValue&) {}
void EngineLifeCycle::ForwardRemoteNotification(const apple::PropertyValue&) {}
void EngineLifeCycle::ForwardDeviceToken(const apple::PropertyValue&) {}
void EngineLifeCycle::ForwardRemoteRegistrationError(const apple::PropertyValue&) {}

// std::exit does not return, but a replaced life cycle may do so, which is why the callers in this
// class's start path still return after a failure.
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

// Puts the controller and the shared flags back to their initial state. Clearing the queue also
// drops a scheduled StartVelmo, which would otherwise start the fresh controller. The views, the
// life cycle and the performer are kept.
void VelmoAppController::Reset()
{
    *this = VelmoAppController();
    ApplicationReady = ApplicationResigned = GraphicsReady = SkipPresent = false;
    s_PendingPerforms.clear();
    s_CrashReportingStartKey.clear();
}

void VelmoAppController::Release()
{
    // The sensors stop before their orientation source is taken away with the views.
    StopMotionSensors();
    GetEngineLifeCycle().ReleaseViewHierarchy();
}

// Answers 1 while there is no game view, so the sensors can ask at any time.
int GetContentOrientation()
{
    const VelmoView* view = GetVelmoView();
    return view != nullptr ? view->ContentOrientation() : 1;
}

// A failed start step: its text, exit code 1.
static bool FailStart(const char* text)
{
    // Returning false lets DidFinishLaunching pass the failure straight on when Exit comes back.
    PrintConsole("   %s\n", text);
    GetEngineLifeCycle().Exit(1);
    return false;
}

// Runs the part of the start that needs no graphics; StartVelmo does the rest after the first
// activation. The scripting runtime starts before the engine, and the default orientation follows
// engine initialization because it reads the player settings. For the bundle "/App" the managed
// folder is "/App/Data/Managed". A failed runtime or engine start ends the launch with false.
bool VelmoAppController::DidFinishLaunching(const std::string& bundlePath, const apple::PropertyValue& launchOptions)
{
    PrintConsole("-> applicationDidFinishLaunching()\n");
    EngineLifeCycle& engine = GetEngineLifeCycle();
    if (const apple::PropertyValue* local = launchOptions.Find(kLaunchOptionsLocalNotificationKey))
        engine.ForwardLocalNotification(*local);
    if (const apple::PropertyValue* remote = launchOptions.Find(kLaunchOptionsRemoteNotificationKey))
        engine.ForwardRemoteNotification(*remote);
    apple::Device& device = apple::Device::Current();
    if (!device.IsGeneratingOrientationNotifications())
        device.BeginGeneratingOrientationNotifications();
    engine.CreateViewHierarchy();
    // LaunchEngineNoGraphics.
    const std::string data = bundlePath + "/Data";
    const std::string managed = data + "/Managed";
    if (!engine.StartScriptingRuntime(managed))
        return FailStart("mono intialization failed");
    if (!engine.InitEngineNoGraphics(data, bundlePath))
        return FailStart("engine intialization failed");
    engine.ApplyDefaultOrientation();
    engine.StartCrashReporting(GetCrashReportingKey());
    return true;
}

// The first activation puts the heavy start off to the next turn, so this callback returns
// quickly. Once the application is ready, the player resumes only if it had resigned, so
// ApplicationResigned must be tested before it is cleared at the end.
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

// Runs once; a later call returns at the count, even after a failed start. The graphics device
// comes first, then CallbackGfxInited prepares the main surface the engine's graphics build on.
// Input, displays and orientation are set up before the first level is entered, and the game is
// shown after it. The display link comes last, so its interval uses the target frame rate in force
// by then.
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
    engine.UpdateOrientationFromSplashScreen();
    engine.EnterFirstLevel();
    engine.ShowGameUI();
    CreateDisplayLink();
}

// Before the application is ready there is no running player to pause, so only the flag is set.
// Preferences are synced here because the process may be ended in the background without further
// notice.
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

// Shuts the engine down without calling Exit, since the platform is already ending the process.
void VelmoAppController::WillTerminate()
{
    PrintConsole("-> applicationWillTerminate()\n");
    GetEngineLifeCycle().ShutdownEngine();
}

void VelmoAppController::DidReceiveLocalNotification(const apple::PropertyValue& notification)
{
    // Observers of the notification center hear of it before the engine does; the three handlers
    // below keep the same order.
    apple::NotificationCenter::Default().Post("kVelmoDidReceiveLocalNotification", this, notification);
    GetEngineLifeCycle().ForwardLocalNotification(notification);
}

void VelmoAppController::DidReceiveRemoteNotification(const apple::PropertyValue& payload)
{
    apple::NotificationCenter::Default().Post("kVelmoDidReceiveRemoteNotification", this, payload);
    GetEngineLifeCycle().ForwardRemoteNotification(payload);
}

void VelmoAppController::DidRegisterForRemoteNotifications(const apple::PropertyValue& token)
{
    apple::NotificationCenter::Default().Post("kVelmoDidRegisterForRemoteNotificationsWithDeviceToken", this, token);
    GetEngineLifeCycle().ForwardDeviceToken(token);
}

void VelmoAppController::DidFailToRegisterForRemoteNotifications(const apple::PropertyValue& error)
{
    apple::NotificationCenter::Default().Post("kVelmoDidFailToRegisterForRemoteNotificationsWithError", this, error);
    GetEngineLifeCycle().ForwardRemoteRegistrationError(error);
}

// Pairs each non-null argument with its key. OpenURLKeys skips nulls in the same order as this
// loop, and next advances only for a stored value. With a null source the keys are "url" and
// "annotation", so the annotation takes keys[1]. A change of order in one place must be made in
// the other.
bool VelmoAppController::OpenURL(const char* url, const char* source, const char* annotation)
{
    apple::PropertyValue info = apple::PropertyValue::MakeDictionary();
    const char* values[] = {url, source, annotation};
    const std::vector<std::string> keys = OpenURLKeys(url, source, annotation);
    size_t next = 0;
    for (const char* value : values)
        if (value != nullptr)
            info.GetDictionary()[keys[next++]] = apple::PropertyValue::Text(value);
    apple::NotificationCenter::Default().Post("kVelmoOnOpenURL", this, info);
    return true;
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
