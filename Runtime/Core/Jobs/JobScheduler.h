#pragma once
// Runs small independent jobs on a pool of worker threads, in job groups:
// BeginGroup(jobCount), at most jobCount SubmitJob calls, then exactly one
// WaitForGroup, after which the group is free again. A group is used by one
// submitting thread. While waiting, the caller runs the group's queued jobs
// itself, so jobs also run on the waiting thread; a job must not wait for
// another job of its own group. Without workers every job runs at once in
// the submitting thread.
#include <atomic>
#include <mutex>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Threads/LightweightLock.h"
#include "Runtime/Core/Threads/Semaphore.h"

class Thread;

typedef SInt32 (*JobFunction)(void* userData);

class JobScheduler
{
public:
    enum
    {
        kGroupCount = 16,
        kMaxWorkers = 128,
    };

    // workerCount is clamped to 0..128; the workers start with the first SubmitJob.
    explicit JobScheduler(SInt32 workerCount);
    // Stops and joins the workers. No group may be in use.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Reserves a group for jobCount jobs: its ID (0-15), or -1 when all are in use.
    SInt32 BeginGroup(SInt32 jobCount);
    // Queues function(userData); its result goes to resultSlot (may be null),
    // which the caller keeps until WaitForGroup returns. False when refused.
    bool SubmitJob(SInt32 group, JobFunction function, void* userData, SInt32* resultSlot);
    // Runs the group's queued jobs, waits for the rest and frees the group.
    void WaitForGroup(SInt32 group);

    SInt32 GetWorkerCount() const { return m_WorkerCount; }

private:
    struct JobInfo
    {
        JobFunction function;
        void* userData;
        SInt32* resultSlot;
    };

    struct JobGroup
    {
        std::atomic<SInt32> pending{-1};
        SInt32 attachedWorkers = 0; // under the group-table lock
        std::atomic<SInt32> nextJob{0};
        std::atomic<SInt32> submittedJobs{0};
        dynamic_array<JobInfo> jobs{kMemDynamicArray};
        Semaphore done;
    };

    void StartWorkers();
    static SInt32 WorkerLoop(void* scheduler);
    bool FetchJob(SInt32& currentGroup, JobInfo& job, SInt32& jobGroup);
    bool TakeJob(SInt32 group, JobInfo& job);
    void RunJob(SInt32 group, const JobInfo& job);
    bool IsValidGroup(SInt32 group) const { return group >= 0 && group < kGroupCount; }

    JobGroup m_Groups[kGroupCount];
    SInt32 m_GroupCount = kGroupCount;
    SInt32 m_WorkerCount = 0;
    Thread* m_Workers = nullptr;
    std::once_flag m_WorkersStarted;
    std::atomic<bool> m_Quit{false};
    LightweightLock m_GroupLock;
    Semaphore m_WakeSemaphore;
    std::atomic<SInt32> m_IdleWorkers{0};
    std::atomic<SInt32> m_ActiveGroup{0};
};

// The one scheduler; null before CreateJobScheduler and after DestroyJobScheduler.
JobScheduler* GetJobScheduler();
// Creates it with processor count - 1 workers (at most 128). Main thread, at graphics start-up.
void CreateJobScheduler();
// Creates it with exactly workerCount workers (clamped to 0..128), whatever the
// processor count: for tests and tools that need a fixed pool. Main thread.
void CreateJobScheduler(SInt32 workerCount);
// Destroys it at engine clean-up; no group may be in use.
void DestroyJobScheduler();
