#pragma once
// Stand-in for the kernel's counting semaphores: calls answer with kernel-style
// return codes instead of failing hard. Waiters are woken first-in first-out.
#include <cstdint>

namespace apple
{
typedef int KernReturn;
constexpr KernReturn kKernSuccess = 0;
constexpr KernReturn kKernInvalidArgument = 4;
constexpr KernReturn kKernResourceShortage = 6;
constexpr KernReturn kKernTerminated = 37; // the semaphore was destroyed while waiting

// Only first-in first-out wake-up is offered; other policies are refused.
enum SyncPolicy : int
{
    kSyncPolicyFifo = 0,
};

// Opaque; made by SemaphoreCreate, owned by whoever created it until SemaphoreDestroy.
struct MachSemaphore;

// Writes a new semaphore to *semaphore (null on failure). initialValue must not be negative.
KernReturn SemaphoreCreate(MachSemaphore** semaphore, int policy, int initialValue);
// Wakes the longest-waiting waiter, or raises the count when nobody waits.
KernReturn SemaphoreSignal(MachSemaphore* semaphore);
// Takes one count, blocking until a signal arrives. kKernTerminated when the
// semaphore is destroyed meanwhile.
KernReturn SemaphoreWait(MachSemaphore* semaphore);
// Releases the semaphore; waiters still inside return kKernTerminated first.
// The handle is invalid afterwards.
KernReturn SemaphoreDestroy(MachSemaphore* semaphore);

// Number of threads queued in SemaphoreWait (diagnostics and tests).
int SemaphoreQueuedWaiters(MachSemaphore* semaphore);

// Failure injection for tests: the calling thread's next call of the given kind
// returns code without doing anything (SemaphoreCreate writes null). Code 0 clears it.
enum class SemaphoreCall : int
{
    Create,
    Signal,
    Wait,
    Destroy,
};
void InjectSemaphoreFailure(SemaphoreCall call, KernReturn code);
} // namespace apple
