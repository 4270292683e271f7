/*
 * Keeps the GUI module's hooks in one slot, set and read through two functions.
 */
#include "Runtime/Scene/GUIModuleHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<GUIModuleHooks> s_GUIModuleHooks;
}

void SetGUIModuleHooks(GUIModuleHooks* hooks) { s_GUIModuleHooks.Set(hooks); }
GUIModuleHooks& GetGUIModuleHooks() { return s_GUIModuleHooks.Get(); }
