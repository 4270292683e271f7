#pragma once
// The platform's screen manager. Its answers live in one process-wide screen
// state that the game view feeds (its pixel size, the rendering size, the
// orientation the content is laid out for) and the scripts' requests update;
// a resolution request is turned to fit the orientation, so 480 x 320 asked
// for while upright is kept as 320 x 480. Main thread only.
#include "Runtime/Scene/ScreenManager.h"

struct ScreenState
{
    SInt32 systemW = 0;  // the game view in pixels
    SInt32 systemH = 0;
    SInt32 screenW = 0;  // what the scripts see
    SInt32 screenH = 0;
    SInt32 requestedW = -1;  // the last resolution request, oriented; <= 0: none
    SInt32 requestedH = -1;
    SInt32 currentOrientation = 0;    // engine codes 1..4
    SInt32 requestedOrientation = 0;  // 5: automatic rotation
};

// The process's screen state; ResetScreenState puts the initial values back
// (a new start, tests).
const ScreenState& GetScreenState();
void ResetScreenState();

// Portrait-like orientations are 1 and 2, landscape-like 3 and 4; a size fits
// an orientation unless it is portrait-like with h < w or landscape-like with w < h.
bool SizeFitsOrientation(int width, int height, int orientation);

class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int width, int height, int fullscreen, int refreshRate) override;
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override { return true; }
    std::vector<Resolution> GetResolutions() const override { return {}; }
    Resolution GetCurrentResolution() const override;
    bool GetShowPointer() const override { return true; }
    void SetShowPointer(bool show) override {}
    bool GetLockPointer() const override { return false; }
    void SetLockPointer(bool lock) override {}
    // 15 while the platform's idle timer runs, -1 when it is off.
    int GetScreenTimeout() const override;
    // The idle timer is off exactly for -1.
    void SetScreenTimeout(int timeout) override;
    bool GetPointerInsideScreen() const override { return true; }
    void SetPointerInsideScreen(bool inside) override {}
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    // The view reports the orientation; a direct set is refused with a message.
    void SetScreenOrientation(int orientation) override;
    void AttemptRotationToDeviceOrientation() override;
    // The device's own screen only.
    int GetDisplayCount() const override { return 1; }
};

// The platform's screen manager for InitScreenManager (the player shell's
// CreateScreenManager answers it), made with new as ReleaseScreenManager deletes.
ScreenManagerIPhone* CreateScreenManagerIPhone();

// The game view's size changes (pixels; orientation in engine codes): the
// orientation is corrected to the view's shape, the request re-oriented, the
// scripts' size follows the request, else the view.
void SetSurfaceSizeAndOrientation(unsigned width, unsigned height, int orientation);
// After the main surface was rebuilt: the scripts' screen size (and the
// cameras' window).
void SetRenderingSize(unsigned width, unsigned height);
// The requested size where one is set (above 0), else the screen size.
void GetRequestedRenderingSize(int& width, int& height);
void GetSystemSurfaceSize(int& width, int& height);
int GetRequestedOrientation();
// Whether the bit (1, 2, 4 or 8) is in the screen manager's allowed set.
bool IsAutorotationAllowed(int bit);
// Prints "Requesting Resolution: WxH" and requests it full screen at refresh rate -1.
void RequestScreenResolution(unsigned width, unsigned height);
