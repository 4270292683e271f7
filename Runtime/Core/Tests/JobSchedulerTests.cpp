/*
 * Exercises a job scheduler through its cycle of BeginGroup with a job count, SubmitJob for each
 * job with an optional result slot, and WaitForGroup, which also gives the group's place back for
 * reuse. The first tests build their own scheduler with a chosen worker count and use small job
 * functions that count, block or record their thread. The tests on JobSchedulerGlobalTest work on
 * the one global scheduler instead, created from an environment variable or by a scoped object.
 * Job data and result slots belong to the test and must outlive the wait, since queued jobs hold
 * plain pointers to them.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Jobs/ScopedJobScheduler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"

static SInt32 Square(void* data)
{
    SInt32 value = *static_cast<SInt32*>(data);
    return value * value;
}

struct CountingJob
{
    std::atomic<int>* ran;
    SInt32 value;
};

// Adds to the shared counter before returning, so a test can count runs apart from the results
// stored in the slots.
static SInt32 CountAndReturn(void* data)
{
    CountingJob* job = static_cast<CountingJob*>(data);
    job->ran->fetch_add(1);
    return job->value;
}

TEST(JobSchedulerTests, WithoutWorkersJobsRunAtOnceAndGroupsStillPairUp)
{
    LogCapture capture;
    JobScheduler scheduler(0);
    EXPECT_EQ(scheduler.GetWorkerCount(), 0);
    for (int round = 0; round < 20; ++round) // more rounds than groups: each wait frees its group
    {
        SInt32 group = scheduler.BeginGroup(3);
        // Each round gets group 0 again, since the wait of the round before gave it back.
        ASSERT_EQ(group, 0);
        std::atomic<int> ran{0};
        CountingJob jobs[3] = {{&ran, 4}, {&ran, 5}, {&ran, 6}};
        SInt32 results[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(scheduler.SubmitJob(group, &CountAndReturn, &jobs[i], &results[i]));
            EXPECT_EQ(ran.load(), i + 1); // ran inside SubmitJob
            EXPECT_EQ(results[i], jobs[i].value);
        }
        scheduler.WaitForGroup(group);
    }
    EXPECT_EQ(capture.Console(), "");
}

TEST(JobSchedulerTests, WorkersStoreEveryResultInItsSlot)
{
    JobScheduler scheduler(3);
    const int kJobs = 1000;
    // Both vectors are sized before the first submit and never grow, because queued jobs hold
    // pointers into them.
    std::vector<SInt32> inputs(kJobs), results(kJobs, -1);
    for (int round = 0; round < 30; ++round)
    {
        SInt32 group = scheduler.BeginGroup(kJobs);
        ASSERT_NE(group, -1);
        for (int i = 0; i < kJobs; ++i)
        {
            inputs[i] = i + round;
            // No square is -1, so a slot that this round leaves unwritten fails the check below.
            results[i] = -1;
            ASSERT_TRUE(scheduler.SubmitJob(group, &Square, &inputs[i], &results[i]));
        }
        scheduler.WaitForGroup(group);
        for (int i = 0; i < kJobs; ++i)
            ASSERT_EQ(results[i], (i + round) * (i + round)) << "job " << i << " round " << round;
    }
}

TEST(JobSchedulerTests, JobsWithoutResultSlotAndEmptyGroups)
{
    JobScheduler scheduler(2);
    std::atomic<int> ran{0};
    // The 300 copies share one counter through the same pointer.
    std::vector<CountingJob> jobs(300, CountingJob{&ran, 0});
    SInt32 group = scheduler.BeginGroup(300);
    for (CountingJob& job : jobs)
        ASSERT_TRUE(scheduler.SubmitJob(group, &CountAndReturn, &job, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(ran.load(), 300);

    SInt32 empty = scheduler.BeginGroup(0);
    ASSERT_NE(empty, -1);
    scheduler.WaitForGroup(empty); // nothing queued: returns at once
}

TEST(JobSchedulerTests, GroupWhoseJobsAlreadyFinishedReturnsAtOnce)
{
    JobScheduler scheduler(2);
    std::atomic<int> ran{0};
    CountingJob jobs[4] = {{&ran, 1}, {&ran, 2}, {&ran, 3}, {&ran, 4}};
    SInt32 results[4] = {};
    SInt32 group = scheduler.BeginGroup(4);
    for (int i = 0; i < 4; ++i)
        scheduler.SubmitJob(group, &CountAndReturn, &jobs[i], &results[i]);
    while (ran.load() < 4)
        std::this_thread::yield();
    // The counter rises inside the job, before its return value is stored, so four runs do not yet
    // mean four results. Only this wait makes the slots ready to read.
    scheduler.WaitForGroup(group);
    EXPECT_EQ(results[0] + results[1] + results[2] + results[3], 10);
}

TEST(JobSchedulerTests, SeventeenthGroupIsRefused)
{
    LogCapture capture;
    JobScheduler scheduler(1);
    std::vector<SInt32> groups;
    for (int i = 0; i < 16; ++i)
        groups.push_back(scheduler.BeginGroup(1));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(groups[i], i);
    EXPECT_EQ(scheduler.BeginGroup(1), -1);
    EXPECT_TRUE(capture.Contains("JobScheduler: too many job groups"));
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
    // These groups were begun for one job each but got none. Waiting must return all the same and
    // free their places.
    for (SInt32 group : groups)
        scheduler.WaitForGroup(group);
    SInt32 again = scheduler.BeginGroup(1);
    EXPECT_NE(again, -1);
    scheduler.WaitForGroup(again);
}

// Handshake with a blocking job: the job sets started once it runs, and the test sets open to let
// it end.
struct Gate
{
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
};

static SInt32 BlockUntilOpen(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->started = true;
    while (!gate->open.load())
        std::this_thread::yield();
    return 0;
}

static SInt32 RecordThread(void* data)
{
    *static_cast<ThreadID*>(data) = GetCurrentThreadID();
    return 1;
}

TEST(JobSchedulerTests, WaitingThreadRunsQueuedJobsWhenWorkersAreBusy)
{
    JobScheduler scheduler(1);
    Gate gate;
    SInt32 busyGroup = scheduler.BeginGroup(1);
    scheduler.SubmitJob(busyGroup, &BlockUntilOpen, &gate, nullptr);
    while (!gate.started.load()) // the only worker is now inside the blocking job
        std::this_thread::yield();

    // With the only worker held, these ten jobs can run only on this thread inside WaitForGroup,
    // so each must record the test's own thread.
    ThreadID ranOn[10];
    SInt32 results[10] = {};
    SInt32 group = scheduler.BeginGroup(10);
    for (int i = 0; i < 10; ++i)
        scheduler.SubmitJob(group, &RecordThread, &ranOn[i], &results[i]);
    scheduler.WaitForGroup(group);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_TRUE(pthread_equal(ranOn[i], GetCurrentThreadID()) != 0) << "job " << i;
        EXPECT_EQ(results[i], 1);
    }
    // The gate must open before the wait, or the blocking job would never end. The wait also keeps
    // gate alive until that job has finished, since gate is destroyed before scheduler.
    gate.open = true;
    scheduler.WaitForGroup(busyGroup);
}

TEST(JobSchedulerTests, BadGroupIdentifiersAreRefused)
{
    // Without workers a job runs inside SubmitJob, with one it goes through the queue. The
    // identifier must be checked on both ways.
    for (SInt32 workers : {0, 1})
    {
        LogCapture capture;
        JobScheduler scheduler(workers);
        std::atomic<int> ran{0};
        CountingJob job{&ran, 1};
        // Valid groups are 0 to 15, so -1 and 16 are the nearest values outside.
        for (SInt32 bad : {-1, 16, 1000})
        {
            capture.Clear();
            EXPECT_FALSE(scheduler.SubmitJob(bad, &CountAndReturn, &job, nullptr));
            EXPECT_TRUE(capture.Contains("Invalid job group ID"));
            capture.Clear();
            scheduler.WaitForGroup(bad);
            EXPECT_TRUE(capture.Contains("Invalid job group ID"));
        }
        EXPECT_EQ(ran.load(), 0) << workers << " workers";
    }
}

TEST(JobSchedulerTests, MisuseIsRefusedWithoutCorruptingTheGroups)
{
    LogCapture capture;
    JobScheduler scheduler(2);
    std::atomic<int> ran{0};
    // One job record can serve several submits, because CountAndReturn only reads it and adds to
    // an atomic.
    CountingJob job{&ran, 1};

    SInt32 group = scheduler.BeginGroup(2);
    EXPECT_TRUE(scheduler.SubmitJob(group, &CountAndReturn, &job, nullptr));
    EXPECT_TRUE(scheduler.SubmitJob(group, &CountAndReturn, &job, nullptr));
    EXPECT_FALSE(scheduler.SubmitJob(group, &CountAndReturn, &job, nullptr)); // beyond the begun count
    EXPECT_TRUE(capture.Contains("more jobs submitted than the group was begun with"));
    EXPECT_FALSE(scheduler.SubmitJob(group, nullptr, &job, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(ran.load(), 2);

    capture.Clear();
    // Both waits must return instead of blocking, and each leaves one log entry, hence the two
    // entries below.
    scheduler.WaitForGroup(5); // never begun
    scheduler.WaitForGroup(group); // already waited
    EXPECT_TRUE(capture.Contains("waiting for a job group that was not begun"));
    EXPECT_EQ(capture.Entries().size(), 2u);

    // A place lost through the misuse above would make one of these 16 begins return -1.
    std::vector<SInt32> groups;
    for (int i = 0; i < 16; ++i)
        groups.push_back(scheduler.BeginGroup(1));
    for (SInt32 g : groups)
    {
        EXPECT_NE(g, -1);
        scheduler.WaitForGroup(g);
    }
}

TEST(JobSchedulerTests, SeveralSubmittingThreadsShareTheWorkers)
{
    JobScheduler scheduler(3);
    std::atomic<bool> failed{false};
    std::thread submitters[4];
    // t is captured by value because the loop changes it while the threads start; the scheduler
    // and the flag are shared by reference. Each thread has one group open at a time, so at most
    // four of the 16 places are in use.
    for (int t = 0; t < 4; ++t)
        submitters[t] = std::thread([&, t] {
            std::vector<SInt32> inputs(200), results(200);
            for (int round = 0; round < 40; ++round)
            {
                SInt32 group = scheduler.BeginGroup(200);
                if (group == -1)
                {
                    failed = true;
                    return;
                }
                for (int i = 0; i < 200; ++i)
                {
                    inputs[i] = i + t;
                    results[i] = 0;
                    scheduler.SubmitJob(group, &Square, &inputs[i], &results[i]);
                }
                scheduler.WaitForGroup(group);
                // The inputs depend on t, so a result mixed up between threads shows: job 5 gives
                // 25 in thread 0 but 64 in thread 3.
                for (int i = 0; i < 200; ++i)
                    if (results[i] != (i + t) * (i + t))
                        failed = true;
            }
        });
    for (std::thread& s : submitters)
        s.join();
    EXPECT_FALSE(failed.load());
}

// Sets VELMO_PROCESSOR_COUNT for one test and restores it.
class JobSchedulerGlobalTest : public testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running, so a scheduler that already exists is
    // neither replaced nor destroyed by these tests.
    void SetUp() override
    {
        if (GetJobScheduler() != nullptr)
            GTEST_SKIP() << "the runtime already owns a scheduler";
    }
    ScopedEnvironment m_Environment; // restores VELMO_PROCESSOR_COUNT
};

TEST_F(JobSchedulerGlobalTest, WorkerCountIsProcessorCountLessOneUpTo128)
{
    // The count less one is limited to 128: 3 gives 2, 129 reaches the limit exactly and 500 is
    // cut down to it.
    const struct
    {
        const char* processors;
        SInt32 workers;
    } cases[] = {{"1", 0}, {"3", 2}, {"129", 128}, {"500", 128}};
    for (const auto& c : cases)
    {
        // The variable must be set before CreateJobScheduler, which takes the worker count from it
        // when called without an argument.
        m_Environment.Set("VELMO_PROCESSOR_COUNT", c.processors);
        CreateJobScheduler();
        ASSERT_NE(GetJobScheduler(), nullptr);
        EXPECT_EQ(GetJobScheduler()->GetWorkerCount(), c.workers) << c.processors;
        SInt32 value = 3, result = 0;
        SInt32 group = GetJobScheduler()->BeginGroup(1);
        GetJobScheduler()->SubmitJob(group, &Square, &value, &result);
        GetJobScheduler()->WaitForGroup(group);
        EXPECT_EQ(result, 9);
        // Without this the next case would keep the current scheduler, because creating one while
        // another exists changes nothing.
        DestroyJobScheduler();
        EXPECT_EQ(GetJobScheduler(), nullptr);
    }
}

// The meeting jobs share started, while ranOn belongs to one job and is read only after the wait,
// so it needs no atomic.
struct RendezvousJob
{
    std::atomic<int>* started;
    int expected;
    ThreadID ranOn;
};

// Returns once `expected` jobs are inside at the same time: only that many threads get there.
static SInt32 MeetTheOthers(void* data)
{
    RendezvousJob* job = static_cast<RendezvousJob*>(data);
    job->ranOn = GetCurrentThreadID();
    job->started->fetch_add(1);
    while (job->started->load() < job->expected)
        std::this_thread::yield();
    return 1;
}

TEST_F(JobSchedulerGlobalTest, ScopedSchedulerRunsJobsOnExactlyItsWorkers)
{
    m_Environment.Set("VELMO_PROCESSOR_COUNT", "1"); // would mean no workers
    {
        ScopedJobScheduler scoped(3);
        JobScheduler* scheduler = GetJobScheduler();
        ASSERT_NE(scheduler, nullptr);
        EXPECT_EQ(scheduler->GetWorkerCount(), 3);
        std::atomic<int> started{0};
        RendezvousJob jobs[3] = {{&started, 3, {}}, {&started, 3, {}}, {&started, 3, {}}};
        SInt32 results[3] = {};
        SInt32 group = scheduler->BeginGroup(3);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(scheduler->SubmitJob(group, &MeetTheOthers, &jobs[i], &results[i]));
        // Before the wait the caller runs none of them, so three workers must meet.
        // The deadline only keeps a broken pool from hanging the run: the wait
        // below then runs what is left on this thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (started.load() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(started.load(), 3) << "three jobs were not running at once on workers";
        scheduler->WaitForGroup(group);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(results[i], 1);
            EXPECT_FALSE(pthread_equal(jobs[i].ranOn, GetCurrentThreadID())) << "job " << i;
            // A job inside MeetTheOthers holds its thread until all three have arrived, so no two
            // jobs can have used the same one.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(pthread_equal(jobs[i].ranOn, jobs[j].ranOn)) << "jobs " << j << " and " << i;
        }
    }
    EXPECT_EQ(GetJobScheduler(), nullptr);
}

TEST_F(JobSchedulerGlobalTest, ScopedSchedulerWithoutWorkersRunsJobsOnTheCaller)
{
    m_Environment.Set("VELMO_PROCESSOR_COUNT", "8"); // would mean seven workers
    ScopedJobScheduler scoped(0);
    JobScheduler* scheduler = GetJobScheduler();
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(scheduler->GetWorkerCount(), 0);
    ThreadID ranOn[4];
    SInt32 results[4] = {};
    SInt32 group = scheduler->BeginGroup(4);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(scheduler->SubmitJob(group, &RecordThread, &ranOn[i], &results[i]));
        EXPECT_EQ(results[i], 1) << "ran inside SubmitJob";
        EXPECT_TRUE(pthread_equal(ranOn[i], GetCurrentThreadID()) != 0) << "job " << i;
    }
    // The jobs have already run inside SubmitJob; the wait only gives the group back.
    scheduler->WaitForGroup(group);
}

TEST_F(JobSchedulerGlobalTest, ScopedSchedulersNestAndGiveBackWhatWasThere)
{
    // The cases start from no scheduler, switch between having workers and having none, and end
    // with a negative count, where -4 reads as 0 workers.
    const struct
    {
        SInt32 outer, inner; // outer -1: no scheduler before the inner scope
        SInt32 innerWorkers;
    } cases[] = {{-1, 2, 2}, {-1, 0, 0}, {2, 0, 0}, {0, 3, 3}, {1, -4, 0}};
    for (const auto& c : cases)
    {
        {
            // Declared before the inner scope, outer is destroyed after inner, so each puts back
            // what it found. The pointer stays null when outer is -1, which leaves the global
            // scheduler unset.
            std::unique_ptr<ScopedJobScheduler> outer;
            if (c.outer >= 0)
                outer = std::make_unique<ScopedJobScheduler>(c.outer);
            {
                ScopedJobScheduler inner(c.inner);
                ASSERT_NE(GetJobScheduler(), nullptr);
                EXPECT_EQ(GetJobScheduler()->GetWorkerCount(), c.innerWorkers) << c.inner;
                CreateJobScheduler(5); // one exists: nothing changes
                EXPECT_EQ(GetJobScheduler()->GetWorkerCount(), c.innerWorkers) << c.inner;
            }
            if (c.outer < 0)
            {
                EXPECT_EQ(GetJobScheduler(), nullptr);
            }
            else
            {
                ASSERT_NE(GetJobScheduler(), nullptr);
                EXPECT_EQ(GetJobScheduler()->GetWorkerCount(), c.outer) << c.outer << " then " << c.inner;
            }
        }
        EXPECT_EQ(GetJobScheduler(), nullptr);
    }
}
