/*
 * Keeps callbacks in fixed slots, where null marks a free one, and runs them in slot order.
 */
#include "Runtime/Core/Misc/CallbackArray.h"

constinit static GlobalCallbacks s_GlobalCallbacks;

GlobalCallbacks& GetGlobalCallbacks() { return s_GlobalCallbacks; }

void CallbackArray::Register(Function function)
{
    if (function == nullptr)
        return;
    // A freed slot is reused first: with A and B registered, removing A and adding C makes C run
    // before B.
    for (Function& slot : m_Callbacks)
    {
        if (slot == nullptr)
        {
            slot = function;
            return;
        }
    }
}

void CallbackArray::Unregister(Function function)
{
    for (Function& slot : m_Callbacks)
        if (slot == function)
            slot = nullptr;
}

void CallbackArray::Invoke()
{
    // Read each slot when it is reached: a callback may change later slots.
    for (int i = 0; i < kMaxCallbacks; ++i)
        if (Function function = m_Callbacks[i])
            function();
}
