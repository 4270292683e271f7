#pragma once
// The main run loop: work performed on the main thread at a later turn, and
// timers. Any thread may post; only the main thread runs a turn. Its clock is
// the monotonic clock unless the shell gives its own (a headless shell's
// virtual clock, advanced per refresh: then nothing here waits).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace apple
{
class RunLoop
{
public:
    using Task = std::function<void()>;
    using Clock = double (*)(); // seconds
    using TimerHandle = uintptr_t;

    // The main thread's run loop.
    static RunLoop& Main();

    RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Null restores the monotonic clock.
    void SetClock(Clock clock);
    double Now() const;

    // Runs the task at the first turn at or after now + delay (0: the next
    // turn, never inside this call). From any thread; only a delay above 0
    // reads the clock, which must then be safe to read on the posting thread.
    // Tasks due at the same time run in posting order.
    void Perform(Task task, double delay = 0.0);

    // A timer first firing after interval seconds, then every interval when
    // repeating (missed firings are skipped, not caught up). An interval below
    // 0.0001 s counts as 0.0001 s (the platform's floor). From any thread
    // (it reads the clock).
    TimerHandle ScheduleTimer(double interval, bool repeats, Task task);
    // Stops the timer; a handle unknown or already stopped is ignored.
    void InvalidateTimer(TimerHandle timer);

    // One turn: runs everything due by Now(), in due order; work posted during
    // the turn waits for a later one. Answers the number of tasks and firings.
    int RunOnce();
    // The earliest due time of posted work and timers; false when there is none.
    bool GetNextDueTime(double& time) const;
    // Blocks the caller until work is posted or the given number of seconds of
    // real time pass (a window's loop between refreshes).
    void WaitForWork(double seconds);

    // Drops all work and timers (tests, shutdown).
    void Clear();

private:
    struct Entry
    {
        double due;
        uint64_t order;
        TimerHandle timer; // 0 for a perform
        double interval;
        bool repeats;
        Task task;
    };
    void Insert(Entry entry); // under the lock

    mutable std::mutex m_Mutex;
    std::condition_variable m_Posted;
    std::vector<Entry> m_Entries; // sorted by (due, order)
    std::unordered_set<TimerHandle> m_Timers; // not invalidated
    Clock m_Clock = nullptr;
    double m_LastTurn = -1e300; // the clock at the last turn's start
    uint64_t m_NextOrder = 1;
    TimerHandle m_NextTimer = 1;
    uint64_t m_PostCount = 0;
};

// A serial queue of background work on a thread of its own, in posting order.
// Tasks hand results to the main thread through RunLoop::Main().Perform.
class WorkerQueue
{
public:
    explicit WorkerQueue(const char* threadName = "VelmoWorker");
    // Runs what is queued, then ends the thread.
    ~WorkerQueue();
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    void Async(RunLoop::Task task);
    // Blocks until every task posted before the call has run.
    void WaitUntilIdle();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<RunLoop::Task> m_Tasks;
    bool m_Running = false; // a task is being run
    bool m_Stopping = false;
    std::string m_Name;
    std::thread m_Thread;
};
}
