#pragma once
// Test helper: while it lives, the global job scheduler has exactly workerCount
// workers (clamped to 0..128; 0 runs every job in the submitting thread). A
// scheduler that existed is destroyed and made again with its worker count
// afterwards; when none existed, none is left. Main thread; no job group may be
// in use when it is made or destroyed.
#include "Runtime/Core/Jobs/JobScheduler.h"

class ScopedJobScheduler
{
public:
    explicit ScopedJobScheduler(SInt32 workerCount)
    {
        const JobScheduler* previous = GetJobScheduler();
        m_PreviousWorkers = previous != nullptr ? previous->GetWorkerCount() : -1;
        DestroyJobScheduler();
        CreateJobScheduler(workerCount);
    }
    ~ScopedJobScheduler()
    {
        DestroyJobScheduler();
        if (m_PreviousWorkers >= 0)
            CreateJobScheduler(m_PreviousWorkers);
    }
    ScopedJobScheduler(const ScopedJobScheduler&) = delete;
    ScopedJobScheduler& operator=(const ScopedJobScheduler&) = delete;

private:
    SInt32 m_PreviousWorkers; // -1: there was no scheduler
};
