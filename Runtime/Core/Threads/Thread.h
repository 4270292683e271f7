#pragma once
// The engine's threads. Each thread gets its temporary stack allocator before
// its function runs and gives it back afterwards. The Thread object must
// outlive the thread; destroying a started one signals quit and joins it.
#include <atomic>
#include <ctime>
#include <pthread.h>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/CurrentThread.h"

typedef SInt32 (*ThreadFunction)(void* userData);

enum ThreadPriority : SInt32
{
    kThreadPriorityLow = 0,
    kThreadPriorityBelowNormal = 1,
    kThreadPriorityNormal = 2,
    kThreadPriorityHigh = 4,
};

class Thread
{
public:
    Thread(); // not started, priority normal
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs function(userData) on a new thread. stackSize 0 means the platform
    // default; processor is a hint that is stored, not applied.
    void StartThread(ThreadFunction function, void* userData, size_t stackSize = 0, SInt32 processor = -1);
    // With signalQuit, first requests quit (when running); then joins and
    // clears running. A thread may not wait for itself (reported).
    void WaitForExit(bool signalQuit);

    // Takes effect at once when running and different.
    void SetPriority(SInt32 priority);
    SInt32 GetPriority() const { return m_Priority; }

    // Thread functions that loop poll this and return when it is set.
    bool IsQuitRequested() const { return m_QuitRequested.load(std::memory_order_acquire); }
    // Set by StartThread; cleared when the function returns and by WaitForExit.
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

    // The name is for diagnostics only; the caller keeps the string alive.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    static void Sleep(double seconds);
    static ThreadID GetCurrentThreadID() { return ::GetCurrentThreadID(); }

private:
    static void* ThreadEntry(void* thread);
    void ApplyPriority();

    pthread_t m_Thread{};
    bool m_HasThread = false; // pthread_t has no null value
    SInt32 m_DefaultPriority = 0;
    SInt32 m_Processor = -1;
    void* m_UserData = nullptr;
    ThreadFunction m_Function = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    SInt32 m_Priority = kThreadPriorityNormal;
    const char* m_Name = nullptr;
};

// The platform scheduling priority for an engine priority, given the priority
// the thread was created with and the policy's bounds.
int ThreadSchedulingPriority(SInt32 priority, int defaultPriority, int minimum, int maximum);
// Whole seconds (rounded down through single precision) and the rest in
// microseconds as nanoseconds. Negative or not-a-number durations give zero.
timespec SleepDuration(double seconds);
