#pragma once
// GUIState: the one record the immediate-mode GUI reads and writes while a
// GUI method runs (the current event, colours, flags, focus, tooltips, the
// windows and the clip stack), and EternalGUIState, what no pass resets (the
// hot control and the permanent control IDs). Main thread only.
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Scene/InputEvent.h"
#include <string>

class GUIClipState;
namespace IMGUI
{
struct GUIWindowList;
}

struct EternalGUIState
{
    // Source of permanent control IDs and of new entries in the ID lists.
    SInt32 nextPermanentId = 1;
    // The control that owns the mouse, 0 = none.
    SInt32 hotControl = 0;
    // Hover looks may be shown in the area now drawn (the window list sets it).
    bool allowHover = true;

    SInt32 GetNextUniqueID() { return nextPermanentId++; }
};

// Made on first use, never destroyed.
EternalGUIState& GetEternalGUIState();

struct GUIState
{
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Keyboard state: moved in from the dispatcher for each dispatch.
    SInt32 keyboardControl = 0;
    NamedControls* namedControls = nullptr;  // owned, made on first use
    IMGUI::GUIWindowList* windows = nullptr; // owned (GUIWindows.h)
    SInt32 keyboardFocusShown = 1;

    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf backgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SInt32 enabled = 1;
    SInt32 changed = 0;
    SInt32 depth = 0;

    // Name from SetNextControlName waiting for the next control that takes focus.
    std::string* nextControlName = nullptr;
    UTF16String* mouseTooltip = nullptr;
    UTF16String* keyboardTooltip = nullptr;

    // Control-ID source of the client whose GUI method runs; null between passes.
    ObjectGUIState* objectGUIState = nullptr;
    // The clip stack and GUI matrix (GUIClip.h); owned, made with the state.
    GUIClipState* clip = nullptr;
    // The GUI has the mouse (read back by the dispatcher).
    SInt32 mouseUsed = 0;
    EternalGUIState* eternal = nullptr;
    // The current event: the state's own empty one until the managed Event
    // points it at its record.
    InputEvent* event = nullptr;
    // Nesting count of open GUI passes.
    SInt32 guiDepth = 0;

    // Has the managed master event made current (GUIScriptingHooks), then
    // copies event into the event the state now points at.
    void SetMasterEvent(const InputEvent& event);
    // Null points it back at the state's own event.
    void SetEventPointer(InputEvent* event);
    InputEvent& GetCurrentEvent() { return *event; }

    // Brackets one GUI method (a behaviour's or a window's).
    void BeginGUI(ObjectGUIState* state);
    void EndGUI();

    SInt32 GetControlID(int hint, int focusType);
    SInt32 GetControlID(int hint, int focusType, const Rectf& rect);

    // Named controls (the names are UTF-8).
    void SetNextControlName(const char* name);
    std::string GetNameOfFocusedControl();
    void FocusControl(const char* name);

    // Deep copies; replace what was set before.
    void SetMouseTooltip(const UTF16String& text);
    void SetKeyboardTooltip(const UTF16String& text);
    // The mouse tooltip, else the keyboard tooltip, else null.
    const UTF16String* GetTooltip() const;

private:
    InputEvent m_OwnEvent;
};

// The process's GUI state (made by CreateGUIState); null before and after.
GUIState& GetGUIState();
GUIState* GetGUIStatePtr();
void CreateGUIState();
void DestroyGUIState();
