/*
 * Keeps the process's one GUIScriptingHooks pointer in a HookSlot, constant-initialised so it is
 * ready before dynamic initialisers run.
 */
#include "Runtime/IMGUI/GUIScriptingHooks.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
constinit HookSlot<GUIScriptingHooks> s_GUIScriptingHooks;
}

void SetGUIScriptingHooks(GUIScriptingHooks* hooks) { s_GUIScriptingHooks.Set(hooks); }
GUIScriptingHooks& GetGUIScriptingHooks() { return s_GUIScriptingHooks.Get(); }
