#pragma once
// What the GUI module asks of the scripting bridge, which stands above it:
// its bindings (Runtime/IMGUI/Bindings) install the real hooks, a test its
// own clients. Every default answers as a player without scripts would: no
// GUI method runs, nothing is kept alive. Main thread only.
#include "Runtime/Core/Misc/BaseTypes.h"

class Behaviour;
struct ObjectGUIState;

// A managed object the bindings keep alive (a strong reference) for the
// native GUI: a window's callback, skin or style. Pointer-sized, null = none.
typedef void* GUIScriptHandle;

class GUIScriptingHooks
{
public:
    // One GUI pass of a behaviour of the dispatcher's list (layoutMode 1 with
    // automatic layout, 0 without); true when the current event was used.
    virtual bool DoGUI(Behaviour& behaviour, int layoutMode, int skinMode) { return false; }
    // The behaviour's per-object GUI state (control IDs, Tab order), made on first use.
    virtual ObjectGUIState* GetObjectGUIState(Behaviour& behaviour) { return nullptr; }
    // The behaviour's GUI method uses automatic layout.
    virtual bool UsesGUILayout(Behaviour& behaviour) { return false; }
    // The managed Event's Internal_MakeMasterEventCurrent, before the master
    // event is replaced.
    virtual void MakeMasterEventCurrent() {}
    // The managed GUI.CallWindowDelegate; an exception goes to
    // GUIUtility.EndGUIFromException and is logged when that answers false.
    virtual void CallWindowDelegate(GUIScriptHandle callback, int id, GUIScriptHandle skin, int forceRect, float width,
                                    float height, GUIScriptHandle style)
    {
    }
    // Lets go of a handle (null does nothing).
    virtual void ReleaseHandle(GUIScriptHandle handle) {}
    // The dispatcher goes: the managed GUI lets go of what it keeps for the process.
    virtual void ReleaseManagedState() {}

protected:
    GUIScriptingHooks() = default;
    ~GUIScriptingHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetGUIScriptingHooks(GUIScriptingHooks* hooks);
GUIScriptingHooks& GetGUIScriptingHooks();
