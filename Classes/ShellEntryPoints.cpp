// The shell's remaining flat entry points.
#include "Classes/ShellEntryPoints.h"
#include <algorithm>
#include <cstring>
#include <sys/utsname.h>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
struct PendingCallbackRow
{
    const char* className;
    const char* method;
};
// Indexed by PendingScriptCallback, so the rows must keep the enumerators' order:
// kPendingBannerLoaded is 2, and row 2 names FireBannerWasLoaded. A new enumerator without a row
// would leave null names here.
constexpr PendingCallbackRow kPendingCallbacks[kPendingScriptCallbackCount] = {
    {"Display", "FireDisplaysUpdated"},
    {"ADBannerView", "FireBannerWasClicked"},
    {"ADBannerView", "FireBannerWasLoaded"},
    {"ADInterstitialAd", "FireInterstitialWasLoaded"},
};
// A flag, not a count: an event raised twice before a delivery gives one call.
bool s_Pending[kPendingScriptCallbackCount];
} // namespace

void SetPendingScriptCallback(PendingScriptCallback callback)
{
    // Values outside the table, the count itself among them, are ignored.
    if (callback >= 0 && callback < kPendingScriptCallbackCount)
        s_Pending[callback] = true;
}

bool IsScriptCallbackPending(PendingScriptCallback callback)
{
    return callback >= 0 && callback < kPendingScriptCallbackCount && s_Pending[callback];
}

void DeliverPendingScriptCallbacks(void (*invoke)(const char* className, const char* method))
{
    for (int i = 0; i < kPendingScriptCallbackCount; ++i)
    {
        const bool pending = s_Pending[i];
        // Cleared before the call, so a callback that flags itself again stays pending for the
        // next delivery. One that flags a later row still has it delivered in this pass.
        s_Pending[i] = false;
        if (!pending)
            continue;
        if (invoke != nullptr)
            invoke(kPendingCallbacks[i].className, kPendingCallbacks[i].method);
        else
            CallStaticMethodByClassName(kPendingCallbacks[i].className, kPendingCallbacks[i].method, {});
    }
}

void OnBannerActionFinished()
{
    SetPendingScriptCallback(kPendingBannerClicked);
}

void OnBannerLoaded()
{
    SetPendingScriptCallback(kPendingBannerLoaded);
}

void OnInterstitialLoaded()
{
    SetPendingScriptCallback(kPendingInterstitialLoaded);
}

std::string GetOperatingSystemDescription()
{
    // The device's name and version come with the device information.
    utsname name;
    // uname reports the kernel's name and release, so on Apple systems the text begins with
    // "Darwin".
    if (uname(&name) != 0)
        return "UNKNOWN";
    return std::string(name.sysname) + " " + name.release;
}

std::string GetProcessorType()
{
    utsname name;
    // An empty machine name counts as a failure too.
    return uname(&name) == 0 && name.machine[0] != '\0' ? std::string(name.machine) : std::string("UNKNOWN");
}

bool IsGLExtensionSupportedHook(const char* name)
{
    return IsGLExtensionSupported(name);
}

void FinishRenderingHook()
{
    // Does nothing without a device, as after PlayerLifeCycle::StopGraphics.
    if (IsGfxDevicePresent())
        GetGfxDevice().FinishRendering();
}

void ResetGraphicsState()
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // The getters return pointers, so the values are copied out before InvalidateState can change
    // what they point to. These are true arrays, so each sizeof covers all 16 floats.
    float world[16], view[16], projection[16];
    std::memcpy(world, device.GetWorldMatrix(), sizeof(world));
    std::memcpy(view, device.GetViewMatrix(), sizeof(view));
    std::memcpy(projection, device.GetProjectionMatrix(), sizeof(projection));
    device.InvalidateState();
    // Restoring has to follow the invalidation, or the matrices set here could be dropped with the
    // rest.
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
}
