#pragma once

// Immediate-mode GUI classes the engine looks up (and calls) by name. Their members come with the GUI work; the
// entry points the engine calls exist now and do nothing. The GUI matrix, the texture-region drawing, the clip
// conversion and the layout button are the engine's (GUICalls.h); RotateAroundPoint is composed from them.
// RectOffset and GUIStyle own a native record: their parameterless constructors make it (the engine's Init) and
// their finalizers free it (Cleanup).

#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

// The kinds of GUI event, in the native record's numbering.
enum class EventType : int32_t
{
    mouseDown = 0,
    mouseUp = 1,
    mouseMove = 2,
    mouseDrag = 3,
    keyDown = 4,
    keyUp = 5,
    scrollWheel = 6,
    repaint = 7,
    layout = 8,
    dragUpdated = 9,
    dragPerformed = 10,
    ignore = 11,
    used = 12,
    validateCommand = 13,
    executeCommand = 14,
    dragExited = 15,
};

// The modifier bits of an event.
enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

// An input or GUI event; wraps the engine's event record. Its members are engine calls (EventCalls.h), bound by
// the GUI module.
class Event : public managed::Object
{
    VELMO_MEMBERS(Event)
    VELMO_STATIC_FIELDS(0, s_Current)
    VELMO_METHODS(Internal_MakeMasterEventCurrent)
    VELMO_GETTERS(current)
    VELMO_PROPERTIES(type, keyCode, modifiers)
    VELMO_GETTERS(isMouse)
    VELMO_METHODS(Use)

public:
    void* m_Ptr = nullptr;  // the native event record; the first member

    static void Internal_MakeMasterEventCurrent() {}

    // The event GUI code handles now; null outside the GUI's callbacks.
    static managed::Ref<Event> get_current() { return s_Current; }
    // For the GUI's dispatch (and tests): stores the event as it is. The GUI's own setter also points its state
    // at the record, which needs the GUI module.
    static void SetCurrent(managed::Ref<Event> value) { s_Current = std::move(value); }

    // The type as the GUI state filters it; the setter stores the raw value.
    EventType get_type();
    void set_type(EventType value);
    // The engine's key number (an int: the API has no key enumeration yet).
    int32_t get_keyCode();
    void set_keyCode(int32_t value);
    EventModifiers get_modifiers();
    void set_modifiers(EventModifiers value);
    // Mouse down, up, move or drag, by the filtered type.
    bool get_isMouse();
    // Marks the event as consumed (its type becomes used).
    void Use();

    static managed::Ref<Event> s_Current;
};

class RectOffset : public managed::Object
{
    VELMO_MEMBERS(RectOffset)
    VELMO_FIELDS(0, m_SourceStyle)
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_PROPERTIES(left, right, top, bottom)
    VELMO_GETTERS(horizontal, vertical)

public:
    RectOffset() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native record; the first member
    managed::Ref<managed::Object> m_SourceStyle;

    // The managed parameterless constructor: a new zero offset.
    void Ctor();
    // `new RectOffset()` for managed code: the object with its constructor run (a bare New has no record).
    static managed::Ref<RectOffset> Create();

    // The native record's sides, read and written as they are (no range check); horizontal is left + right,
    // vertical top + bottom.
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();

protected:
    void Finalize() override;
};

class GUIStyle : public managed::Object
{
    VELMO_MEMBERS(GUIStyle)
    VELMO_STATIC_FIELD_AS(0, s_None, "s_None")
    VELMO_METHOD_AS(Ctor, ".ctor")
    VELMO_GETTERS(none)

public:
    GUIStyle() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native style; the first member

    // The managed parameterless constructor: a new default native style.
    void Ctor();
    // The empty style, made (with its native style) on first use.
    static managed::Ref<GUIStyle> get_none();

    static managed::Ref<GUIStyle> s_None;

protected:
    void Finalize() override;
};

// What a control shows: a text, an image and a tooltip.
class GUIContent : public managed::Object
{
    VELMO_MEMBERS(GUIContent)
    VELMO_FIELDS(0, m_Text, m_Image, m_Tooltip)
    VELMO_STATIC_FIELDS(managed::kFieldPublic, none)

public:
    managed::Ref<managed::String> m_Text;
    managed::Ref<Texture> m_Image;
    managed::Ref<managed::String> m_Tooltip;

    // The empty content (empty text, no image or tooltip), made when the image is declared.
    static managed::Ref<GUIContent> none;
};

class GUIUtility : public managed::Object
{
    VELMO_MEMBERS(GUIUtility)
    VELMO_METHODS(BeginGUI, EndGUI, RotateAroundPoint)
    VELMO_PROPERTIES(systemCopyBuffer)

public:
    // Multiplies the GUI matrix by a rotation of angle degrees about point (a GUI point, taken through the
    // current clipping).
    static void RotateAroundPoint(float angle, Vector2 pivotPoint);

    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
    {
        (void)skinMode, (void)instanceID, (void)useGUILayout;
    }
    static void EndGUI(int32_t layoutType) { (void)layoutType; }

    // The engine's copy buffer: one text for the whole process (no platform clipboard); null is stored as "".
    static managed::Ref<managed::String> get_systemCopyBuffer();
    static void set_systemCopyBuffer(managed::Ref<managed::String> value);
};

class GUI : public managed::Object
{
    VELMO_MEMBERS(GUI)
    VELMO_METHODS(CallWindowDelegate)
    VELMO_PROPERTIES(matrix)
    VELMO_METHODS(DrawTextureRegion, Box)

public:
    // The GUI's current transform.
    static Matrix4x4 get_matrix();
    static void set_matrix(Matrix4x4 value);
    // Draws the texCoords part of texture into position (repaint events only), alpha-blended, tinted by the GUI
    // colour and through the GUI matrix.
    static void DrawTextureRegion(Rect position, managed::Ref<Texture> texture, Rect texCoords);
    // A box over position with the content and style (the empty content and style draw nothing).
    static void Box(Rect position, managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style);

    static void CallWindowDelegate(managed::Ref<managed::Object> func, int32_t id, managed::Ref<managed::Object> skin,
                                   int32_t forceRect, float width, float height, managed::Ref<managed::Object> style)
    {
        (void)func, (void)id, (void)skin, (void)forceRect, (void)width, (void)height, (void)style;
    }
};

// Clipping of the GUI: a point of the current clip rectangle to screen space.
class GUIClip : public managed::Object
{
    VELMO_MEMBERS(GUIClip)
    VELMO_METHODS(Unclip)

public:
    static Vector2 Unclip(Vector2 pos);
};

// A size or stretch option of a layout element.
class GUILayoutOption : public managed::Object
{
    VELMO_MEMBERS(GUILayoutOption)
    VELMO_FIELDS(0, type, value)

public:
    int32_t type = 0;
    managed::Ref<managed::Object> value;
};

class GUILayout : public managed::Object
{
    VELMO_MEMBERS(GUILayout)
    VELMO_METHODS(Button)

public:
    using OptionArray = managed::Array<managed::Ref<GUILayoutOption>>;
    // A button in the automatic layout; true in the event in which it is clicked.
    static bool Button(managed::Ref<managed::String> text, managed::Ref<OptionArray> options);
};

// Sends the pointer messages (OnMouseDown...) to scene objects; called by the engine every frame.
class SendMouseEvents : public managed::Object
{
    VELMO_MEMBERS(SendMouseEvents)
    VELMO_METHODS(DoSendMouseEvents)

public:
    static void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras) { (void)mouseUsed, (void)skipRTCameras; }
};

} // namespace VelmoEngine
