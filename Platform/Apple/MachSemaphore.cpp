/*
 * Builds a counting semaphore from a mutex and one condition variable per waiter. SemaphoreWait
 * takes a count if there is one, else queues a node and sleeps; SemaphoreSignal serves the head
 * node or raises the count. SemaphoreDestroy marks the semaphore terminated, wakes the queue and
 * waits until the last waiter has left before freeing the memory. An injected failure is returned
 * before a call changes any count or queue.
 */
#include "Platform/Apple/MachSemaphore.h"
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

namespace apple
{
// Each waiter queues a node on its own stack; a signal hands the count to the
// oldest node and wakes only that waiter, which keeps wake-up first-in first-out.
struct WaitNode
{
    std::condition_variable wake;
    WaitNode* next = nullptr;
    // Tells a real signal from a spurious wake-up; read and written under the semaphore's lock.
    bool served = false;
};

struct MachSemaphore
{
    std::mutex lock;
    std::condition_variable drained; // the destroyer waits here for the queue to empty
    int count = 0;
    WaitNode* head = nullptr;
    WaitNode* tail = nullptr;
    // Threads that queued and are still inside SemaphoreWait, including those a signal has already
    // unlinked; an empty queue alone does not mean they have left.
    int waiters = 0;
    bool terminated = false;
};

// Per thread, so a test's injected failure cannot hit a call made by another thread.
static thread_local KernReturn t_InjectedFailure[4] = {0, 0, 0, 0};

static bool TakeInjectedFailure(SemaphoreCall call, KernReturn* code)
{
    KernReturn& slot = t_InjectedFailure[static_cast<int>(call)];
    if (slot == kKernSuccess)
        return false;
    *code = slot;
    // Cleared on use: one injection fails one call.
    slot = kKernSuccess;
    return true;
}

void InjectSemaphoreFailure(SemaphoreCall call, KernReturn code)
{
    t_InjectedFailure[static_cast<int>(call)] = code;
}

KernReturn SemaphoreCreate(MachSemaphore** semaphore, int policy, int initialValue)
{
    if (semaphore == nullptr)
        return kKernInvalidArgument;
    *semaphore = nullptr;
    KernReturn injected;
    if (TakeInjectedFailure(SemaphoreCall::Create, &injected))
        return injected;
    if (policy != kSyncPolicyFifo || initialValue < 0)
        return kKernInvalidArgument;
    // Plain malloc: this layer sits below the engine's allocators.
    void* memory = std::malloc(sizeof(MachSemaphore));
    if (memory == nullptr)
        return kKernResourceShortage;
    MachSemaphore* created = new (memory) MachSemaphore();
    created->count = initialValue;
    *semaphore = created;
    return kKernSuccess;
}

KernReturn SemaphoreSignal(MachSemaphore* semaphore)
{
    KernReturn injected;
    if (TakeInjectedFailure(SemaphoreCall::Signal, &injected))
        return injected;
    if (semaphore == nullptr)
        return kKernInvalidArgument;
    std::lock_guard<std::mutex> guard(semaphore->lock);
    if (semaphore->terminated)
        return kKernTerminated;
    WaitNode* oldest = semaphore->head;
    if (oldest == nullptr)
    {
        ++semaphore->count;
        return kKernSuccess;
    }
    semaphore->head = oldest->next;
    if (semaphore->head == nullptr)
        semaphore->tail = nullptr;
    oldest->served = true;
    // Notified under the lock: the node lives on the waiter's stack, and the waiter cannot return
    // and destroy it until the lock is released.
    oldest->wake.notify_one();
    return kKernSuccess;
}

KernReturn SemaphoreWait(MachSemaphore* semaphore)
{
    KernReturn injected;
    if (TakeInjectedFailure(SemaphoreCall::Wait, &injected))
        return injected;
    if (semaphore == nullptr)
        return kKernInvalidArgument;
    std::unique_lock<std::mutex> guard(semaphore->lock);
    if (semaphore->terminated)
        return kKernTerminated;
    // A count only exists while nobody is queued, so taking it cannot overtake a waiter.
    if (semaphore->count > 0)
    {
        --semaphore->count;
        return kKernSuccess;
    }
    WaitNode node;
    if (semaphore->tail != nullptr)
        semaphore->tail->next = &node;
    else
        semaphore->head = &node;
    semaphore->tail = &node;
    ++semaphore->waiters;
    node.wake.wait(guard, [&] { return node.served || semaphore->terminated; });
    --semaphore->waiters;
    if (semaphore->terminated && semaphore->waiters == 0)
        semaphore->drained.notify_all();
    // A waiter served before the destroy still reports success, even if terminated has been set
    // since.
    return node.served ? kKernSuccess : kKernTerminated;
}

KernReturn SemaphoreDestroy(MachSemaphore* semaphore)
{
    KernReturn injected;
    if (TakeInjectedFailure(SemaphoreCall::Destroy, &injected))
        return injected;
    if (semaphore == nullptr)
        return kKernInvalidArgument;
    {
        // This scope ends before the destructor call, so the mutex is unlocked before it is
        // destroyed.
        std::unique_lock<std::mutex> guard(semaphore->lock);
        if (semaphore->terminated)
            return kKernTerminated;
        semaphore->terminated = true;
        for (WaitNode* node = semaphore->head; node != nullptr;)
        {
            // A woken thread needs the lock to go on, so the node still exists when next is read.
            node->wake.notify_one();
            node = node->next;
        }
        semaphore->head = semaphore->tail = nullptr;
        semaphore->drained.wait(guard, [&] { return semaphore->waiters == 0; });
    }
    // Mirrors the malloc and placement new in SemaphoreCreate.
    semaphore->~MachSemaphore();
    std::free(semaphore);
    return kKernSuccess;
}

int SemaphoreQueuedWaiters(MachSemaphore* semaphore)
{
    if (semaphore == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(semaphore->lock);
    return semaphore->waiters;
}
} // namespace apple
