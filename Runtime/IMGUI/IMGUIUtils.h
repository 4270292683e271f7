#pragma once
// The GUI's control helpers: the control IDs every GUI object hands out in
// call order (with the bookkeeping Tab needs), the filter deciding which event
// type a control sees, named controls, the native toggle and the text mesh of
// a style's content. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include <map>
#include <string>

struct GUIState;
struct InputEvent;
struct GUIContent;
struct CachedTextMesh;
class GUIStyle;
class Font;

// How a control takes part in keyboard focus.
enum FocusType
{
    kFocusNative = 0,    // nameable, never focused by Tab
    kFocusKeyboard = 1,  // focusable by Tab
    kFocusPassive = 2,   // never focused, never named
};

struct ControlIdEntry
{
    SInt32 hint;
    SInt32 id;
    bool keyboardFocusable;
    Rectf rect;  // -1 each until known
};

// The control IDs of one GUI object, stable over passes as long as the calls
// come in the same order.
class ObjectGuiIds
{
public:
    ObjectGuiIds();

    void BeginPass();
    SInt32 GetNextId(GUIState& state, int hint, bool keyboardFocusable);
    SInt32 GetControlId(GUIState& state, int hint, int focusType);
    SInt32 GetControlId(GUIState& state, int hint, int focusType, const Rectf& rect);

    enum NavState
    {
        kLookingForCurrent = 1,
        kFoundCurrent = 2,
        kFoundNext = 3,
    };

    SInt32 navState;
    SInt32 firstKeyControl;
    SInt32 lastKeyControl;
    SInt32 previousKeyControl;
    SInt32 nextKeyControl;
    bool hasCurrent;  // the keyboard control was seen in this pass
    dynamic_array<ControlIdEntry> entries;
    SInt32 position;  // index after the last entry handed out in this pass
};

// What a GUI behaviour or a window keeps between passes.
struct ObjectGUIState
{
    ObjectGuiIds ids;
};

// Control names -> {control ID, window ID (-1 outside windows)}, in byte-wise
// name order.
class NamedControls
{
public:
    struct Entry
    {
        SInt32 id;
        SInt32 windowId;
    };

    void SetNamedControl(const std::string& name, SInt32 id, SInt32 windowId);
    // The first name in name order with that control ID, else "".
    std::string GetNameOfControl(SInt32 id) const;
    // Exact name; null when absent.
    const Entry* FindNamedControl(const std::string& name) const;

private:
    std::map<std::string, Entry> m_Names;
};

namespace IMGUI
{
// The current event's type as the GUI sees it: disabled GUI and the pointer
// outside the clip turn input into 11 (ignore).
int GetEventType(const GUIState& state, const InputEvent& event);
// The type as control id sees it (the hot and keyboard control rules).
int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int id);

// The native toggle: the new value.
bool GUIToggle(GUIState& state, const Rectf& rect, bool value, GUIContent& content, GUIStyle& style, int id);

// The cached text mesh of a style's content laid out in contentRect; null for
// image-only content or when there is no font.
CachedTextMesh* GetStyleTextMesh(const Rectf& contentRect, const GUIContent& content, Font* font, int alignment,
                                 bool wordWrap, bool richText, ColorRGBA32 textColor, int fontSize, int fontStyle,
                                 int imagePosition);
} // namespace IMGUI
