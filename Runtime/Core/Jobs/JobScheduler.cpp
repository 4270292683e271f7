/*
 * Hands jobs from submitting threads to a pool of workers through a fixed table of groups, each
 * with its own job array and counters. SubmitJob publishes a job by raising submittedJobs; workers
 * and the waiting thread claim jobs by raising nextJob, and RunJob lowers pending as each one
 * ends. The group lock guards the choice of groups and the attachment of workers to them, while
 * claiming itself is lock-free. Idle workers sleep on one shared semaphore.
 */
#include "Runtime/Core/Jobs/JobScheduler.h"
#include <new>
#include <sched.h>
#include "Platform/Apple/ProcessorInfo.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

JobScheduler::JobScheduler(SInt32 workerCount)
{
    if (workerCount < 0)
        workerCount = 0;
    if (workerCount > kMaxWorkers)
        workerCount = kMaxWorkers;
    m_WorkerCount = workerCount;
}

// The threads (their stacks and first pages) are paid for by the first job,
// not by every process that makes a scheduler: a frame without cloth opens an
// empty group.
void JobScheduler::StartWorkers()
{
    if (m_WorkerCount == 0)
        return;
    // Raw memory for an array of threads, each built in place below, which is why the destructor
    // ends them one by one before freeing the block.
    m_Workers = static_cast<Thread*>(MallocWithLabel(sizeof(Thread) * m_WorkerCount, alignof(Thread), kMemThread, 0, __FILE__, __LINE__));
    if (m_Workers == nullptr)
    {
        m_WorkerCount = 0; // the memory manager has reported; jobs run inline
        return;
    }
    for (SInt32 i = 0; i < m_WorkerCount; ++i)
    {
        Thread* worker = new (m_Workers + i) Thread();
        worker->SetName("VelmoWorker");
        worker->StartThread(&JobScheduler::WorkerLoop, this, 0, i);
    }
}

JobScheduler::~JobScheduler()
{
    // Also the case when no job was ever submitted, as the threads start only then.
    if (m_Workers == nullptr)
        return;
    // Set before the signals, so that a worker woken by one finds it on its next loop test. One
    // signal per worker is enough, since each takes at most one before leaving.
    m_Quit.store(true, std::memory_order_seq_cst);
    for (SInt32 i = 0; i < m_WorkerCount; ++i)
        m_WakeSemaphore.Signal();
    // All threads must have ended before any is destroyed, because they still use this scheduler's
    // groups and semaphore.
    for (SInt32 i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    for (SInt32 i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].~Thread();
    FreeWithLabel(m_Workers, kMemThread);
    m_Workers = nullptr;
}

// currentGroup is this worker's attachment, kept between fetches. The quit flag is read only
// between jobs, so a running job is finished first.
SInt32 JobScheduler::WorkerLoop(void* userData)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(userData);
    SInt32 currentGroup = -1;
    while (!scheduler->m_Quit.load(std::memory_order_acquire))
    {
        JobInfo job;
        SInt32 jobGroup;
        if (scheduler->FetchJob(currentGroup, job, jobGroup))
        {
            scheduler->RunJob(jobGroup, job);
            continue;
        }
        // The failed fetch has already dropped the attachment, so a sleeping worker never holds up
        // BeginGroup. SubmitJob lowers this count again for the worker it wakes, hence no
        // decrement after the wait.
        scheduler->m_IdleWorkers.fetch_add(1, std::memory_order_acq_rel);
        scheduler->m_WakeSemaphore.WaitForSignal(); // a failure is reported there; the loop goes on
    }
    return 0;
}

// Claims the next index by compare-and-swap, so no job runs twice. If two threads both read 2 with
// 3 jobs submitted, one moves nextJob to 3 and gets job 2; the other's failed exchange reloads 3,
// and it returns false.
bool JobScheduler::TakeJob(SInt32 group, JobInfo& job)
{
    JobGroup& g = m_Groups[group];
    SInt32 next = g.nextJob.load(std::memory_order_acquire);
    while (next < g.submittedJobs.load(std::memory_order_acquire))
    {
        if (g.nextJob.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            job = g.jobs[next];
            return true;
        }
    }
    return false;
}

