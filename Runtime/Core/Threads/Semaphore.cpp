/*
 * Each operation makes one kernel call and passes a failure code to a shared reporter, then
 * carries on, so callers get no sign of the failure.
 */
#include "Runtime/Core/Threads/Semaphore.h"
#include <cstdio>
#include "Runtime/Core/Log/Log.h"

// The line comes from the caller, because __LINE__ in here would name the same place for every
// failure.
static void ReportSemaphoreFailure(const char* verb, apple::KernReturn error, int line)
{
    char message[128];
    snprintf(message, sizeof(message), "Failed to %s a semaphore (errno:%d)\n", verb, error);
    ReportMessage(message, 0, __FILE__, line, kLogModeError, nullptr, 0);
}

Semaphore::Semaphore()
{
    // The count starts at zero, so a wait blocks until somebody signals.
    apple::KernReturn error = apple::SemaphoreCreate(&m_Semaphore, apple::kSyncPolicyFifo, 0);
    if (error != apple::kKernSuccess)
        ReportSemaphoreFailure("open", error, __LINE__);
}

Semaphore::~Semaphore()
{
    apple::KernReturn error = apple::SemaphoreDestroy(m_Semaphore);
    if (error != apple::kKernSuccess)
        ReportSemaphoreFailure("close", error, __LINE__);
}

void Semaphore::Signal()
{
    apple::KernReturn error = apple::SemaphoreSignal(m_Semaphore);
    if (error != apple::kKernSuccess)
        ReportSemaphoreFailure("post to", error, __LINE__);
}

void Semaphore::WaitForSignal()
{
    apple::KernReturn error = apple::SemaphoreWait(m_Semaphore);
    if (error != apple::kKernSuccess)
        ReportSemaphoreFailure("wait on", error, __LINE__);
}
