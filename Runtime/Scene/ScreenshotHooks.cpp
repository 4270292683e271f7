/*
 * Keeps the player's screenshot hooks in one file-local slot, written by the setter and read by
 * the getter.
 */
#include "Runtime/Scene/ScreenshotHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<ScreenshotHooks> s_ScreenshotHooks;
}

void SetScreenshotHooks(ScreenshotHooks* hooks) { s_ScreenshotHooks.Set(hooks); }
ScreenshotHooks& GetScreenshotHooks() { return s_ScreenshotHooks.Get(); }
