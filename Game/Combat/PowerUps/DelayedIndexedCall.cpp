/*
 * Acts as a two-step coroutine: the first MoveNext hands out the wait, the second makes the call.
 */
#include "Game/Combat/PowerUps/DelayedIndexedCall.h"

#include "ScriptApi/Core/MonoBehaviour.h"

#include "Platform/Managed/Exception.h"

namespace Game {

bool DelayedIndexedCall::MoveNext()
{
    const int32_t was = state;
    // Marked finished before the callback runs, so a nested or later MoveNext cannot call it
    // twice.
    state = kFinished;
    if (was == kNotStarted)
    {
        current = VelmoEngine::WaitForSeconds::Create(delay);
        state = kWaiting;
        return true;
    }
    if (was == kWaiting && callback)
        callback->Invoke(index);
    return false;
}

void DelayedIndexedCall::Reset()
{
    managed::Throw(managed::New<managed::NotSupportedException>("Specified method is not supported."));
}

} // namespace Game
