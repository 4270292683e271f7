#pragma once
// The application delegate: starts the engine in its two halves (without
// graphics at launch, with graphics at the first activation, through the run
// loop), shows the game, pauses and resumes it as the application resigns and
// regains the active state, tells the scripts about background, foreground
// and memory warnings and shuts the engine down at termination. The engine
// side is the flat EngineLifeCycle; tests install a recording one. Main
// thread only.
#include <functional>
#include <string>
#include <vector>
#include "Platform/Apple/PropertyValue.h"

// The shell-wide flags (false at start).
extern bool ApplicationReady;    // the game UI is shown and its first frame ran
extern bool ApplicationResigned; // resigned active, cleared at each activation
extern bool GraphicsReady;       // the graphics device is up (callbackGfxInited)
extern bool SkipPresent;         // frames outside the tick are not presented

// The engine's life-cycle entry points the controller calls. The default
// object runs the engine; each start step answers false on failure (the
// controller then prints the step's text and exits with 1).
class EngineLifeCycle
{
public:
    virtual ~EngineLifeCycle() = default;
    // The launch's views: the display manager, the main display's game view
    // and window, the keyboard delegate and the view hierarchy (splash shown).
    virtual void CreateViewHierarchy();
    virtual void ReleaseViewHierarchy();
    // The crash-reporting package's start with the application's key.
    virtual void StartCrashReporting(const char* apiKey);
    virtual bool StartScriptingRuntime(const std::string& managedFolder);
    virtual bool InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder);
    virtual void ApplyDefaultOrientation();
    virtual bool InitializeGfxDevice();
    // callbackGfxInited's surface work: the game view builds the main surface
    // at its final size, screenshots allowed, made the back buffer with its viewport.
    virtual void PrepareMainSurface();
    virtual bool InitEngineGraphics();
    virtual void StartInput();          // motion sensors and the touch table
    virtual void UpdateDisplayList();   // the display manager's list into the engine
    virtual void UpdateOrientationFromSplashScreen();
    virtual void EnterFirstLevel();
    virtual void ShowGameUI();          // splash away, game view in, first frame (unpresented)
    virtual void UpdateInputPerFrame();
    virtual void PlayerLoop();          // one engine frame (not while paused)
    virtual bool QuitRequested();
    virtual void SetPlayerPause(int state);
    virtual int GetPlayerPause();
    virtual void SyncPreferences();
    virtual void StopCurrentMovie();
    virtual void PostPluginMessage(const char* object, const char* method, const char* message);
    virtual void RecreateSurfaceIfNeeded();
    virtual void ApplyForcedOrientation(); // a script's requested orientation, before the frame
    virtual void PresentMainDisplay();
    virtual void PresentAllButMain();
    virtual void ShutdownEngine();
    // The notification forwarders (local, remote, device token, registration error).
    virtual void ForwardLocalNotification(const apple::PropertyValue& notification);
    virtual void ForwardRemoteNotification(const apple::PropertyValue& payload);
    virtual void ForwardDeviceToken(const apple::PropertyValue& token);
    virtual void ForwardRemoteRegistrationError(const apple::PropertyValue& error);
    // Ends the process (the default calls exit).
    virtual void Exit(int code);
};
void SetEngineLifeCycle(EngineLifeCycle* lifeCycle); // null: the default
EngineLifeCycle& GetEngineLifeCycle();

// Installs the uncaught-exception logger, computes the platform-version
// flags (Platform/Apple/SystemVersion.h) from systemVersion, writes one newline to standard output (and routes the
// console to the system log too when standard output is not a file), sets
// XDG_CONFIG_HOME to homeFolder/Documents and starts the game controllers.
void InitShellEnvironment(const char* systemVersion, const std::string& homeFolder);
// Whether InitShellEnvironment routed the console to the system log.
bool IsConsoleToSystemLog();

// The run loop the controller schedules its start on: a delay-0 perform
// runs on the loop's next turn. The program installs the platform's loop;
// without one the controller keeps its own queue (RunPendingPerforms).
using ShellPerform = std::function<void()>;
void SetShellPerformer(void (*performer)(ShellPerform action));
// Runs the actions queued without a performer (tests, the headless loop).
void RunPendingPerforms();

class VelmoAppController
{
public:
    static VelmoAppController& Instance();

    // The launch options' keys of a notification that launched the application.
    static constexpr const char* kLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";
    static constexpr const char* kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";

    // The application delegate's methods. launchOptions: a dictionary or none.
    bool DidFinishLaunching(const std::string& bundlePath,
                            const apple::PropertyValue& launchOptions = apple::PropertyValue());
    void DidBecomeActive();
    void StartVelmo();
    void WillResignActive();
    void DidEnterBackground();
    void WillEnterForeground();
    void DidReceiveMemoryWarning();
    void WillTerminate();
    int SupportedInterfaceOrientations() const { return 30; }
    // openURL's user-info keys ("url", "sourceApplication", "annotation"),
    // for the arguments that are not null, in that order.
    static std::vector<std::string> OpenURLKeys(const char* url, const char* source, const char* annotation);
    // Each posts its "kVelmo..." notification (sender the controller), then forwards.
    void DidReceiveLocalNotification(const apple::PropertyValue& notification);
    void DidReceiveRemoteNotification(const apple::PropertyValue& payload);
    void DidRegisterForRemoteNotifications(const apple::PropertyValue& token);
    void DidFailToRegisterForRemoteNotifications(const apple::PropertyValue& error);
    // Posts "kVelmoOnOpenURL" with the given arguments; answers true.
    bool OpenURL(const char* url, const char* source, const char* annotation);
    // The controller's release: the motion sensors stop, the views go.
    void Release();

    // Rendering (the frame tick).
    void CreateDisplayLink();
    bool HasDisplayLink() const { return m_DisplayLinkMade; }
    int GetFrameInterval() const { return m_FrameInterval; }
    void RepaintDisplayLink();
    void Repaint();
    void CallbackGfxInited();
    void CallbackPresent();
    void CallbackFramerateChange(int framesPerSecond);

    // Starts counted (tests): how often StartVelmo ran.
    int GetStartCount() const { return m_StartCount; }
    // Back to the state of a process that has not launched (tests).
    void Reset();

private:
    bool m_DisplayLinkMade = false;
    int m_FrameInterval = 0;
    int m_StartCount = 0;
    bool m_StartScheduled = false;
};

// The crash-reporting package's key: a build setting of 40 hexadecimal digits.
const char* GetCrashReportingKey();
// What the start recorded: the key it was given, empty before it ran or when
// the key was refused.
const std::string& GetCrashReportingStartKey();
bool IsValidCrashReportingKey(const char* key);

// The main game view's content orientation (1 before the view exists).
int GetContentOrientation();

// The engine side of the present callback: the device's frame report ends in
// the controller's callbackPresent. Installed as the device's reporter.
void ReportFramePresented();
