#pragma once

// The managed GUI event: a wrapper of the engine's input-event record.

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

} // namespace VelmoEngine
