/*
 * Runs posted tasks and timers in turns, and background tasks on a worker thread. Posts and timers
 * share one list sorted by due time, then posting order; a turn moves the due front part out under
 * the lock and runs it unlocked, so tasks may post, schedule or invalidate. A timer lives while
 * its handle is in the live set, which is checked before and after each firing. The worker queue
 * pairs one mutex with one condition for new tasks, stopping and idleness.
 */
#include "Platform/Apple/RunLoop.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <pthread.h>

namespace apple
{
RunLoop& RunLoop::Main()
{
    static RunLoop loop;
    return loop;
}

RunLoop::RunLoop() = default;

static double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RunLoop::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Clock = clock;
}

double RunLoop::Now() const { return m_Clock != nullptr ? m_Clock() : MonotonicSeconds(); }

void RunLoop::Insert(Entry entry)
{
    // Inserting at the upper bound keeps the list sorted, which RunOnce and GetNextDueTime rely on
    // to look only at the front.
    auto position = std::upper_bound(m_Entries.begin(), m_Entries.end(), entry, [](const Entry& a, const Entry& b) {
        return a.due < b.due || (a.due == b.due && a.order < b.order);
    });
    m_Entries.insert(position, std::move(entry));
}

void RunLoop::Perform(Task task, double delay)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Delay 0 needs no clock: due at the last turn's time, it runs at the
        // next one (a virtual clock is then read on the main thread only).
        const double due = delay > 0.0 ? Now() + delay : m_LastTurn;
        Insert(Entry{due, m_NextOrder++, 0, 0.0, false, std::move(task)});
        ++m_PostCount;
    }
    m_Posted.notify_all();
}

RunLoop::TimerHandle RunLoop::ScheduleTimer(double interval, bool repeats, Task task)
{
    TimerHandle handle;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The floor also keeps the interval above zero, since RunOnce divides by it.
        interval = std::max(interval, 0.0001);
        handle = m_NextTimer++;
        m_Timers.insert(handle);
        Insert(Entry{Now() + interval, m_NextOrder++, handle, interval, repeats, std::move(task)});
        ++m_PostCount;
    }
    m_Posted.notify_all();
    return handle;
}

void RunLoop::InvalidateTimer(TimerHandle timer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A timer whose entry a turn has already taken out is stopped by this erase alone, as RunOnce
    // looks the handle up again.
    if (m_Timers.erase(timer) == 0)
        return;
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [timer](const Entry& e) { return e.timer == timer; }),
                    m_Entries.end());
}

int RunLoop::RunOnce()
{
    std::vector<Entry> due;
    double now;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        now = Now();
        m_LastTurn = now;
        auto end = std::find_if(m_Entries.begin(), m_Entries.end(), [now](const Entry& e) { return e.due > now; });
        // Taking the batch out first means work posted by its tasks, even with delay 0, waits for
        // a later turn.
        due.assign(std::make_move_iterator(m_Entries.begin()), std::make_move_iterator(end));
        m_Entries.erase(m_Entries.begin(), end);
    }
    int count = 0;
    for (Entry& entry : due)
    {
        if (entry.timer != 0)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Timers.count(entry.timer) == 0)
                continue; // invalidated by an earlier task of this turn
        }
        entry.task();
        ++count;
        if (entry.timer == 0)
            continue;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The task may have invalidated its own timer or cleared the loop; putting the entry back
        // would then revive it.
        if (m_Timers.count(entry.timer) == 0)
            continue;
        if (!entry.repeats)
        {
            m_Timers.erase(entry.timer);
            continue;
        }
        // The next firing on the timer's own grid, after now.
        const double missed = std::floor((now - entry.due) / entry.interval);
        // With due 1.0, interval 0.5 and now 2.2, two further firings were missed, so the next is
        // due at 1.0 + 3 * 0.5 = 2.5.
        entry.due += (missed + 1.0) * entry.interval;
        entry.order = m_NextOrder++;
        Insert(std::move(entry));
    }
    return count;
}

bool RunLoop::GetNextDueTime(double& time) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Entries.empty())
        return false;
    time = m_Entries.front().due;
    return true;
}

void RunLoop::WaitForWork(double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const uint64_t posts = m_PostCount;
    // Comparing the count ignores spurious wakeups; only a post made after the wait began ends it
    // early.
    m_Posted.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)),
                      [&] { return m_PostCount != posts; });
}

void RunLoop::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // During a turn, plain tasks already taken out still run, while its remaining timers are
    // skipped.
    m_Entries.clear();
    m_Timers.clear();
}

WorkerQueue::WorkerQueue(const char* threadName) : m_Name(threadName != nullptr ? threadName : "")
{
    m_Thread = std::thread([this] { Run(); });
}

WorkerQueue::~WorkerQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

void WorkerQueue::Async(RunLoop::Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
    }
    m_Changed.notify_all();
}

void WorkerQueue::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // A running task has already left the queue, so emptiness alone is not enough. Called from one
    // of the queue's own tasks, this would never return.
    m_Changed.wait(lock, [this] { return m_Tasks.empty() && !m_Running; });
}

void WorkerQueue::Run()
{
    // The system keeps at most 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), m_Name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return !m_Tasks.empty() || m_Stopping; });
        // Waking with no tasks means stopping, so everything queued runs before the thread ends
        // and the destructor's join returns.
        if (m_Tasks.empty())
            return;
        RunLoop::Task task = std::move(m_Tasks.front());
        m_Tasks.pop_front();
        m_Running = true;
        lock.unlock();
        task();
        lock.lock();
        m_Running = false;
        m_Changed.notify_all();
    }
}
}