// Takes the quick path while the worker's group is still the active one, else detaches and scans
// all groups under the lock. On success currentGroup and jobGroup agree; on failure currentGroup
// is -1 and the worker holds no attachment.
bool JobScheduler::FetchJob(SInt32& currentGroup, JobInfo& job, SInt32& jobGroup)
{
    // While attached to the active group a worker takes its jobs without the lock;
    // the attachment keeps BeginGroup from reusing the group under it.
    if (currentGroup != -1 && currentGroup == m_ActiveGroup.load(std::memory_order_acquire) && TakeJob(currentGroup, job))
    {
        jobGroup = currentGroup;
        return true;
    }

    m_GroupLock.Lock();
    if (currentGroup != -1)
        --m_Groups[currentGroup].attachedWorkers;
    // The scan starts at the active group and wraps: from 14 it goes 14, 15, 0 and on to 13.
    SInt32 start = m_ActiveGroup.load(std::memory_order_acquire);
    for (SInt32 i = 0; i < kGroupCount; ++i)
    {
        SInt32 group = (start + i) % kGroupCount;
        if (TakeJob(group, job))
        {
            // Claiming and attaching happen under one hold of the lock, so BeginGroup cannot see
            // the group as unattached in between.
            ++m_Groups[group].attachedWorkers;
            m_ActiveGroup.store(group, std::memory_order_release);
            currentGroup = group;
            jobGroup = group;
            m_GroupLock.Unlock();
            return true;
        }
    }
    currentGroup = -1;
    m_GroupLock.Unlock();
    return false;
}

