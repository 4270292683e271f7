#pragma once
// Test support of the shell's surfaces: once per process (on first use) the
// main display's connection on a 64 x 48 main screen with a context of the
// process's level (`--surface-level 2|3`, default 3) and the graphics device
// of that level. Tests skip without EGL. Torn down after the last test.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/Velmo/GlesHelper.h"
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/Screen.h"
#include "Platform/Apple/View.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"

namespace surfacetest
{
// The main screen the surfaces are made for, in points at scale 1.
inline constexpr float kMainScreenWidth = 64, kMainScreenHeight = 48;

inline int RequestedLevel()
{
    const auto& arguments = testing::internal::GetArgvs();
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--surface-level")
            return arguments[i + 1] == "2" ? 2 : 3;
    return 3;
}

class ShellGraphics : public testing::Environment
{
public:
    // The main display with its context and the device; null without EGL.
    static DisplayConnection* Main()
    {
        static ShellGraphics* environment = nullptr;
        if (environment == nullptr)
        {
            environment = new ShellGraphics();
            testing::AddGlobalTestEnvironment(environment); // gtest owns it; TearDown runs at the end
            environment->Start();
        }
        return environment->m_Main;
    }
    static int Level() { return RequestedLevel(); }

    void TearDown() override
    {
        if (m_Main == nullptr)
            return;
        DisplayManager::Destroy(); // releases the surfaces through the device
        if (IsGfxDevicePresent())
        {
            GfxDevice* device = &GetGfxDevice();
            SetGfxDevice(nullptr);
            VELMO_DELETE(device, kMemGfxDevice);
        }
        m_Main = nullptr;
    }

private:
    void Start()
    {
        RuntimeInitialize();
        PrepareGfxTestProcess();
        if (!apple::IsEAGLAvailable())
            return;
        apple::Screen::ConfigureMainScreen(kMainScreenWidth, kMainScreenHeight, 1);
        DisplayConnection* main = DisplayManager::Instance()->MainDisplay();
        main->CreateView(true);
        // The process's level whatever the settings would choose.
        const int level = Level();
        main->surface.layer = main->view->GetGLLayer();
        main->surface.context = apple::EAGLContext::Create(apple::EAGLRenderingAPI(level));
        if (main->surface.context == nullptr)
            return;
        apple::EAGLContext::SetCurrentContext(main->surface.context);
        LoadGLESFunctions(level);
        ForgetGLExtensionString();
        SetupGLCapabilities(level);
        RegisterGfxDeviceGLESFactories();
        SetGfxDevice(CreateGfxDeviceForAPILevel(level));
        if (IsGfxDevicePresent())
            m_Main = main;
    }
    DisplayConnection* m_Main = nullptr;
};

class SurfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Main = ShellGraphics::Main();
        if (m_Main == nullptr)
            GTEST_SKIP() << "no OpenGL ES context";
        // Other fixtures set the main screen for their own tests; the surfaces'
        // sizes follow its scale.
        apple::Screen::ConfigureMainScreen(kMainScreenWidth, kMainScreenHeight, 1);
        apple::EAGLContext::SetCurrentContext(m_Main->surface.context);
    }
    DisplayConnection* m_Main = nullptr;
};

// The pixels of a renderbuffer-backed layer (RGBA, top row first).
inline std::vector<uint8_t> LayerPixels(const VelmoRenderingSurface& surface)
{
    std::vector<uint8_t> pixels;
    apple::EAGLContextScope scope(surface.context);
    surface.layer->ReadPixels(pixels);
    return pixels;
}
} // namespace surfacetest
