#pragma once
// InputEvent: the native record behind the immediate-mode GUI's managed
// Event: one mouse, touch, keyboard or command event. The shell fills it, the
// GUI dispatch hands it on, script accessors read and write its fields
// directly. Field order and types are fixed; it is 44 bytes with a 32-bit
// command-name pointer (48 on 64-bit). The record owns its command name.
#include <cstddef>
#include <deque>
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

struct InputEvent
{
    enum
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kNewEventType = 11,  // nothing to handle
        kUsedEventType = 12  // set by Use
    };

    SInt32 type;
    Vector2f mousePosition;
    Vector2f delta;
    SInt32 button;
    SInt32 modifiers;
    float pressure;
    SInt32 clickCount;
    UInt16 character;
    UInt16 keycode;
    // Owned zero-terminated copy (global array allocation), or null.
    char* commandString;

    // Type 11, every other field 0, no command name.
    InputEvent();
    // Copies every field; the command name is duplicated.
    InputEvent(const InputEvent& other);
    // Copies every field; the old command name is freed, the source's duplicated.
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Frees the old command name and stores a copy of name (null clears it).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandString; }
    // Marks the event used.
    void Use() { type = kUsedEventType; }
};

// The frame's input events, in the order the shell posted them; the GUI
// dispatch reads them and the player loop empties the queue at the end of
// each frame. Main thread. Posting never moves the queued events, so the GUI
// may post while it handles one.
class InputEventQueue
{
public:
    // Appends a copy of the event.
    void PostEvent(const InputEvent& event) { m_Events.push_back(event); }
    // As PostEvent, but the empty event (type 11) is never queued.
    void Push(const InputEvent& event);
    // Moves the oldest event into out and answers true; false (out left as it
    // was) when the queue is empty. Later events keep their places in memory.
    bool Pop(InputEvent& out);
    void Clear() { m_Events.clear(); }

    size_t GetEventCount() const { return m_Events.size(); }
    InputEvent& GetEvent(size_t index) { return m_Events[index]; }

private:
    std::deque<InputEvent> m_Events;
};

InputEventQueue& GetInputEventQueue();
