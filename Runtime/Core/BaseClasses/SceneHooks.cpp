/*
 * Both accessors share one constant-initialised slot, which exists before any dynamic initialiser
 * runs.
 */
#include "Runtime/Core/BaseClasses/SceneHooks.h"

#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<SceneHooks> s_Hooks;
}

void SetSceneHooks(SceneHooks* hooks) { s_Hooks.Set(hooks); }
SceneHooks& GetSceneHooks() { return s_Hooks.Get(); }
