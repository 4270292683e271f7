/*
 * An atomic count of holder and waiters decides whether Lock must sleep and whether Unlock must
 * signal.
 */
#include "Runtime/Core/Threads/LightweightLock.h"

void LightweightLock::Lock()
{
    if (m_Count.fetch_add(1, std::memory_order_acq_rel) + 1 == 1)
        return;
    m_Semaphore.WaitForSignal();
}

void LightweightLock::Unlock()
{
    if (m_Count.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
        return;
    m_Semaphore.Signal(); // hands the lock to one waiter
}
