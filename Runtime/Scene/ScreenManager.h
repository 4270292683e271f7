#pragma once
// The engine's single owner of screen state: size, full-screen flag,
// orientation and the orientations the player may rotate to, pointer state
// and the platform hooks for the dimming timeout and stereo. Scripts post
// requests; the player loop applies them once per frame
// (UpdateResolutionRequests). This base keeps the state and the request
// logic; a platform subclass supplies the real sizes and performs changes.
// Main thread only.
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"

class Texture;

struct Resolution
{
    SInt32 width = 0;
    SInt32 height = 0;
    SInt32 refreshRate = 0;
};

// Allowed-orientation bits.
enum ScreenOrientationBit : int
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

class ScreenManager
{
public:
    ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;
    virtual ~ScreenManager() = default;

    // Stores the four requests (-1: none; fullscreen -1, else 0 or 1).
    virtual void RequestResolution(int width, int height, int fullscreen, int refreshRate);
    // Applies pending requests; true when anything was applied.
    virtual bool UpdateResolutionRequests();
    // The platform changes the mode; the base cannot (false).
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) { return false; }
    virtual std::vector<Resolution> GetResolutions() const { return {}; }
    virtual Resolution GetCurrentResolution() const { return Resolution{GetWidth(), GetHeight(), 0}; }
    virtual bool GetShowPointer() const { return true; }
    virtual void SetShowPointer(bool show) {}
    virtual bool GetLockPointer() const { return false; }
    virtual void SetLockPointer(bool lock) {}
    virtual int GetScreenTimeout() const { return -1; }
    virtual void SetScreenTimeout(int timeout) {}
    virtual bool GetPointerInsideScreen() const { return m_PointerInsideScreen; }
    // Stores the flag, then re-applies the pointer's visibility.
    virtual void SetPointerInsideScreen(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullscreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    // Displays a camera may target; the platform answers its own.
    virtual int GetDisplayCount() const { return 1; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_Orientation; }
    virtual void SetScreenOrientation(int orientation) { m_Orientation = orientation; }
    // Rounded to the nearest pixel (halves up).
    virtual void SetScreenSize(float width, float height);
    // Sets (enabled 1) or clears the bit, then AttemptRotationToDeviceOrientation.
    virtual void SetAllowedOrientation(int orientationBit, int enabled);
    // The platform rotates to the device's orientation when now allowed; nothing here.
    virtual void AttemptRotationToDeviceOrientation() {}

    void RequestSetFullscreen(int fullscreen) { m_RequestedFullscreen = fullscreen; }
    // Changes the mode at the current size when the flag differs.
    void SetIsFullscreenImmediate(bool fullscreen);
    // When false, the lock is released too.
    void SetAllowPointerLock(bool allow);
    bool GetAllowPointerLock() const { return m_AllowPointerLock; }
    // The player settings' four autorotation permissions, applied in this order
    // (bits 1, 2, 8, 4).
    void EnableOrientationsFromPlayerSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                              bool landscapeLeft);
    // Player-settings orientation 0, 1, 2, 3 requests orientation 1, 2, 4, 3; others nothing.
    void RequestDefaultOrientation(int setting);

    // The player's pointer resets: pausing in the background (pointer not
    // inside, lock not allowed) and quitting (shown, not inside, unlocked,
    // lock not allowed).
    void ResetCursorStateOnPause();
    void ResetCursorStateOnQuit();

    // The platform's texture for showing a smaller rendering surface: made on
    // first use by the texture module (TextureModuleHooks) and kept until the
    // process ends; null without the module.
    Texture* GetLowerResBlitTexture();

    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

protected:
    SInt32 m_RequestedWidth = -1;
    SInt32 m_RequestedHeight = -1;
    SInt32 m_RequestedFullscreen = -1;
    SInt32 m_RequestedRefreshRate = -1;
    bool m_AllowPointerLock = true;
    bool m_PointerInsideScreen = false;
    bool m_IsFullscreen = false;
    SInt32 m_Width = 0;
    SInt32 m_Height = 0;
    SInt32 m_AllowedOrientations = 0;
    SInt32 m_Orientation = 1;
    SInt32 m_RequestedOrientation = 0;
    Texture* m_LowerResBlitTexture = nullptr;
};

// The process's screen manager. InitScreenManager takes ownership of the
// platform's (null: a base ScreenManager); ReleaseScreenManager deletes it.
// GetScreenManager makes a base one when none is installed.
void InitScreenManager(ScreenManager* platformManager);
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
