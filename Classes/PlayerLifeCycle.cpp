#include "Classes/PlayerLifeCycle.h"
#include <cstdlib>
#include "Classes/RegistrationLists.h"
#include "Classes/SpriteColliderOutline.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Classes/Velmo/GlesHelper.h"
#include "Classes/Velmo/PluginMessageQueue.h"
#include "Classes/Velmo/PlayerPrefs.h"
#include "Classes/Velmo/WWWConnection.h"
#include "Classes/VelmoPlayerShell.h"
#include "Platform/Apple/Device.h"
#include "Platform/Plugins/PluginFake.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/Player/AsyncOperationHooks.h"
#include "Runtime/Player/PlayerStartup.h"

void ShellScriptingServices::RegisterKeptInternalCalls()
{
    ::RegisterKeptInternalCalls();
}

bool PlayerLifeCycle::StartScriptingRuntime(const std::string& managedFolder)
{
    SetMonoManagerServices(&m_Services);
    return EngineLifeCycle::StartScriptingRuntime(managedFolder);
}

bool PlayerLifeCycle::InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder)
{
    SetPlayerShell(&GetVelmoPlayerShell());
    // The plug-ins answer through the queue the shell delivers each frame.
    plugins::SetMessagePoster(&::PostPluginMessage);
    InstallPlayerPrefsStore();
    InstallWWWConnectionFactory();
    InstallPreloadHooks();
    InstallSpriteColliderOutline();
    InstallTextLayout();
    SetMonoManagerServices(&m_Services); // the preload hooks' services, with the kept list
    return EngineLifeCycle::InitEngineNoGraphics(dataFolder, bundleFolder);
}

bool PlayerLifeCycle::InitializeGfxDevice()
{
    PrepareGfxTestProcess();
    SetGLSystemMajorVersion(std::atoi(apple::Device::Current().GetSystemVersion().c_str()));
    RegisterGfxDeviceGLESFactories();
    SetGfxDeviceChooser(&CreateGfxDevice);
    if (!EngineLifeCycle::InitializeGfxDevice())
        return false;
    SetGfxFrameReporter([](const GfxDeviceStats&) { ReportFramePresented(); });
    return true;
}

void PlayerLifeCycle::StopGraphics()
{
    VelmoAppController::Instance().Release(); // the views before the displays that own the game view
    SetGfxFrameReporter(nullptr);
    DisplayManager::Destroy(); // the surfaces go through the device
    if (IsGfxDevicePresent())
    {
        // The level-2 device keeps its fixed-function programs past its own end: they go
        // here, while its context is current and the memory manager still routes.
        ClearFixedFunctionCaches(2);
        GfxDevice* device = &GetGfxDevice();
        SetGfxDevice(nullptr);
        VELMO_DELETE(device, kMemGfxDevice);
    }
    TextureIDMap::Get().Clear(); // process-wide; its memory must go before the memory manager's
}
