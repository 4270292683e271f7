#pragma once
// The views' tests: a host that records what the views ask of the
// application controller, a bundle folder with an information file, and a
// fixture with a 320 x 480 point main screen, its window and the hierarchy.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VelmoAppController+ViewHandling.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Classes/VelmoAppController.h"
#include "Platform/Apple/Device.h"
#include "Platform/Apple/InfoPlist.h"
#include "Platform/Apple/Keyboard.h"
#include "Platform/Apple/RunLoop.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/SystemVersion.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

class RecordingViewHost : public ViewHost
{
public:
    std::vector<std::string> log;
    bool applicationReady = false;
    bool graphicsReady = true;
    bool skipPresent = false;
    VelmoRenderingSurface surface;
    RenderingSurfaceParams lastParams;

    bool IsApplicationReady() const override { return applicationReady; }
    void SetApplicationReady() override { applicationReady = true; }
    bool IsGraphicsReady() const override { return graphicsReady; }
    void SetSkipPresent(bool skip) override { skipPresent = skip; }
    void RunEngineFrame() override { log.push_back(skipPresent ? "frame-unpresented" : "frame"); }
    void Repaint() override { log.push_back("frame"); }
    void FinishRendering() override { log.push_back("finish"); }
    void OnOrientationChange(int orientation) override { log.push_back("orientation " + std::to_string(orientation)); }
    const VelmoRenderingSurface* GetMainSurface() const override { return &surface; }
    // As the display would: the requested size, the view's pixels.
    void RecreateMainSurface(const RenderingSurfaceParams& params) override
    {
        lastParams = params;
        surface.targetW = params.renderW;
        surface.targetH = params.renderH;
        int systemW = 0, systemH = 0;
        GetSystemSurfaceSize(systemW, systemH);
        surface.systemW = systemW;
        surface.systemH = systemH;
        surface.msaaSamples = params.msaaSampleCount;
        surface.use32bitColor = params.use32bitColor;
        surface.use24bitDepth = params.use24bitDepth;
        log.push_back("recreate " + std::to_string(params.renderW) + "x" + std::to_string(params.renderH));
    }
    void ActivateMainSurface() override {}
};

// A bundle folder of its own with an Info.json (empty: none), the main
// bundle for the test.
class TestBundle
{
public:
    explicit TestBundle(const std::string& info)
    {
        m_Folder = MakeTemporaryFolder("view");
        if (!info.empty())
            std::ofstream(m_Folder / "Info.json") << info;
        m_Environment.Set("VELMO_BUNDLE_PATH", m_Folder.c_str());
        apple::ResetMainBundleInfo();
    }
    ~TestBundle()
    {
        RemoveTemporaryFolder(m_Folder);
        apple::ResetMainBundleInfo();
    }
    void WriteFile(const std::string& name, const std::string& bytes) { std::ofstream(m_Folder / name) << bytes; }
    std::string Path(const std::string& name) const { return (m_Folder / name).string(); }

private:
    std::filesystem::path m_Folder;
    ScopedEnvironment m_Environment;
};

// A fresh screen state and screen manager, the main screen 320 x 480 points
// at scale 2 with its window; the hierarchy is made by the tests that need it.
class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Performs earlier tests left (a keyboard's deferred show) go.
        apple::RunLoop::Main().Clear();
        // External screens go, the observers stay: the display manager of the
        // surface tests lives for the whole process.
        while (apple::Screen* external = apple::Screen::LastExternalScreen())
            apple::Screen::Disconnect(external);
        apple::Screen* main = apple::Screen::MainScreen();
        m_MainPoints = main->GetBounds().size;
        m_MainScale = main->GetScale();
        apple::Screen::ConfigureMainScreen(320, 480, 2);
        apple::Device::Current().Reset();
        apple::ComputeSystemVersionFlags("8.0");
        apple::Keyboard::ResetForTests();
        apple::StatusBar::Get() = apple::StatusBar{};
        ResetScreenState();
        InitScreenManager(CreateScreenManagerIPhone());
        window = std::make_unique<apple::Window>(apple::Screen::MainScreen()->GetBounds());
    }
    void TearDown() override
    {
        KeyboardDelegate::Destroy();
        HideActivityIndicator();
        HideSplashScreen();
        SetViewHierarchy(nullptr);
        VelmoView* view = hierarchy != nullptr ? hierarchy->GetVelmoView() : nullptr;
        hierarchy.reset();
        delete view;  // the main display's in the shell
        window.reset();
        ReleaseScreenManager();
        ResetScreenState();
        apple::RunLoop::Main().Clear();
        apple::SetAnimationsEnabled(true);
        // The main screen is the process's: the next fixture finds it as this one did.
        apple::Screen::ConfigureMainScreen(m_MainPoints.width, m_MainPoints.height, m_MainScale);
    }
    // The controller's views: the game view, the hierarchy with the splash
    // screen in the window.
    void MakeHierarchy()
    {
        hierarchy = std::make_unique<VelmoViewHierarchy>(host);
        SetViewHierarchy(hierarchy.get());
        hierarchy->SetWindow(window.get());
        hierarchy->InitVelmoView();
        hierarchy->CreateViewHierarchy();
    }
    // The started game: hierarchy, game shown, log cleared.
    void ShowGame()
    {
        MakeHierarchy();
        hierarchy->ShowGameUI();
        host.log.clear();
    }

    apple::Size m_MainPoints;
    float m_MainScale = 1;
    RecordingViewHost host;
    std::unique_ptr<apple::Window> window;
    std::unique_ptr<VelmoViewHierarchy> hierarchy;
};
