#pragma once
// The player's calls into the immediate-mode GUI module (Runtime/IMGUI),
// which installs them: its event dispatcher, default font and repaint. Every
// default does nothing (false), the answer of a player without the GUI.
// Installed at start-up on the main thread (hook interfaces, README.md).

class Object;

class GUIModuleHooks
{
public:
    virtual void CreateGUIEventDispatcher() {}
    virtual void DestroyGUIEventDispatcher() {}
    virtual void SetDefaultGUIFont(Object& font) {}
    // Every event of the frame's input queue but the mouse moves, in queue
    // order (events posted meanwhile included).
    virtual void DispatchQueuedGUIEvents() {}
    // Whether the GUI used the mouse in the last event it handled.
    virtual bool GUIUsedLastEvent() { return false; }
    // A repaint event to every GUI behaviour.
    virtual void RepaintGUI() {}

protected:
    GUIModuleHooks() = default;
    ~GUIModuleHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetGUIModuleHooks(GUIModuleHooks* hooks);
GUIModuleHooks& GetGUIModuleHooks();
