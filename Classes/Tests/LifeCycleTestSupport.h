#pragma once
// A recording engine for the controller's tests: every life-cycle call is a
// line of its log, a start step can be made to fail, and Exit records. Its
// views are the shell's hierarchy over a main surface of its own (no GL).
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VelmoAppController+ViewHandling.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Classes/VelmoAppController.h"
#include "Platform/Apple/RunLoop.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/View.h"

// The shell's host (flags, frames through the engine, the controller's
// repaint) with the main surface and the device's finish recorded instead.
class RecordingSurfaceHost : public ShellViewHost
{
public:
    explicit RecordingSurfaceHost(std::vector<std::string>& log) : m_Log(log) {}
    void FinishRendering() override {}
    const VelmoRenderingSurface* GetMainSurface() const override { return &surface; }
    void RecreateMainSurface(const RenderingSurfaceParams& params) override
    {
        int systemW = 0, systemH = 0;
        GetSystemSurfaceSize(systemW, systemH);
        surface.systemW = systemW;
        surface.systemH = systemH;
        surface.targetW = params.renderW > 0 ? params.renderW : systemW;
        surface.targetH = params.renderH > 0 ? params.renderH : systemH;
        surface.use32bitColor = params.use32bitColor;
        surface.use24bitDepth = params.use24bitDepth;
        m_Log.push_back("recreate " + std::to_string(surface.systemW) + "x" + std::to_string(surface.systemH));
    }
    void ActivateMainSurface() override {}
    VelmoRenderingSurface surface;

private:
    std::vector<std::string>& m_Log;
};

class RecordingLifeCycle : public EngineLifeCycle
{
public:
    std::vector<std::string> log;
    std::string failStep; // the start step that answers false
    int pause = 0;
    bool quit = false;
    int exitCode = -1;

    bool Step(const char* name)
    {
        log.push_back(name);
        return failStep != name;
    }
    // The launch's views: a game view and the hierarchy in a window of the main screen.
    void CreateViewHierarchy() override
    {
        Step("views");
        views = std::make_unique<VelmoViewHierarchy>(host);
        SetViewHierarchy(views.get());
        window = std::make_unique<apple::Window>(apple::Screen::MainScreen()->GetBounds());
        views->SetWindow(window.get());
        gameView.reset(views->InitVelmoView());
        views->CreateViewHierarchy();
    }
    void ReleaseViewHierarchy() override
    {
        Step("release-views");
        ReleaseViews();
    }
    void ReleaseViews()
    {
        HideActivityIndicator();
        HideSplashScreen();
        SetViewHierarchy(nullptr);
        views.reset();
        gameView.reset();
        window.reset();
    }
    void PrepareMainSurface() override { Step("main-surface"); }
    void UpdateOrientationFromSplashScreen() override { Step("splash-orientation"); }
    void ForwardLocalNotification(const apple::PropertyValue& n) override { log.push_back("local " + n.GetText()); }
    void ForwardRemoteNotification(const apple::PropertyValue& n) override { log.push_back("remote " + n.GetText()); }
    bool StartScriptingRuntime(const std::string&) override { return Step("scripting"); }
    bool InitEngineNoGraphics(const std::string&, const std::string&) override { return Step("engine"); }
    void ApplyDefaultOrientation() override { Step("orientation"); }
    bool InitializeGfxDevice() override { return Step("gfxdevice"); }
    bool InitEngineGraphics() override { return Step("graphics"); }
    void StartInput() override { Step("input"); }
    void UpdateDisplayList() override { Step("displays"); }
    void EnterFirstLevel() override { Step("level"); }
    void UpdateInputPerFrame() override { Step("inputframe"); }
    void PlayerLoop() override { log.push_back(SkipPresent ? "frame-unpresented" : "frame"); }
    bool QuitRequested() override { return quit; }
    void SetPlayerPause(int state) override
    {
        pause = state;
        log.push_back("pause " + std::to_string(state));
    }
    int GetPlayerPause() override { return pause; }
    void SyncPreferences() override { Step("sync"); }
    void StopCurrentMovie() override { Step("movie"); }
    void PostPluginMessage(const char* object, const char* method, const char*) override
    {
        log.push_back(std::string("post ") + object + "." + method);
    }
    void RecreateSurfaceIfNeeded() override { Step("surface"); }
    void ApplyForcedOrientation() override { Step("forced"); }
    void PresentMainDisplay() override { Step("present"); }
    void PresentAllButMain() override { Step("present-others"); }
    void ShutdownEngine() override { Step("shutdown"); }
    void Exit(int code) override
    {
        exitCode = code;
        log.push_back("exit " + std::to_string(code));
    }
    ~RecordingLifeCycle() override { ReleaseViews(); }
    // Back to a new recorder's state.
    void Clear()
    {
        ReleaseViews();
        log.clear();
        failStep.clear();
        pause = 0;
        quit = false;
        exitCode = -1;
    }

    RecordingSurfaceHost host{log};
    std::unique_ptr<VelmoViewHierarchy> views;
    std::unique_ptr<VelmoView> gameView; // the main display's in the shell
    std::unique_ptr<apple::Window> window;
};

// Each test gets a controller that has not launched and the recording engine.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apple::RunLoop::Main().Clear();
        apple::Screen::ConfigureMainScreen(320, 480, 2);
        ResetScreenState();
        InitScreenManager(CreateScreenManagerIPhone());
        VelmoAppController::Instance().Reset();
        SetEngineLifeCycle(&engine);
    }
    void TearDown() override
    {
        engine.ReleaseViews();
        SetEngineLifeCycle(nullptr);
        VelmoAppController::Instance().Reset();
        ReleaseScreenManager();
        ResetScreenState();
        apple::RunLoop::Main().Clear();
        apple::SetAnimationsEnabled(true);
    }
    VelmoAppController& controller() { return VelmoAppController::Instance(); }
    // Launch, first activation and the run loop's turn: the started game.
    void Start()
    {
        controller().DidFinishLaunching("/bundle");
        controller().DidBecomeActive();
        RunPendingPerforms();
        engine.log.clear();
    }
    RecordingLifeCycle engine;
};
