/*
 * Keeps the installed lightmap hooks in one slot that setter and getter share.
 */
#include "Runtime/Scene/LightmapHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<LightmapHooks> s_LightmapHooks;
}

void SetLightmapHooks(LightmapHooks* hooks) { s_LightmapHooks.Set(hooks); }
LightmapHooks& GetLightmapHooks() { return s_LightmapHooks.Get(); }
