/*
 * Moves the application through its life-cycle states and tells the delegate about them. A
 * transition stores the new state before it calls the delegate, so a callback that reads GetState
 * sees the state just entered. Activate and EnterBackground first run a neighbouring transition
 * when they start one state further away.
 */
#include "Platform/Apple/Application.h"

namespace apple
{
Application& Application::Shared()
{
    static Application application;
    return application;
}

bool Application::Launch(const PropertyValue& launchOptions)
{
    if (m_State != kNotRunning)
        return false;
    m_State = kInactive;
    if (m_Delegate != nullptr)
        m_Delegate->DidFinishLaunching(*this, launchOptions);
    // The launch counts as done whatever the delegate answered.
    return true;
}

bool Application::Activate()
{
    if (m_State == kBackground)
        EnterForeground();
    // Checked after the foreground step, so a start from the background gets through once it has
    // become inactive.
    if (m_State != kInactive)
        return false;
    m_State = kActive;
    if (m_Delegate != nullptr)
        m_Delegate->DidBecomeActive(*this);
    return true;
}

bool Application::Resign()
{
    if (m_State != kActive)
        return false;
    m_State = kInactive;
    if (m_Delegate != nullptr)
        m_Delegate->WillResignActive(*this);
    return true;
}

bool Application::EnterBackground()
{
    if (m_State == kActive)
        Resign();
    if (m_State != kInactive)
        return false;
    m_State = kBackground;
    if (m_Delegate != nullptr)
        m_Delegate->DidEnterBackground(*this);
    return true;
}

bool Application::EnterForeground()
{
    if (m_State != kBackground)
        return false;
    m_State = kInactive;
    if (m_Delegate != nullptr)
        m_Delegate->WillEnterForeground(*this);
    return true;
}

bool Application::ReceiveMemoryWarning()
{
    if (!IsRunning())
        return false;
    if (m_Delegate != nullptr)
        m_Delegate->DidReceiveMemoryWarning(*this);
    return true;
}

bool Application::Terminate()
{
    if (!IsRunning())
        return false;
    m_State = kTerminated;
    if (m_Delegate != nullptr)
        m_Delegate->WillTerminate(*this);
    return true;
}

// The fresh object also clears the idle timer flag, and the delegate is not told.
void Application::Reset() { *this = Application(); }
}
