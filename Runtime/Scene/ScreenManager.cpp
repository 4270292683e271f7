/*
 * Keeps screen and pointer state, and turns posted requests into immediate mode changes. A request
 * only fills members, with -1 meaning none; UpdateResolutionRequests later applies and clears them
 * through the virtual SetResolutionImmediate, which a platform overrides. The pointer and
 * orientation methods likewise store state and then call a virtual hook. One owned static pointer
 * holds the process's manager, replaced by InitScreenManager or made on demand.
 */
#include "Runtime/Scene/ScreenManager.h"

#include <cmath>
#include "Runtime/Scene/TextureModuleHooks.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
}

void ScreenManager::RequestResolution(int width, int height, int fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::UpdateResolutionRequests()
{
    bool changed = false;
    // Both sizes are needed; with one still -1 the size request stays pending.
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        // Only 1 asks for full screen here, so -1 sent with a size gives windowed mode. The call's
        // result is ignored: a refused change still counts as applied and is not retried.
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullscreen == 1, m_RequestedRefreshRate);
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
        changed = true;
    }
    // Read after the clearing above, so a full-screen flag applied with a size is not applied
    // twice. The copy also keeps the value for the return.
    const int fullscreen = m_RequestedFullscreen;
    if (fullscreen != -1)
    {
        SetIsFullscreenImmediate(fullscreen != 0);
        m_RequestedFullscreen = -1;
    }
    return changed || fullscreen != -1;
}

void ScreenManager::SetPointerInsideScreen(bool inside)
{
    m_PointerInsideScreen = inside;
    SetShowPointer(GetShowPointer());
}

void ScreenManager::SetScreenSize(float width, float height)
{
    m_Width = static_cast<SInt32>(std::trunc(width + 0.5f));
    m_Height = static_cast<SInt32>(std::trunc(height + 0.5f));
}

void ScreenManager::SetAllowedOrientation(int orientationBit, int enabled)
{
    // Exactly 1 sets the bit; any other value clears it.
    if (enabled == 1)
        m_AllowedOrientations |= orientationBit;
    else
        m_AllowedOrientations &= ~orientationBit;
    AttemptRotationToDeviceOrientation();
}

void ScreenManager::SetIsFullscreenImmediate(bool fullscreen)
{
    // Compares with the virtual IsFullscreen, so an unchanged mode causes no switch; the refresh
    // rate is passed as 0.
    if (fullscreen != IsFullscreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, 0);
}

void ScreenManager::SetAllowPointerLock(bool allow)
{
    m_AllowPointerLock = allow;
    if (!allow)
        SetLockPointer(false);
}

void ScreenManager::EnableOrientationsFromPlayerSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                                         bool landscapeLeft)
{
    // Each call also attempts a rotation, so a platform sees the mask change step by step. From 0,
    // portrait and landscape left give 1, 1, 1, then 5.
    SetAllowedOrientation(kAutorotateToPortrait, portrait ? 1 : 0);
    SetAllowedOrientation(kAutorotateToPortraitUpsideDown, portraitUpsideDown ? 1 : 0);
    SetAllowedOrientation(kAutorotateToLandscapeRight, landscapeRight ? 1 : 0);
    SetAllowedOrientation(kAutorotateToLandscapeLeft, landscapeLeft ? 1 : 0);
}

void ScreenManager::RequestDefaultOrientation(int setting)
{
    static constexpr int kOrientations[] = {1, 2, 4, 3};
    if (setting >= 0 && setting < 4)
        RequestOrientation(kOrientations[setting]);
}

void ScreenManager::ResetCursorStateOnPause()
{
    SetPointerInsideScreen(false);
    SetAllowPointerLock(false);
}

void ScreenManager::ResetCursorStateOnQuit()
{
    // Comes before SetPointerInsideScreen, which re-applies whatever GetShowPointer reports at
    // that moment.
    SetShowPointer(true);
    SetPointerInsideScreen(false);
    SetLockPointer(false);
    SetAllowPointerLock(false);
}

Texture* ScreenManager::GetLowerResBlitTexture()
{
    // A null result is not remembered as final: the next call asks the module again.
    if (m_LowerResBlitTexture == nullptr)
        m_LowerResBlitTexture = GetTextureModuleHooks().CreateLowerResBlitTexture();
    return m_LowerResBlitTexture;
}

void InitScreenManager(ScreenManager* platformManager)
{
    // Deletes the previous manager first, so platformManager must not be the one already
    // installed.
    ReleaseScreenManager();
    s_ScreenManager = platformManager != nullptr ? platformManager : new ScreenManager();
}

void ReleaseScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

// References stay valid only until the next InitScreenManager or ReleaseScreenManager.
ScreenManager& GetScreenManager()
{
    if (s_ScreenManager == nullptr)
        s_ScreenManager = new ScreenManager();
    return *s_ScreenManager;
}

// Unlike GetScreenManager this creates nothing, so it is null before the first use and after a
// release.
ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}
