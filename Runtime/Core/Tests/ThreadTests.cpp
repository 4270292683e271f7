/*
 * Runs the threading layer on real threads and checks the outcome through atomic flags, thread
 * state and captured log text. Sleep durations and scheduling priorities are plain computations,
 * so tables of inputs cover them. In the other tests the thread functions get their shared state
 * through a void pointer, and that state has to outlive the thread using it. Flags such as go hold
 * a new thread back until its creator is ready, which makes the order of events certain without
 * timed waits. The semaphore tests inject kernel failures and expect a log entry instead of a
 * crash or a hang.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <sched.h>
#include <string>
#include <thread>
#include "Platform/Apple/MachSemaphore.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/LightweightLock.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

// Yields instead of sleeping, so the change is noticed quickly. There is no timeout: a flag that
// is never set hangs the test.
static void SpinUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

TEST(ThreadTests, SleepDurationSplitsSecondsAndMicroseconds)
{
    struct Case
    {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    };
    // 0.0000015 s would be 1500 ns, but 1000 is expected, because the fraction is cut to whole
    // microseconds. Negative and NaN input both give a zero duration.
    const Case cases[] = {
        {1.25, 1, 250000000L}, {2.0, 2, 0},          {0.5, 0, 500000000L}, {0.0000015, 0, 1000L},
        {0.0, 0, 0},           {-1.0, 0, 0},         {NAN, 0, 0},
        {2.9999999, 3, 0}, // single precision rounds up to 3; the negative rest becomes 0
    };
    for (const Case& c : cases)
    {
        timespec duration = SleepDuration(c.seconds);
        EXPECT_EQ(duration.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(duration.tv_nsec, c.nanoseconds) << c.seconds;
    }
    // 1e30 seconds is far beyond any time_t, so only a positive, whole number of seconds is
    // required and no particular limit.
    timespec huge = SleepDuration(1e30);
    EXPECT_GT(huge.tv_sec, 0);
    EXPECT_EQ(huge.tv_nsec, 0);
    Thread::Sleep(0.001);
}

TEST(ThreadTests, SchedulingPriorityFollowsThePolicyBounds)
{
    struct Case
    {
        SInt32 priority;
        int defaultPriority, minimum, maximum, expected;
    };
    // Below normal is the minimum plus half the distance to the default, in integer arithmetic.
    // With -5 and -20 that is -20 + 15 / 2 = -20 + 7 = -13. A policy whose bounds are both 0 gives
    // 0 for high as well.
    const Case cases[] = {
        {kThreadPriorityHigh, 10, 1, 99, 99},
        {kThreadPriorityNormal, 10, 1, 99, 10},
        {kThreadPriorityBelowNormal, 10, 1, 99, 5}, // 1 + 9 / 2
        {kThreadPriorityLow, 10, 1, 99, 1},
        {3, 10, 1, 99, 1}, // unknown values read as low
        {kThreadPriorityBelowNormal, -5, -20, 19, -13},
        {kThreadPriorityBelowNormal, 0, 0, 0, 0},
        {kThreadPriorityHigh, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThreadSchedulingPriority(c.priority, c.defaultPriority, c.minimum, c.maximum), c.expected)
            << c.priority << " " << c.defaultPriority;
}

// The two plain ints need no lock: the thread writes them before it sets measured, and the test
// reads them only after waiting for the thread.
struct PriorityProbe
{
    std::atomic<bool> go{false};
    std::atomic<bool> measured{false};
    int policy = 0;
    int priority = -1;
};

static SInt32 ReadOwnPriority(void* data)
{
    PriorityProbe* probe = static_cast<PriorityProbe*>(data);
    // Measuring waits until StartThread has returned in the creator, so whatever the start does to
    // the priority is already done.
    SpinUntil(probe->go);
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &probe->policy, &parameters);
    probe->priority = parameters.sched_priority;
    probe->measured = true;
    return 0;
}

TEST(ThreadTests, BelowNormalThreadGetsTheMidpointBetweenMinimumAndCreationPriority)
{
    LogCapture capture;
    PriorityProbe probe;
    Thread thread;
    thread.SetPriority(kThreadPriorityBelowNormal);
    thread.StartThread(&ReadOwnPriority, &probe);
    probe.go = true;
    // Passing false only waits, without asking the thread to quit; the function ends by itself
    // once go is set.
    thread.WaitForExit(false);
    ASSERT_TRUE(probe.measured.load());
    // The creation priority of an ordinary thread is the process's: read it here.
    int policy = 0;
    sched_param own{};
    pthread_getschedparam(pthread_self(), &policy, &own);
    // The bounds come from the policy the thread reported for itself, so the expectation holds
    // whichever policy the platform gave it.
    EXPECT_EQ(probe.priority, ThreadSchedulingPriority(kThreadPriorityBelowNormal, own.sched_priority,
                                                       sched_get_priority_min(probe.policy), sched_get_priority_max(probe.policy)));
    EXPECT_EQ(capture.Console(), "");
}

static SInt32 PollQuit(void* data)
{
    // The thread function gets its own Thread object, since that is where the quit request is
    // kept.
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitRequested())
        Thread::Sleep(0.001);
    return 7;
}

TEST(ThreadTests, WaitForExitWithQuitStopsAPollingThread)
{
    Thread thread;
    thread.StartThread(&PollQuit, &thread);
    // Cannot race with the thread's end: PollQuit does not return before quit is requested.
    EXPECT_TRUE(thread.IsRunning());
    thread.SetPriority(kThreadPriorityHigh); // applied while running; must not report under any policy bounds
    // Passing true requests quit before waiting. With false this would never return, as nothing
    // else ends the polling loop.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitRequested());
    // It can be started again, and quit is cleared by the start.
    thread.StartThread(&PollQuit, &thread, 256 * 1024);
    EXPECT_FALSE(thread.IsQuitRequested());
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
}

static SInt32 ReturnAtOnce(void*) { return 0; }

TEST(ThreadTests, ThreadClearsRunningWhenItsFunctionReturns)
{
    Thread thread;
    thread.StartThread(&ReturnAtOnce, nullptr, 1); // a tiny stack size is raised to the platform minimum
    // Polls before any wait, which proves that the thread itself clears the running state when its
    // function returns and that WaitForExit is not what clears it.
    while (thread.IsRunning())
        Thread::Sleep(0.0005);
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

// Holds the Thread next to the flags so that the thread function can reach the very object it runs
// on. go keeps it from joining before StartThread has finished with that object.
struct SelfJoin
{
    Thread thread;
    std::atomic<bool> go{false};
    std::atomic<bool> joined{false};
};

static SInt32 JoinSelf(void* data)
{
    SelfJoin* state = static_cast<SelfJoin*>(data);
    SpinUntil(state->go);
    // The join fails with EDEADLK instead of blocking, so the call returns and joined can be set.
    state->thread.WaitForExit(false);
    state->joined = true;
    return 0;
}

TEST(ThreadTests, JoiningItselfIsReported)
{
    // Lives to the end of the process: the detached thread still writes to it after its function returns.
    static SelfJoin state;
    // The state is static, so a repeated run in the same process would otherwise start with both
    // flags still true.
    state.go = false;
    state.joined = false;
    LogCapture capture;
    state.thread.SetName("SelfJoiner");
    state.thread.StartThread(&JoinSelf, &state);
    state.go = true;
    SpinUntil(state.joined);
    EXPECT_TRUE(capture.Contains("***Thread 'SelfJoiner' tried to join itself!***"));
    // The number is built from the constant because EDEADLK differs between platforms, for example
    // 11 on macOS and 35 on Linux.
    EXPECT_TRUE(capture.Contains("Error joining threads: " + std::to_string(EDEADLK)));
}

TEST(ThreadTests, MutexIsLockedOnlyWhenAnotherThreadHoldsIt)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Lock();
    EXPECT_FALSE(mutex.IsLocked()); // held by the caller itself
    EXPECT_TRUE(mutex.TryLock());   // recursive
    // Undoes only the TryLock. The first Lock still counts, so the other thread must find the
    // mutex taken.
    mutex.Unlock();

    bool lockedElsewhere = false, triedElsewhere = true;
    std::thread other([&] {
        lockedElsewhere = mutex.IsLocked();
        triedElsewhere = mutex.TryLock();
    });
    other.join();
    EXPECT_TRUE(lockedElsewhere);
    EXPECT_FALSE(triedElsewhere);
    mutex.Unlock();

    // Succeeds only if both lock levels were given back. The thread releases what it took, because
    // a mutex must be unlocked by its owner.
    std::thread after([&] { triedElsewhere = mutex.TryLock(); if (triedElsewhere) mutex.Unlock(); });
    after.join();
    EXPECT_TRUE(triedElsewhere);
}

TEST(ThreadTests, ContendedLightweightLockWaitsForTheUnlock)
{
    LightweightLock lock;
    std::atomic<bool> entered{false};
    lock.Lock();
    std::thread second([&] {
        lock.Lock();
        entered = true;
        lock.Unlock();
    });
    while (lock.GetLockCount() < 2) // the second thread has announced itself and waits on the semaphore
        std::this_thread::yield();
    // The count of 2 is the holder plus the waiter, so the second thread has passed its
    // announcement but cannot be inside the lock yet.
    EXPECT_FALSE(entered.load());
    lock.Unlock();
    second.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(lock.GetLockCount(), 0);
}

TEST(ThreadTests, LightweightLockKeepsCountersExact)
{
    LightweightLock lock;
    // A plain long on purpose: if two threads were ever inside the lock together, increments could
    // be lost and the sum would fall short of 4 * 20000 = 80000.
    long counter = 0;
    std::thread threads[4];
    for (std::thread& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 20000; ++i)
            {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(ThreadTests, SemaphoreSignalBeforeWaitDoesNotBlock)
{
    LogCapture capture;
    {
        Semaphore semaphore;
        // The signal has to be remembered, since nobody waits yet. The second round signals from
        // another thread, which may come before or after the wait.
        semaphore.Signal();
        semaphore.WaitForSignal();
        std::thread signaller([&] { semaphore.Signal(); });
        semaphore.WaitForSignal();
        signaller.join();
    }
    EXPECT_EQ(capture.Console(), "");
}

TEST(ThreadTests, SemaphoreFailuresAreReportedAndNotFatal)
{
    LogCapture capture;
    {
        // The failed creation leaves an object without a usable semaphore. Each later operation on
        // it, including the close in its destructor, must log one error and return, which makes
        // four entries in all.
        apple::InjectSemaphoreFailure(apple::SemaphoreCall::Create, apple::kKernResourceShortage);
        Semaphore unusable;
        EXPECT_TRUE(capture.Contains("Failed to open a semaphore (errno:6)\n"));
        unusable.Signal();
        EXPECT_TRUE(capture.Contains("Failed to post to a semaphore (errno:4)\n"));
        unusable.WaitForSignal(); // returns at once
        EXPECT_TRUE(capture.Contains("Failed to wait on a semaphore (errno:4)\n"));
    }
    EXPECT_TRUE(capture.Contains("Failed to close a semaphore (errno:4)\n"));
    ASSERT_EQ(capture.Entries().size(), 4u);
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);

    capture.Clear();
    Semaphore working;
    // The injected code must reach the message unchanged, here on a semaphore whose creation was
    // not made to fail.
    apple::InjectSemaphoreFailure(apple::SemaphoreCall::Wait, 14);
    working.WaitForSignal();
    EXPECT_TRUE(capture.Contains("Failed to wait on a semaphore (errno:14)\n"));
}
