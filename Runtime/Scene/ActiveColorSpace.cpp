/*
 * Reports the active color space through installed hooks, or 0 when they report no sRGB support.
 */
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<ActiveColorSpaceHooks> g_ColorSpaceHooks;
}

void SetActiveColorSpaceHooks(ActiveColorSpaceHooks* hooks) { g_ColorSpaceHooks.Set(hooks); }

int GetActiveColorSpace()
{
    // Tested first, so no hook is asked before the settings manager exists.
    if (GetManagerPtrFromContext(kPlayerSettingsSlot) == nullptr)
        return -1;
    ActiveColorSpaceHooks& hooks = g_ColorSpaceHooks.Get();
    return hooks.HasSRGBSupport() ? hooks.GetPlayerColorSpace() : 0;
}
