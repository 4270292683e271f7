#pragma once

// The managed GUI event: a wrapper of the engine's input-event record.

#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/MathTypes.h"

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

// An input or GUI event; wraps the engine's event record, which it owns whichever constructor made it. Its
// members are engine calls (EventCalls.h), bound by the GUI module; a member reaching no record raises
// NullReferenceException "GetRef".
class Event : public managed::Object
{
    VELMO_MEMBERS(Event)
    VELMO_STATIC_FIELDS(0, s_Current, s_MasterEvent)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void())
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<Event>))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(intptr_t))
    VELMO_METHODS(Internal_MakeMasterEventCurrent)
    VELMO_PROPERTIES(current)
    VELMO_GETTERS(rawType)
    VELMO_PROPERTIES(type)
    VELMO_METHODS(GetTypeForControl)
    VELMO_PROPERTIES(mousePosition, delta, mouseRay, button, modifiers, pressure, clickCount, character,
                     commandName, keyCode, shift, control, alt, command, capsLock, numeric)
    VELMO_GETTERS(functionKey, isKey, isMouse)
    VELMO_METHODS(Use, PopEvent, KeyboardEvent, GetHashCode, Equals, ToString)

public:
    Event() { RegisterForFinalization(); }

    void* m_Ptr = nullptr;  // the native event record; the first member

    // The managed constructors: a new empty record (type ignore); a copy of other's record (null raises
    // ArgumentException); or the given record, which the event takes over and frees.
    void Ctor();
    void Ctor(managed::Ref<Event> other);
    void Ctor(intptr_t nativeEvent);
    // C++ shorthand for New then Ctor().
    static managed::Ref<Event> Create();

    // Called by the engine each time it installs its own event: makes the long-lived master event current.
    static void Internal_MakeMasterEventCurrent();

    // The event GUI code handles now; null until the engine makes its master event current.
    static managed::Ref<Event> get_current() { return s_Current; }
    // Null makes the master event current; either way the GUI state then points at the event's record.
    static void set_current(managed::Ref<Event> value);
    // For tests of code above the GUI module: stores the event as it is, touching no engine state.
    static void SetCurrent(managed::Ref<Event> value) { s_Current = std::move(value); }

    EventType get_rawType();
    // The type as the GUI state filters it (disabled GUI, pointer outside the clip); the setter stores the raw
    // value.
    EventType get_type();
    void set_type(EventType value);
    // The type as the control with that ID sees it (hot and keyboard control rules).
    EventType GetTypeForControl(int32_t controlID);

    Vector2 get_mousePosition();
    void set_mousePosition(Vector2 value);
    Vector2 get_delta();
    void set_delta(Vector2 value);
    // Always a ray from (0, 1, 0) along (0, 1, 0); setting it does nothing.
    Ray get_mouseRay();
    void set_mouseRay(Ray value);
    int32_t get_button();
    void set_button(int32_t value);
    EventModifiers get_modifiers();
    void set_modifiers(EventModifiers value);
    float get_pressure();
    void set_pressure(float value);
    int32_t get_clickCount();
    void set_clickCount(int32_t value);
    char16_t get_character();
    void set_character(char16_t value);
    // "" when the record has none; setting null clears it.
    managed::Ref<managed::String> get_commandName();
    void set_commandName(managed::Ref<managed::String> value);
    // The engine's key number (an int: the API has no key enumeration); kept to 16 bits.
    int32_t get_keyCode();
    void set_keyCode(int32_t value);

    // Modifier bits.
    bool get_shift();
    void set_shift(bool value);
    bool get_control();
    void set_control(bool value);
    bool get_alt();
    void set_alt(bool value);
    bool get_command();
    void set_command(bool value);
    bool get_capsLock();
    void set_capsLock(bool value);
    bool get_numeric();
    void set_numeric(bool value);
    bool get_functionKey();

    // Key down or up / mouse down, up, move or drag, by the filtered type.
    bool get_isKey();
    bool get_isMouse();

    // Marks the event as consumed (its type becomes used).
    void Use();
    // Moves the oldest queued input event into outEvent's record; false when the queue is empty.
    static bool PopEvent(managed::Ref<Event> outEvent);
    // A key-down event from a key description: modifier prefix ('&' alt, '^' control, '%' command, '#' shift)
    // and a key name or single character.
    static managed::Ref<Event> KeyboardEvent(managed::Ref<managed::String> key);

    int32_t GetHashCode();
    // Same type and modifiers, and the same key code (key events) or mouse position (mouse events).
    bool Equals(managed::Ref<managed::Object> other);
    managed::Ref<managed::String> ToString();

    static managed::Ref<Event> s_Current;
    static managed::Ref<Event> s_MasterEvent;

protected:
    void Finalize() override;
};

} // namespace VelmoEngine