// Runs on workers and on the thread in WaitForGroup. BeginGroup's own count keeps pending above 0
// until WaitForGroup gives it up, so the signal comes only when a waiter will consume it.
void JobScheduler::RunJob(SInt32 group, const JobInfo& job)
{
    SInt32 result = job.function(job.userData);
    if (job.resultSlot != nullptr)
    {
        std::atomic_thread_fence(std::memory_order_release);
        *job.resultSlot = result;
    }
    // The decrement publishes the result to the waiter.
    if (m_Groups[group].pending.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
        m_Groups[group].done.Signal();
}

SInt32 JobScheduler::BeginGroup(SInt32 jobCount)
{
    if (jobCount < 0)
        jobCount = 0;
    m_GroupLock.Lock();
    // A free group has pending at -1. One without attached workers is preferred, since it can be
    // taken without waiting.
    SInt32 found = -1;
    for (SInt32 i = 0; i < kGroupCount && found == -1; ++i)
        if (m_Groups[i].pending.load(std::memory_order_acquire) == -1 && m_Groups[i].attachedWorkers == 0)
            found = i;
    if (found == -1)
    {
        for (SInt32 i = 0; i < kGroupCount && found == -1; ++i)
            if (m_Groups[i].pending.load(std::memory_order_acquire) == -1)
                found = i;
        // Workers still attached may be reading the old jobs; they let go on their next fetch.
        while (found != -1 && m_Groups[found].attachedWorkers != 0)
        {
            // The lock must be let go here, because a worker needs it in FetchJob to lower
            // attachedWorkers.
            m_GroupLock.Unlock();
            sched_yield();
            m_GroupLock.Lock();
        }
    }
    if (found == -1)
    {
        m_GroupLock.Unlock();
        ErrorString("JobScheduler: too many job groups");
        return -1;
    }

    JobGroup& g = m_Groups[found];
    // The 1 stands for the submitter, so early jobs cannot bring the count to 0. With three jobs
    // it rises to 4, WaitForGroup takes it to 3, the last job to 0, and a final decrement to -1
    // frees the group.
    g.pending.store(1, std::memory_order_release);
    // With no worker attached and the lock held, no worker can claim from the group while its
    // counters are half reset.
    g.nextJob.store(0, std::memory_order_relaxed);
    g.submittedJobs.store(0, std::memory_order_relaxed);
    // Capacity is rounded up to a multiple of 256, so 300 jobs reserve 512 and groups of similar
    // size reuse the array.
    g.jobs.reserve((static_cast<size_t>(jobCount) + 255) & ~static_cast<size_t>(255));
    g.jobs.resize_uninitialized(static_cast<size_t>(jobCount));
    m_GroupLock.Unlock();
    return found;
}

bool JobScheduler::SubmitJob(SInt32 group, JobFunction function, void* userData, SInt32* resultSlot)
{
    if (!IsValidGroup(group))
    {
        ErrorString("Invalid job group ID");
        return false;
    }
    if (function == nullptr)
    {
        ErrorString("JobScheduler: job without a function");
        return false;
    }
    // Every submitting thread sees the workers started (and the final worker count).
    std::call_once(m_WorkersStarted, [this] { StartWorkers(); });
    // pending is left alone here, so WaitForGroup finds only the submitter's count and returns
    // without touching the semaphore.
    if (m_WorkerCount == 0)
    {
        SInt32 result = function(userData);
        if (resultSlot != nullptr)
            *resultSlot = result;
        return true;
    }

    JobGroup& g = m_Groups[group];
    // Only the submitting thread writes submittedJobs, so this read is exact.
    SInt32 index = g.submittedJobs.load(std::memory_order_relaxed);
    // The array is never grown here, as workers may be reading it.
    if (index < 0 || static_cast<size_t>(index) >= g.jobs.size())
    {
        ErrorString("JobScheduler: more jobs submitted than the group was begun with");
        return false;
    }
    // The order matters: the job is counted first, then stored, then made visible by
    // submittedJobs. Were it visible earlier, a worker could read an unfilled slot or lower
    // pending before it was raised.
    g.pending.fetch_add(1, std::memory_order_acq_rel);
    g.jobs[index] = JobInfo{function, userData, resultSlot};
    g.submittedJobs.fetch_add(1, std::memory_order_acq_rel);

    // Wakes no more workers than there are unclaimed jobs.
    SInt32 waiting = g.submittedJobs.load(std::memory_order_acquire) - g.nextJob.load(std::memory_order_acquire);
    for (SInt32 i = 0; i < waiting && m_IdleWorkers.load(std::memory_order_acquire) > 0; ++i)
    {
        // Reserves one sleeper before signalling. A result below 0 means another submitter took
        // the last one, so the decrement is undone.
        if (m_IdleWorkers.fetch_sub(1, std::memory_order_acq_rel) - 1 < 0)
        {
            m_IdleWorkers.fetch_add(1, std::memory_order_acq_rel);
            break;
        }
        m_WakeSemaphore.Signal();
    }
    return true;
}

void JobScheduler::WaitForGroup(SInt32 group)
{
    if (!IsValidGroup(group))
    {
        ErrorString("Invalid job group ID");
        return;
    }
    JobGroup& g = m_Groups[group];
    if (g.pending.load(std::memory_order_acquire) < 1)
    {
        ErrorString("JobScheduler: waiting for a job group that was not begun");
        return;
    }
    // Gives up the submitter's count. Reaching 0 here means all jobs had ended before, so no
    // signal was sent and none may be waited for.
    if (g.pending.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
    {
        // Points the workers' scans at this group first, while this thread helps to empty it.
        m_ActiveGroup.store(group, std::memory_order_release);
        JobInfo job;
        while (TakeJob(group, job))
            RunJob(group, job);
        // Needed even if this thread ran the last job: RunJob has then signalled, and the signal
        // must be consumed before the group is used again.
        g.done.WaitForSignal();
    }
    // From 0 to -1, the mark of a free group.
    g.pending.fetch_sub(1, std::memory_order_acq_rel);
}

static JobScheduler* s_JobScheduler = nullptr;

JobScheduler* GetJobScheduler() { return s_JobScheduler; }

void CreateJobScheduler()
{
    // A single processor gives 0 workers, so jobs then run inside SubmitJob.
    CreateJobScheduler(apple::GetProcessorCount() - 1); // the constructor caps it at 128
}

void CreateJobScheduler(SInt32 workerCount)
{
    // An existing scheduler is kept and the new count ignored; changing it takes
    // DestroyJobScheduler first.
    if (s_JobScheduler != nullptr)
        return;
    s_JobScheduler = VELMO_NEW(JobScheduler, kMemThread)(workerCount);
}

void DestroyJobScheduler()
{
    VELMO_DELETE(s_JobScheduler, kMemThread);
    s_JobScheduler = nullptr;
}
