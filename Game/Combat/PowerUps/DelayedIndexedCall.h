#pragma once
// One part of a power-up brought in late: waits its delay in game time, then calls back with the part's index.
// Run as a coroutine of the power-up, so it ends with the power-up's object.

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>
#include <utility>

namespace Game {

class DelayedIndexedCall final : public managed::Object, public managed::IEnumerator, public managed::IDisposable
{
    VELMO_MEMBERS(DelayedIndexedCall)
    VELMO_INTERFACES(managed::IEnumerator, managed::IDisposable)
    VELMO_FIELDS(0, delay, callback, index, current, state)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
    VELMO_METHODS(Reset, Dispose)
    VELMO_GETTERS(State)

public:
    using Callback = managed::Func<void(int32_t)>;

    static constexpr int32_t kFinished = -1;
    static constexpr int32_t kNotStarted = 0;
    static constexpr int32_t kWaiting = 1;

    DelayedIndexedCall() = default;
    DelayedIndexedCall(float seconds, managed::Ref<Callback> call, int32_t partIndex)
        : delay(seconds), callback(std::move(call)), index(partIndex)
    {
    }

    // First step: the wait (scaled game time); second: the call.
    bool MoveNext() override;
    managed::Ref<managed::Object> Current() const override { return current; }
    // Raises NotSupportedException.
    void Reset() override;
    void Dispose() override { state = kFinished; }
    int32_t get_State() const { return state; }

    float delay = 0.0f;
    managed::Ref<Callback> callback;
    int32_t index = 0;
    managed::Ref<managed::Object> current;
    int32_t state = kNotStarted;
};

} // namespace Game
