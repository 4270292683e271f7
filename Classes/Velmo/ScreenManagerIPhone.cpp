/*
 * Holds the process's screen state and answers the engine's size and orientation queries from it.
 * Requests are recorded first, with the size turned to match the orientation; the view's reports
 * then correct the orientation, turn the request again and settle the size scripts read. A request
 * alone leaves that size as it was until SetSurfaceSizeAndOrientation or SetRenderingSize runs.
 * Timeout and DPI come from device functions instead of this state.
 */
#include "Classes/Velmo/ScreenManagerIPhone.h"

#include <utility>
#include "Classes/UI/VelmoAppController+ViewHandling.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Scene/CameraModuleHooks.h"

namespace
{
ScreenState s_State;

bool IsPortraitLike(int orientation) { return orientation == 1 || orientation == 2; }
bool IsLandscapeLike(int orientation) { return orientation == 3 || orientation == 4; }

// The request turned to fit the orientation (kept when there is none).
void OrientRequest(int orientation)
{
    if (s_State.requestedW > 0 && s_State.requestedH > 0 &&
        !SizeFitsOrientation(s_State.requestedW, s_State.requestedH, orientation))
        std::swap(s_State.requestedW, s_State.requestedH);
}
} // namespace

const ScreenState& GetScreenState() { return s_State; }

void ResetScreenState() { s_State = ScreenState{}; }

bool SizeFitsOrientation(int width, int height, int orientation)
{
    // Square sizes fit every orientation, and codes outside 1 to 4, such as 0 or 5, accept any
    // size, so a request is then left unturned.
    return !(IsPortraitLike(orientation) && height < width) && !(IsLandscapeLike(orientation) && width < height);
}

void ScreenManagerIPhone::RequestResolution(int width, int height, int fullscreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    s_State.requestedW = width;
    s_State.requestedH = height;
    // A size that is not positive stays recorded and means "no request", so the next view report
    // falls back to the view's own size.
    if (width <= 0 || height <= 0)
        return;
    // Code 5 names no shape of its own, so the orientation now in use decides. With current
    // orientation 1, a request for 960 x 640 is kept as 640 x 960.
    const int orientation =
        s_State.requestedOrientation == 5 ? s_State.currentOrientation : s_State.requestedOrientation;
    OrientRequest(orientation);
}

Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return Resolution{s_State.screenW, s_State.screenH, 60};
}

int ScreenManagerIPhone::GetScreenTimeout() const { return IsIdleTimerEnabled() ? 15 : -1; }

// The length of the timeout is not kept: asking for 60 enables the timer, and GetScreenTimeout
// answers 15 while it is enabled.
void ScreenManagerIPhone::SetScreenTimeout(int timeout) { SetIdleTimerEnabled(timeout != -1); }

int ScreenManagerIPhone::GetWidth() const { return s_State.screenW; }

int ScreenManagerIPhone::GetHeight() const { return s_State.screenH; }

float ScreenManagerIPhone::GetDPI() const { return GetScreenDPI(); }

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    m_RequestedOrientation = orientation;
    // The free functions here read the shared state rather than the manager's member, so both must
    // be set together.
    s_State.requestedOrientation = orientation;
    OrientRequest(orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const { return s_State.currentOrientation; }

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

// The leading :: picks the free function; without it the method would call itself without end.
void ScreenManagerIPhone::AttemptRotationToDeviceOrientation() { ::AttemptRotationToDeviceOrientation(); }

// Plain new: ReleaseScreenManager deletes it with delete (the program's global
// operators put both in the memory manager).
ScreenManagerIPhone* CreateScreenManagerIPhone() { return new ScreenManagerIPhone(); }

void SetSurfaceSizeAndOrientation(unsigned width, unsigned height, int orientation)
{
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    s_State.systemW = w;
    s_State.systemH = h;
    // The view's shape wins over the reported code. In a wide view 1 becomes 3 and 2 becomes 4; in
    // a tall view 3 becomes 2 and 4 becomes 1. For example, a 1136 x 640 view reported as 1 is
    // stored as 3, and a pending 640 x 960 request turns into 960 x 640, which scripts then see.
    if (IsPortraitLike(orientation) && h < w)
        orientation = orientation == 1 ? 3 : 4;
    else if (IsLandscapeLike(orientation) && w < h)
        orientation = orientation == 3 ? 2 : 1;
    s_State.currentOrientation = orientation;
    // Must come before the two lines below, which copy the turned request into the screen size.
    OrientRequest(orientation);
    s_State.screenW = s_State.requestedW > 0 ? s_State.requestedW : w;
    s_State.screenH = s_State.requestedH > 0 ? s_State.requestedH : h;
}

void SetRenderingSize(unsigned width, unsigned height)
{
    // The request and the view size are left alone, so a later view report works out the screen
    // size from those again.
    s_State.screenW = static_cast<int>(width);
    s_State.screenH = static_cast<int>(height);
    GetCameraModuleHooks().SetCameraWindowRect(0, 0, static_cast<int>(width), static_cast<int>(height));
}

void GetRequestedRenderingSize(int& width, int& height)
{
    width = s_State.requestedW > 0 ? s_State.requestedW : s_State.screenW;
    height = s_State.requestedH > 0 ? s_State.requestedH : s_State.screenH;
}

void GetSystemSurfaceSize(int& width, int& height)
{
    width = s_State.systemW;
    height = s_State.systemH;
}

int GetRequestedOrientation() { return s_State.requestedOrientation; }

bool IsAutorotationAllowed(int bit) { return (GetScreenManager().GetAllowedOrientations() & bit) != 0; }

void RequestScreenResolution(unsigned width, unsigned height)
{
    PrintConsole("Requesting Resolution: %ux%u\n", width, height);
    GetScreenManager().RequestResolution(static_cast<int>(width), static_cast<int>(height), 1, -1);
}
