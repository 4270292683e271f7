#pragma once
// The application object: the process's one application, its life-cycle
// state, and the delegate the platform calls as that state changes. The
// stand-in's events (launch, activation, backgrounding, termination...) come
// from the shell, which plays the system's part; each call keeps the
// platform's order of delegate calls. Main thread.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Apple/PropertyValue.h"

namespace apple
{
class Application;

// The delegate's methods, each an empty default.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() {}
    virtual bool DidFinishLaunching(Application& application, const PropertyValue& launchOptions) { return true; }
    virtual void DidBecomeActive(Application& application) {}
    virtual void WillResignActive(Application& application) {}
    virtual void DidEnterBackground(Application& application) {}
    virtual void WillEnterForeground(Application& application) {}
    virtual void DidReceiveMemoryWarning(Application& application) {}
    virtual void WillTerminate(Application& application) {}
    // The interface orientations (bit 1 << orientation) allowed for a window.
    virtual uint32_t SupportedInterfaceOrientationsForWindow(Application& application, void* window) { return 30; }
    virtual void DidReceiveLocalNotification(Application& application, const PropertyValue& notification) {}
    virtual void DidReceiveRemoteNotification(Application& application, const PropertyValue& payload) {}
    virtual void DidRegisterForRemoteNotifications(Application& application, const std::vector<uint8_t>& deviceToken) {}
    virtual void DidFailToRegisterForRemoteNotifications(Application& application, const std::string& error) {}
    // Arguments that were not given are empty.
    virtual bool OpenURL(Application& application, const std::string& url, const std::string& sourceApplication,
                         const PropertyValue* annotation) { return false; }
};

class Application
{
public:
    enum State
    {
        kNotRunning,
        kInactive, // launched, or resigned: in front but not receiving events
        kActive,
        kBackground,
        kTerminated,
    };

    // The shared application.
    static Application& Shared();

    // Not taken over; null removes it.
    void SetDelegate(ApplicationDelegate* delegate) { m_Delegate = delegate; }
    ApplicationDelegate* GetDelegate() const { return m_Delegate; }
    State GetState() const { return m_State; }

    // The system's events. Each answers false and does nothing when the state
    // does not allow it:
    // - Launch: not running -> inactive; the delegate finishes launching.
    // - Activate: inactive -> active (from the background it first enters the
    //   foreground); already active: nothing.
    // - Resign: active -> inactive.
    // - EnterBackground: inactive -> background (an active one resigns first).
    // - EnterForeground: background -> inactive.
    // - ReceiveMemoryWarning: any running state.
    // - Terminate: any running state -> terminated (no resign first).
    bool Launch(const PropertyValue& launchOptions = PropertyValue());
    bool Activate();
    bool Resign();
    bool EnterBackground();
    bool EnterForeground();
    bool ReceiveMemoryWarning();
    bool Terminate();
    bool IsRunning() const { return m_State != kNotRunning && m_State != kTerminated; }

    // The idle timer (dimming the screen when untouched); enabled at start.
    bool IsIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled = disabled; }

    // Back to not running, no delegate (tests and a fresh start).
    void Reset();

private:
    ApplicationDelegate* m_Delegate = nullptr;
    State m_State = kNotRunning;
    bool m_IdleTimerDisabled = false;
};
}
