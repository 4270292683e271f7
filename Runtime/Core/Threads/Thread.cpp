/*
 * Runs a function on a pthread and keeps what is needed to prioritise and join it. StartThread
 * stores the function and its data, and ThreadEntry picks them up on the new thread and clears
 * m_Running when the function returns. m_HasThread says that a pthread still awaits its join,
 * m_Running that the function is still at work, so a finished thread can have the first without
 * the second. WaitForExit clears both, after which the object can start again.
 */
#include "Runtime/Core/Threads/Thread.h"
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <sched.h>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

Thread::Thread() = default;

Thread::~Thread()
{
    // The thread entry writes into this object until the function returns.
    if (m_HasThread)
        WaitForExit(true);
}

void* Thread::ThreadEntry(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    GetMemoryManager().ThreadInitialize();
    SInt32 result = thread->m_Function(thread->m_UserData);
    thread->m_Running.store(false, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The Thread object may be gone from here on.
    GetMemoryManager().ThreadCleanup();
    // The result becomes the exit value of the pthread. WaitForExit passes no place for it, so it
    // is dropped there.
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

void Thread::StartThread(ThreadFunction function, void* userData, size_t stackSize, SInt32 processor)
{
    if (m_HasThread)
    {
        if (IsRunning())
        {
            ErrorString("Thread is already running");
            return;
        }
        WaitForExit(false); // finished but never joined
    }
    m_QuitRequested.store(false, std::memory_order_relaxed);
    m_UserData = userData;
    m_Function = function;
    // Set before the thread exists. Done afterwards, it could overwrite the false of a function
    // that had already returned, and the thread would seem to run for good.
    m_Running.store(true, std::memory_order_relaxed);
    m_Processor = processor;
    m_DefaultPriority = 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
    {
        // pthread_attr_setstacksize refuses sizes below the minimum, so small requests are raised
        // to it. Zero keeps the platform's default.
        const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attributes, stackSize < minimum ? minimum : stackSize);
    }
    int error = pthread_create(&m_Thread, &attributes, &Thread::ThreadEntry, this);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        char message[64];
        snprintf(message, sizeof(message), "Failed to create a thread (error:%d)", error);
        ErrorString(message);
        m_Running.store(false, std::memory_order_release);
        return;
    }
    m_HasThread = true;

    // The default is read from the new thread, since normal and below-normal priorities are worked
    // out from it. A priority set before the start was only stored and is applied here.
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0)
        m_DefaultPriority = parameters.sched_priority;
    if (m_Priority != kThreadPriorityNormal)
        ApplyPriority();
}

// Below normal lies halfway between minimum and default: with 15 and 31 it is 15 + 16 / 2 = 23.
// Values without a case of their own get the minimum.
int ThreadSchedulingPriority(SInt32 priority, int defaultPriority, int minimum, int maximum)
{
    switch (priority)
    {
        case kThreadPriorityHigh: return maximum;
        case kThreadPriorityNormal: return defaultPriority;
        case kThreadPriorityBelowNormal: return minimum + (defaultPriority - minimum) / 2;
        default: return minimum;
    }
}

void Thread::ApplyPriority()
{
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0)
    {
        ErrorString("pthread_getschedparam(m_Thread, &policy, &param)");
        return;
    }
    int wanted = ThreadSchedulingPriority(m_Priority, m_DefaultPriority, sched_get_priority_min(policy), sched_get_priority_max(policy));
    if (wanted == parameters.sched_priority)
        return;
    parameters.sched_priority = wanted;
    if (pthread_setschedparam(m_Thread, policy, &parameters) != 0)
        ErrorString("pthread_setschedparam(m_Thread, policy, &param)");
}

void Thread::SetPriority(SInt32 priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (IsRunning() && m_HasThread)
        ApplyPriority();
}

// The quit request is only a flag: the join blocks until the function returns by itself.
void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        m_QuitRequested.store(true, std::memory_order_release);
    bool selfJoin = m_HasThread && pthread_equal(m_Thread, pthread_self());
    if (selfJoin)
    {
        char message[256];
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        ErrorString(message);
    }
    if (m_HasThread)
    {
        // Joining oneself is not defined everywhere: answer it the way the platform
        // reports a deadlock, and detach so the thread's resources go when it ends.
        int error = selfJoin ? EDEADLK : pthread_join(m_Thread, nullptr);
        if (error != 0)
        {
            char message[64];
            snprintf(message, sizeof(message), "Error joining threads: %d", error);
            ErrorString(message);
        }
        if (selfJoin)
            pthread_detach(m_Thread);
        m_HasThread = false;
        m_Thread = pthread_t{};
    }
    m_Running.store(false, std::memory_order_release);
}

timespec SleepDuration(double seconds)
{
    timespec duration{0, 0};
    // Written as a negation so that NaN, which fails every comparison, gives a zero pause just as
    // zero and negative values do.
    if (!(seconds > 0.0))
        return duration;
    float rounded = std::floor(static_cast<float>(seconds));
    // Beyond this the pause is as good as forever; keep the conversion defined.
    const float kLongest = 2147483520.0f;
    if (rounded >= kLongest)
    {
        duration.tv_sec = static_cast<time_t>(kLongest);
        return duration;
    }
    // For 1.25 the rest is 0.25, giving 1 second and 250000000 nanoseconds. For 16777217.5 single
    // precision rounds to 16777218, so the rest is -0.5 and is raised to zero below.
    double rest = seconds - static_cast<double>(rounded);
    long microseconds = static_cast<long>(rest * 1000000.0);
    // Rounding through single precision can push the rest outside one second.
    if (microseconds < 0)
        microseconds = 0;
    if (microseconds > 999999)
        microseconds = 999999;
    duration.tv_sec = static_cast<time_t>(rounded);
    duration.tv_nsec = microseconds * 1000L;
    return duration;
}

void Thread::Sleep(double seconds)
{
    timespec duration = SleepDuration(seconds);
    // The unslept time is not asked for, so a signal handled during the pause ends it early.
    nanosleep(&duration, nullptr);
}
