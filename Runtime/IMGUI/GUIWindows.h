#pragma once
// GUI windows. GUI code declares its windows every pass (DoWindow); the
// declaration only records the window, and its callback runs later, when the
// dispatcher or the script ends the pass's windows (EndWindows), in depth
// order, inside its own clip rectangle and with the GUI state of its
// declaration. The list also picks the window a mouse event goes to, keeps
// the focus and at most one modal window. A window not declared during a
// layout pass is destroyed. Main thread only.
//
// The managed objects a window needs (callback, skin, style) are handles the
// bindings make (GUIScriptingHooks): the window owns them from a declaration
// to the end of the next non-layout window pass (ReleaseWindowHandles).
#include <vector>
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIScriptingHooks.h"

struct GUIState;
struct ObjectGUIState;
class GUIStyle;

namespace IMGUI
{
struct GUIWindow
{
    GUIWindow();
    ~GUIWindow(); // releases the handles and frees its object state

    SInt32 id = 0;
    ObjectGUIState* objectGUIState = nullptr; // owned: its control IDs and Tab order
    Rectf rect;
    SInt32 depth = -1; // smaller is nearer the front
    GUIContent title;
    bool used = false;  // declared during the current pass
    bool moved = false; // rect set by a drag or a move: kept over the next declaration
    bool forceRect = false;
    GUIScriptHandle callback = nullptr;
    GUIScriptHandle skin = nullptr;
    GUIScriptHandle style = nullptr;
    const GUIStyle* styleRecord = nullptr; // the style handle's native record, alive with it
    ColorRGBAf color;
    ColorRGBAf backgroundColor;
    ColorRGBAf contentColor;
    Matrix4x4f matrix;
    bool enabled = true;

    void ReleaseHandles();

    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;
};

// Owned by the GUI state; made on the first declaration.
struct GUIWindowList
{
    GUIWindowList() = default;
    ~GUIWindowList(); // destroys every window, the modal one too

    std::vector<GUIWindow*> windows; // sorted by depth, front first
    SInt32 focusedWindowId = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr; // whose callback runs
    GUIWindow* modalWindow = nullptr;   // never also in windows

    // In windows, then the modal window; null when absent.
    GUIWindow* FindWindow(SInt32 id) const;
    // Still in the list (windows or the modal one).
    bool Holds(const GUIWindow* window) const;
    // By depth, ascending and stable; every depth then becomes its index.
    void Sort();

    GUIWindowList(const GUIWindowList&) = delete;
    GUIWindowList& operator=(const GUIWindowList&) = delete;
};

// Declares a window and returns the rectangle it will use. Takes over the
// three handles (released at once when the window is refused). styleRecord
// may be null (no frame is drawn).
Rectf DoWindow(GUIState& state, SInt32 id, const Rectf& clientRect, GUIScriptHandle callback, const GUIContent& title,
               GUIScriptHandle style, const GUIStyle* styleRecord, GUIScriptHandle skin, bool forceRect, bool isModal);
// Bracket a pass's windows: the dispatcher passes (pushClip true, ignoreModal
// = no modal window as the pass began); the script's pair (false, true) and true.
void BeginWindows(GUIState& state, bool pushClip, bool ignoreModal);
void EndWindows(GUIState& state, bool ignoreModal);
// After the normal repaint pass.
void RepaintModalWindow(GUIState& state);
// Inside a window callback: dragging inside dragRect moves the window.
void DragWindow(GUIState& state, const Rectf& dragRect);
void FocusWindow(GUIState& state, SInt32 id); // -1 removes the focus
void BringWindowToFront(GUIState& state, SInt32 id);
void BringWindowToBack(GUIState& state, SInt32 id);
// (0, 0, 0, 0) for an unknown window.
Rectf GetWindowRect(GUIState& state, SInt32 id);
// True when the window exists and its rectangle changed.
bool MoveWindow(GUIState& state, SInt32 id, const Rectf& rect);
GUIWindow* GetFocusedWindow(GUIState& state);
GUIWindow* FindWindowUnderMouse(GUIWindowList& list, GUIState& state);
// Releases every window's handles (managed objects are not kept between frames).
void ReleaseWindowHandles(GUIWindowList& list);
// The state has a window list with a modal window.
bool HasModalWindow(const GUIState& state);
// For the GUI state's destruction (null does nothing).
void DeleteWindowList(GUIWindowList* list);
// The drag state shared by every window (tests start from a clean one).
void ResetWindowDrag();
} // namespace IMGUI
