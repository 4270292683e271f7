#pragma once
// A recording engine for the controller's tests: every life-cycle call is a
// line of its log, a start step can be made to fail, and Exit records.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Classes/VelmoAppController.h"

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
};

// Each test gets a controller that has not launched and the recording engine.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VelmoAppController::Instance().Reset();
        SetEngineLifeCycle(&engine);
    }
    void TearDown() override
    {
        SetEngineLifeCycle(nullptr);
        VelmoAppController::Instance().Reset();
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
