/*
 * Exercises a counting semaphore whose calls return kernel style codes rather than throwing.
 * Signals raise a count that waits use up, and blocked waiters are served first come, first
 * served. Tests with threads poll the number of queued waiters before they signal or destroy, so
 * the outcome doesn't depend on scheduling. Failures can also be injected, one call at a time, to
 * reach error paths.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Platform/Apple/MachSemaphore.h"

using namespace apple;

// Starting a thread doesn't mean it has reached its wait yet, so this yields until the semaphore
// itself reports enough waiters. There is no time limit: if a waiter never queues, the test hangs.
static void WaitUntilQueued(MachSemaphore* semaphore, int count)
{
    while (SemaphoreQueuedWaiters(semaphore) < count)
        std::this_thread::yield();
}

TEST(MachSemaphore, CountsSignalsGivenBeforeTheWait)
{
    MachSemaphore* semaphore = nullptr;
    ASSERT_EQ(SemaphoreCreate(&semaphore, kSyncPolicyFifo, 0), kKernSuccess);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(SemaphoreSignal(semaphore), kKernSuccess);
    EXPECT_EQ(SemaphoreSignal(semaphore), kKernSuccess);
    // Both signals came before any wait, so the count is 2 and neither wait blocks. If signals
    // without a waiter were lost, this would hang.
    EXPECT_EQ(SemaphoreWait(semaphore), kKernSuccess);
    EXPECT_EQ(SemaphoreWait(semaphore), kKernSuccess);
    EXPECT_EQ(SemaphoreDestroy(semaphore), kKernSuccess);
}

TEST(MachSemaphore, InitialValueIsAvailableAtOnce)
{
    MachSemaphore* semaphore = nullptr;
    ASSERT_EQ(SemaphoreCreate(&semaphore, kSyncPolicyFifo, 1), kKernSuccess);
    EXPECT_EQ(SemaphoreWait(semaphore), kKernSuccess);
    EXPECT_EQ(SemaphoreDestroy(semaphore), kKernSuccess);
}

TEST(MachSemaphore, WakesWaitersInArrivalOrder)
{
    MachSemaphore* semaphore = nullptr;
    ASSERT_EQ(SemaphoreCreate(&semaphore, kSyncPolicyFifo, 0), kKernSuccess);
    const int kWaiters = 6;
    // Needs no lock because one signal releases one thread. That thread appends before it raises
    // woken, and the main thread waits for woken before it signals again.
    std::vector<int> order;
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i)
    {
        // The index is captured by value, as the loop variable changes while the threads run.
        threads.emplace_back([&, i] {
            EXPECT_EQ(SemaphoreWait(semaphore), kKernSuccess);
            order.push_back(i); // only the served waiter runs here
            woken.fetch_add(1);
        });
        WaitUntilQueued(semaphore, i + 1); // thread i queues before thread i + 1 starts
    }
    for (int i = 0; i < kWaiters; ++i)
    {
        ASSERT_EQ(SemaphoreSignal(semaphore), kKernSuccess);
        // Without this wait, the next signal could release a second thread while the first is
        // still appending, and the order recorded would no longer be the order of waking.
        while (woken.load() < i + 1)
            std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(SemaphoreDestroy(semaphore), kKernSuccess);
}

TEST(MachSemaphore, DestroyReleasesWaitersWithTerminated)
{
    MachSemaphore* semaphore = nullptr;
    ASSERT_EQ(SemaphoreCreate(&semaphore, kSyncPolicyFifo, 0), kKernSuccess);
    KernReturn results[2] = {-1, -1};
    std::thread a([&] { results[0] = SemaphoreWait(semaphore); });
    std::thread b([&] { results[1] = SemaphoreWait(semaphore); });
    // Both threads must be inside the wait before the destroy. One arriving later would use a
    // semaphore that is already gone.
    WaitUntilQueued(semaphore, 2);
    EXPECT_EQ(SemaphoreDestroy(semaphore), kKernSuccess);
    a.join();
    b.join();
    EXPECT_EQ(results[0], kKernTerminated);
    EXPECT_EQ(results[1], kKernTerminated);
}

TEST(MachSemaphore, RefusesBadArguments)
{
    // A non-null start value shows that a failed create writes null to the output instead of
    // leaving it untouched. The pointer is never dereferenced.
    MachSemaphore* semaphore = reinterpret_cast<MachSemaphore*>(1);
    EXPECT_EQ(SemaphoreCreate(&semaphore, kSyncPolicyFifo, -1), kKernInvalidArgument);
    EXPECT_EQ(semaphore, nullptr);
    EXPECT_EQ(SemaphoreCreate(&semaphore, 7, 0), kKernInvalidArgument);
    EXPECT_EQ(SemaphoreCreate(nullptr, kSyncPolicyFifo, 0), kKernInvalidArgument);
    EXPECT_EQ(SemaphoreSignal(nullptr), kKernInvalidArgument);
    EXPECT_EQ(SemaphoreWait(nullptr), kKernInvalidArgument);
    EXPECT_EQ(SemaphoreDestroy(nullptr), kKernInvalidArgument);
}

TEST(MachSemaphore, InjectedFailureHitsTheNextCallOnThisThreadOnly)
{
    MachSemaphore* semaphore = nullptr;
    InjectSemaphoreFailure(SemaphoreCall::Create, kKernResourceShortage);
    EXPECT_EQ(SemaphoreCreate(&semaphore, kSyncPolicyFifo, 0), kKernResourceShortage);
    EXPECT_EQ(semaphore, nullptr);
    ASSERT_EQ(SemaphoreCreate(&semaphore, kSyncPolicyFifo, 0), kKernSuccess);

    InjectSemaphoreFailure(SemaphoreCall::Signal, kKernInvalidArgument);
    // The failure was set on the main thread, so this signal succeeds and raises the count to 1.
    // The main thread's own signal then fails and adds nothing, leaving exactly one for the wait
    // below.
    std::thread other([&] { EXPECT_EQ(SemaphoreSignal(semaphore), kKernSuccess); });
    other.join();
    EXPECT_EQ(SemaphoreSignal(semaphore), kKernInvalidArgument);
    EXPECT_EQ(SemaphoreWait(semaphore), kKernSuccess); // the other thread's signal

    InjectSemaphoreFailure(SemaphoreCall::Wait, kKernTerminated);
    // The count is 0 and nobody will signal, so a real wait would block forever here.
    EXPECT_EQ(SemaphoreWait(semaphore), kKernTerminated); // returns without blocking
    InjectSemaphoreFailure(SemaphoreCall::Destroy, kKernInvalidArgument);
    // The injected failure leaves the semaphore alive, so it can and must be destroyed by a second
    // call.
    EXPECT_EQ(SemaphoreDestroy(semaphore), kKernInvalidArgument);
    EXPECT_EQ(SemaphoreDestroy(semaphore), kKernSuccess);
}
