#pragma once
// The engine side of the scripts' Display class: the per-display queries go to
// the shell's display manager through ScriptDisplays (installed by whoever owns
// the manager), and the display list reaches the scripts through the managed
// Display.RecreateDisplayList and Display.FireDisplaysUpdated. Main thread.
#include <cstddef>
#include <span>

// The display manager's flat functions for one display, by its screen's native
// pointer (null or unknown: the answers below are left as they were).
class ScriptDisplays
{
public:
    // The display record's size in pixels (serves both size queries).
    virtual void GetSystemSize(void* screen, int& width, int& height) = 0;
    // The display record's colour and depth buffer handles.
    virtual void GetRenderingBuffers(void* screen, void*& colorBuffer, void*& depthBuffer) = 0;
    // The main screen asks the screen manager; another asks its record.
    virtual void SetRenderingResolution(void* screen, int width, int height) = 0;

protected:
    ~ScriptDisplays() = default;
};

// Null uninstalls: every query then answers zeros and nothing is changed.
void SetScriptDisplays(ScriptDisplays* displays);
ScriptDisplays* GetScriptDisplays();
// Installs the shell's display manager (Classes/Velmo/DisplayManager.h) as
// the scripts' displays: its flat functions by screen pointer. The display
// list receiver (which also marks the pending notification) stays the
// shell's to set; it hands the list to RecreateDisplayListInScripts.
void InstallDisplayManagerForScripts();

// Registers the Display rows (the kept list calls it).
void RegisterDisplayBindings();

// Display.RecreateDisplayList with these screens (the main screen first), then
// nothing else; false, logged, without scripts or when the call raised.
bool RecreateDisplayListInScripts(std::span<void* const> screens);
// Display.FireDisplaysUpdated; false, logged, without scripts or when it raised.
bool FireDisplaysUpdatedInScripts();
