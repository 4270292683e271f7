/*
 * Copies input events together with their command text and queues them in arrival order. Each
 * record owns its text, so copying, assigning and queuing duplicate it and the destructor frees
 * it. Pop copies the oldest record out before removing it, which leaves the caller's event
 * independent of the queue.
 */
#include "Runtime/Scene/InputEvent.h"
#include <cstddef>
#include <cstring>

static_assert(offsetof(InputEvent, commandString) == 40, "fields before the command name take 40 bytes");

namespace
{
char* DuplicateCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The length leaves out the terminating zero, so one byte more is allocated and copied: "Copy"
    // takes 5.
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent()
    : type(kNewEventType), button(0), modifiers(0), pressure(0.0f), clickCount(0), character(0), keycode(0),
      commandString(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount),
      character(other.character), keycode(other.keycode), commandString(DuplicateCommandName(other.commandString))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    SetCommandName(other.commandString);
    return *this;
}

InputEvent::~InputEvent() { delete[] commandString; }

void InputEvent::SetCommandName(const char* name)
{
    // Copy first: name may point into the text being replaced.
    char* copy = DuplicateCommandName(name);
    delete[] commandString;
    commandString = copy;
}

void InputEventQueue::Push(const InputEvent& event)
{
    if (event.type != InputEvent::kNewEventType)
        m_Events.push_back(event);
}

bool InputEventQueue::Pop(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    // The assignment frees the command name out held and duplicates the queued one, so pop_front
    // can then destroy the queue's record along with its own text.
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

InputEventQueue& GetInputEventQueue()
{
    static InputEventQueue queue;
    return queue;
}
