#pragma once
// What the player asks of the application shell: the platform screen
// manager, the frame tick's frame rate, the platform's queued script and
// plug-in callbacks, the keyboard and touch input, and a few system
// services. Classes/ derives, overrides what the platform has and installs
// its object; tests install fakes. Each default is the answer of a process
// without a shell. Main thread; installed at start-up (see
// Runtime/Scene/README.md, "Hook interfaces").
#include "Runtime/Core/Misc/BaseTypes.h"

class ScreenManager;

class PlayerShell
{
public:
    // Declares the classes of the modules the program links above the player
    // (the engine start, before the classes are registered). Default: none.
    virtual void DeclareModuleClasses() {}
    // The platform's screen manager, made with VELMO_NEW(..., kMemManager);
    // the player takes it over and deletes it at shutdown. Default: none, and
    // the player makes the base class.
    virtual ScreenManager* CreateScreenManager() { return nullptr; }
    // The scripts changed the target frame rate (the raw value they set; -1
    // is the platform default). Default: nothing.
    virtual void OnTargetFrameRateChanged(int framesPerSecond) {}
    // Invokes the script callbacks that platform events flagged since the
    // last frame, each once. Default: there are none.
    virtual void DeliverPendingScriptCallbacks() {}
    // Delivers the messages other threads queued for game objects. Default:
    // there are none.
    virtual void DeliverPluginMessages() {}
    // Delivers the oldest pending game-service callback. Default: none.
    virtual void DeliverGameCenterCallback() {}
    // Hides the on-screen keyboard (a level load). Default: there is none.
    virtual void HideKeyboard() {}
    // Resets the touch table and stops the orientation notifications (the
    // player's shutdown). Default: nothing.
    virtual void ShutdownTouchInput() {}
    // The user's first preferred language as a system-language number.
    // Default: 40, no language.
    virtual int GetSystemLanguage() { return 40; }
    // 0 not reachable, 1 through the carrier's data network, 2 through a
    // local network. Default: 0.
    virtual int GetInternetReachability() { return 0; }
    // Asks the platform to open the URL. Default: nothing.
    virtual void OpenURL(const char* url) {}
    // Starts the one-time hardware statistics report (graphics start-up).
    // Default: nothing.
    virtual void StartHardwareStatsReport() {}
    // Releases the report's pending request (shutdown). Default: nothing.
    virtual void ReleaseHardwareStatsReport() {}

protected:
    PlayerShell() = default;
    ~PlayerShell() = default;
};

// Installs the shell (null: the defaults); the caller keeps it alive.
void SetPlayerShell(PlayerShell* shell);
PlayerShell& GetPlayerShell();
