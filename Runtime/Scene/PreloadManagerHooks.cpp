/*
 * Completes an operation inside AddToQueue itself when the default hooks are in place, and holds
 * the slot for the installed ones.
 */
#include "Runtime/Scene/PreloadManagerHooks.h"

#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<PreloadManagerHooks> s_PreloadManagerHooks;
}

void PreloadManagerHooks::AddToQueue(PreloadManagerOperation& operation)
{
    operation.Perform();
    // The step's bool result is not used: it runs once, and the completion callback follows even
    // after false.
    if (operation.HasIntegrateMainThread())
        operation.IntegrateMainThread();
    operation.InvokeCoroutineCallback();
}

void SetPreloadManagerHooks(PreloadManagerHooks* hooks) { s_PreloadManagerHooks.Set(hooks); }
PreloadManagerHooks& GetPreloadManagerHooks() { return s_PreloadManagerHooks.Get(); }
