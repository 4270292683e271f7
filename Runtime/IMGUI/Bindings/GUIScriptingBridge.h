#pragma once
// The GUI module's side of the scripting bridge: GUIScriptingHooks (behaviour
// clients, the master event, window callbacks, handles) and the behaviours'
// MonoBehaviourGUIHooks (the dispatcher's list, per-object GUI state, the
// pass's clip and state brackets). Main thread.
#include "Runtime/IMGUI/GUIScriptingHooks.h"

namespace managed
{
class Object;
}

// Installs both (idempotent); RegisterGUIWindowBindings calls it.
void InstallGUIScriptingBridge();
// Puts the defaults back (tests).
void UninstallGUIScriptingBridge();

// A strong reference to object (null for null), released by the hooks' ReleaseHandle.
GUIScriptHandle MakeGUIScriptHandle(managed::Object* object);
// The handle's object, or null.
managed::Object* GetGUIScriptHandleObject(GUIScriptHandle handle);
