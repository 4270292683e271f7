#pragma once
// The player's life cycle on this platform: the engine's entry points with the
// player's pieces installed (the kept internal-call list, the player shell,
// the preference store, the preload hooks) and the graphics device made by the
// shell's chooser over the main display, its presents reported to the
// controller. The player command and the start benchmark derive from it.
#include "Classes/VelmoAppController.h"
#include "Runtime/Player/AsyncOperationHooks.h"

// The kept internal-call list: the player's script bindings beside the bridge's.
class ShellScriptingServices final : public PlayerMonoManagerServices
{
public:
    void RegisterKeptInternalCalls() override;
};

class PlayerLifeCycle : public EngineLifeCycle
{
public:
    bool StartScriptingRuntime(const std::string& managedFolder) override;
    // The modules' hooks are the caller's (Set...ModuleHooks) before this runs.
    bool InitEngineNoGraphics(const std::string& dataFolder, const std::string& bundleFolder) override;
    // The GL level follows the platform device's system version.
    bool InitializeGfxDevice() override;
    // The device's frame reporter back to none; the displays and the device go.
    void StopGraphics();

private:
    ShellScriptingServices m_Services;
};
