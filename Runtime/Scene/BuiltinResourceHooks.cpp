/*
 * Holds the installed built-in resource hooks in one constant-initialised slot, usable before any
 * static constructor runs.
 */
#include "Runtime/Scene/BuiltinResourceHooks.h"

#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<BuiltinResourceHooks> s_Hooks;
}

void SetBuiltinResourceHooks(BuiltinResourceHooks* hooks) { s_Hooks.Set(hooks); }
BuiltinResourceHooks& GetBuiltinResourceHooks() { return s_Hooks.Get(); }
