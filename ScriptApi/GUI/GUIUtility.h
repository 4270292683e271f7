#pragma once

// Control identifiers, focus, per-control state objects, the GUI pass brackets and the GUI matrix helpers.

#include "ScriptApi/Core/SmallClasses.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

class GUIContent;
class GUISkin;

// One object per control ID for controls that keep memory between events. Objects live for the process; an entry
// is replaced only when an object of another type is asked for under the same ID.
class StateObjectCache
{
public:
    using ObjectMap = managed::Dictionary<int32_t, managed::Ref<managed::Object>>;
    // The one map, made on first use.
    static ObjectMap& Objects();
    // Drops the map and every state object in it.
    static void Release();

private:
    static managed::Ref<ObjectMap> s_Objects;
};

class GUIUtility : public managed::Object
{
    VELMO_MEMBERS(GUIUtility)
    VELMO_OVERLOADS(GetControlID, int32_t(int32_t), int32_t(int32_t, int32_t), int32_t(managed::Ref<GUIContent>, int32_t),
        int32_t(int32_t, Rect), int32_t(int32_t, int32_t, Rect), int32_t(managed::Ref<GUIContent>, int32_t, Rect))
    VELMO_METHODS(GetPermanentControlID)
    VELMO_OVERLOADS(GetStateObject, managed::Ref<managed::Object>(managed::Ref<managed::Type>, int32_t))
    VELMO_METHODS(FindStateObject, QueryStateObject)
    VELMO_PROPERTIES(hotControl, keyboardControl)
    VELMO_METHODS(BeginGUI, EndGUI, EndGUIFromException, ExitGUI, CheckOnGUI)
    VELMO_METHODS(GUIToScreenPoint, GUIToScreenRect, ScreenToGUIPoint, ScreenToGUIRect)
    VELMO_METHODS(RotateAroundPivot, ScaleAroundPivot, RotateAroundPoint)
    VELMO_METHODS(GetDefaultSkin, GetBuiltinSkin)
    VELMO_PROPERTIES(systemCopyBuffer, mouseUsed, textFieldInput)
    VELMO_GETTERS(hasModalWindow)
    VELMO_METHODS(Internal_GetGUIDepth, SetDidGUIWindowsEatLastEvent, UpdateUndoName)

public:
    // Control IDs for the current GUI object (focus: 0 nameable, 1 keyboard-focusable, 2 passive). The content
    // forms hint with the content's ContentHash; the rectangle forms hand the rectangle to the allocation.
    static int32_t GetControlID(int32_t focus);
    static int32_t GetControlID(int32_t hint, int32_t focus);
    static int32_t GetControlID(managed::Ref<GUIContent> contents, int32_t focus);
    static int32_t GetControlID(int32_t focus, Rect position);
    static int32_t GetControlID(int32_t hint, int32_t focus, Rect position);
    static int32_t GetControlID(managed::Ref<GUIContent> contents, int32_t focus, Rect position);
    // The process's permanent-ID counter, post-incremented.
    static int32_t GetPermanentControlID();

    // The control holding the mouse / the keyboard; 0 is none.
    static int32_t get_hotControl();
    static void set_hotControl(int32_t value);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t value);

    // The object stored for the control ID when its exact class is type's, else a new one of type (parameterless
    // constructor) stored in its place.
    static managed::Ref<managed::Object> GetStateObject(managed::Ref<managed::Type> type, int32_t controlID);
    template <class T>
    static managed::Ref<T> GetStateObject(int32_t controlID)
    {
        return managed::Ref<T>(static_cast<T*>(GetStateObject(managed::TypeOf<T>(), controlID).Get()));
    }
    // The object stored for the control ID when it is a type (derived classes too), else null; an ID never
    // stored raises KeyNotFoundException.
    static managed::Ref<managed::Object> FindStateObject(managed::Ref<managed::Type> type, int32_t controlID);
    static managed::Ref<managed::Object> QueryStateObject(managed::Ref<managed::Type> type, int32_t controlID);

    // The pass brackets, called by the engine around a client's GUI method (EndGUIFromException instead of
    // EndGUI when the method threw).
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    // True when exception (or its inner exception) is an ExitGUIException: the pass ended normally, nothing to
    // report. False for null and any other exception.
    static bool EndGUIFromException(managed::Ref<managed::Exception> exception);
    // Unwinds the GUI code of the pass (throws ExitGUIException).
    [[noreturn]] static void ExitGUI();
    // Raises ArgumentException outside a GUI pass (GUI depth 0 or less).
    static void CheckOnGUI();

    // Between GUI coordinates (of the current clip) and screen coordinates; rectangles keep their size.
    static Vector2 GUIToScreenPoint(Vector2 guiPoint);
    static Rect GUIToScreenRect(Rect guiRect);
    static Vector2 ScreenToGUIPoint(Vector2 screenPoint);
    static Rect ScreenToGUIRect(Rect screenRect);

    // Rotates the GUI matrix by angle degrees about pivotPoint; the pivot is unclipped with the identity matrix,
    // so a scaled GUI rotates about the unscaled screen point.
    static void RotateAroundPivot(float angle, Vector2 pivotPoint);
    // Scales the GUI matrix about pivotPoint, unclipped with the current matrix.
    static void ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint);
    // The 2D kit's name for RotateAroundPivot.
    static void RotateAroundPoint(float angle, Vector2 pivotPoint);

    // The built-in skin 0 (the skin mode is not used).
    static managed::Ref<GUISkin> GetDefaultSkin();
    // Built-in skin 0 to 2 (1 and 2 are empty: null); another number raises ArgumentException.
    static managed::Ref<GUISkin> GetBuiltinSkin(int32_t skin);

    // The engine's copy buffer: one text for the whole process (no platform clipboard); null is stored as "".
    static managed::Ref<managed::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(managed::Ref<managed::String> value);
    static bool get_mouseUsed();
    static void set_mouseUsed(bool value);
    static bool get_textFieldInput();
    static void set_textFieldInput(bool value);
    static bool get_hasModalWindow();
    static int32_t Internal_GetGUIDepth();
    static void SetDidGUIWindowsEatLastEvent(bool value);
    // Does nothing in this engine (no undo).
    static void UpdateUndoName();

    // Set by BeginGUI: the skin mode and the instance ID of the object whose GUI pass runs.
    static int32_t s_SkinMode;
    static int32_t s_OriginalID;
};

} // namespace VelmoEngine
