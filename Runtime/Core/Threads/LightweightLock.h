#pragma once
// A lock for short critical sections with rare contention: uncontended it is
// one atomic add; only a contended lock touches the kernel semaphore.
// Not recursive.
#include <atomic>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/Semaphore.h"

class LightweightLock
{
public:
    LightweightLock() = default;
    LightweightLock(const LightweightLock&) = delete;
    LightweightLock& operator=(const LightweightLock&) = delete;

    void Lock();
    void Unlock();

    // Threads holding or waiting for the lock (diagnostics and tests).
    SInt32 GetLockCount() const { return m_Count.load(std::memory_order_relaxed); }

private:
    std::atomic<SInt32> m_Count{0};
    Semaphore m_Semaphore;
};
