#pragma once
// The player's shell: what the player asks of the platform, answered by the
// shell's pieces (frame tick, pending callbacks, plug-in queue, keyboard,
// touches, device services).
#include "Runtime/Player/PlayerShell.h"

class VelmoPlayerShell final : public PlayerShell
{
public:
    void DeclareModuleClasses() override;
    ScreenManager* CreateScreenManager() override;
    void OnTargetFrameRateChanged(int framesPerSecond) override;
    void DeliverPendingScriptCallbacks() override;
    void DeliverPluginMessages() override;
    void HideKeyboard() override;
    void ShutdownTouchInput() override;
    int GetSystemLanguage() override;
    int GetInternetReachability() override;
};

// The process's shell object (installed by the program's start).
VelmoPlayerShell& GetVelmoPlayerShell();
