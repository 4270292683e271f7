/*
 * Drives run loops by hand to check when posted blocks and timers run, and on which thread. The
 * fixture swaps the loop's clock for TestClock, so its tests move time by setting s_Clock and then
 * call RunOnce for one turn. The last two tests keep the loop's own clock and check waking from
 * another thread and a worker queue that hands results back to the loop.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Apple/RunLoop.h"

namespace
{
// Shared by all tests of the fixture, so SetUp puts it back to 100 before each one.
double s_Clock = 0.0;
double TestClock() { return s_Clock; }

class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Clock = 100.0;
        loop.SetClock(&TestClock);
    }
    apple::RunLoop loop;
    std::string log;
};
} // namespace

TEST_F(RunLoopTest, PerformRunsAtALaterTurnInDueOrder)
{
    loop.Perform([&] { log += "b"; }, 0.5);
    loop.Perform([&] {
        log += "a";
        loop.Perform([&] { log += "n"; }); // waits for the next turn
    });
    loop.Perform([&] { log += "c"; });
    EXPECT_EQ("", log); // never inside the call
    // RunOnce returns how many calls it ran: "a" and "c" are due, "b" waits for 100.5, and "n" was
    // added during this turn.
    EXPECT_EQ(2, loop.RunOnce());
    EXPECT_EQ("ac", log);
    EXPECT_EQ(1, loop.RunOnce());
    EXPECT_EQ("acn", log);
    double next = 0;
    // The due time is absolute, 100 + 0.5, and the call returns false once nothing is pending.
    ASSERT_TRUE(loop.GetNextDueTime(next));
    EXPECT_EQ(100.5, next);
    s_Clock = 100.5;
    EXPECT_EQ(1, loop.RunOnce());
    EXPECT_EQ("acnb", log);
    EXPECT_FALSE(loop.GetNextDueTime(next));
}

TEST_F(RunLoopTest, TimersRepeatOnTheirGridAndSkipMissedFirings)
{
    int fired = 0, once = 0;
    const apple::RunLoop::TimerHandle timer = loop.ScheduleTimer(1.0, true, [&] { ++fired; });
    loop.ScheduleTimer(0.5, false, [&] { ++once; });
    // The one-shot timer was due at 100.5, the repeating one is not due before 101.
    s_Clock = 100.9;
    loop.RunOnce();
    EXPECT_EQ(0, fired);
    EXPECT_EQ(1, once);
    s_Clock = 101.0;
    loop.RunOnce();
    EXPECT_EQ(1, fired);
    s_Clock = 104.5; // three firings missed: one call, next at 105
    // The second turn shows that the firings missed at 102, 103 and 104 are not made up one per
    // turn.
    loop.RunOnce();
    loop.RunOnce();
    EXPECT_EQ(2, fired);
    double next = 0;
    ASSERT_TRUE(loop.GetNextDueTime(next));
    // The next firing stays on the grid of whole seconds from 101; counting from the late call
    // would give 105.5.
    EXPECT_EQ(105.0, next);
    loop.InvalidateTimer(timer);
    // Stopping a timer twice, or passing a handle that names no timer, must do nothing.
    loop.InvalidateTimer(timer);
    loop.InvalidateTimer(12345);
    s_Clock = 200;
    loop.RunOnce();
    EXPECT_EQ(2, fired);
    EXPECT_EQ(1, once);
}

TEST_F(RunLoopTest, ATimerInvalidatedInATurnDoesNotFireAgain)
{
    int fired = 0;
    apple::RunLoop::TimerHandle second = 0;
    // Captures the handle by reference because it is assigned only on the next line. This timer
    // runs first at 101, so it stops the second one although that is due in the same turn.
    loop.ScheduleTimer(1.0, true, [&] { loop.InvalidateTimer(second); });
    second = loop.ScheduleTimer(1.0, true, [&] { ++fired; });
    apple::RunLoop::TimerHandle self = 0;
    self = loop.ScheduleTimer(1.0, true, [&] { ++fired; loop.InvalidateTimer(self); });
    s_Clock = 101;
    loop.RunOnce();
    s_Clock = 102;
    loop.RunOnce();
    EXPECT_EQ(1, fired); // only the self-stopping one, once
}

TEST_F(RunLoopTest, PostsFromOtherThreadsRunOnTheMainThread)
{
    enum { kThreads = 4, kPosts = 250 };
    std::atomic<int> offThread{0};
    // A plain int is enough while the blocks run on one thread; offThread counts those that run
    // elsewhere.
    int ran = 0;
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i)
                loop.Perform([&] { ++ran; offThread += std::this_thread::get_id() != main; });
        });
    // Joining first means all 4 * 250 = 1000 posts are queued, so a single turn must run them all.
    for (std::thread& thread : threads)
        thread.join();
    loop.RunOnce();
    EXPECT_EQ(kThreads * kPosts, ran);
    EXPECT_EQ(0, offThread.load());
}

TEST(RunLoop, WaitForWorkReturnsWhenAThreadPosts)
{
    apple::RunLoop loop;
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        // Set before the post, so the flag must read true once the loop has run the block.
        posted = true;
        loop.Perform([] {});
    });
    // Returns at the post (or at once when the post came first); a broken
    // wake-up would wait the whole minute.
    while (loop.RunOnce() == 0)
        loop.WaitForWork(60.0);
    poster.join();
    EXPECT_TRUE(posted.load());
}

TEST(WorkerQueue, RunsInOrderOffTheMainThreadAndHandsBack)
{
    apple::RunLoop loop;
    std::vector<int> order;
    std::thread::id worker;
    {
        apple::WorkerQueue queue("VelmoTestWorker");
        // The block copies i, because the loop variable moves on before the worker gets to it.
        for (int i = 0; i < 20; ++i)
            queue.Async([&, i] {
                order.push_back(i);
                worker = std::this_thread::get_id();
            });
        // The blocks write order and worker without a lock, so the test may read them only after
        // this wait.
        queue.WaitUntilIdle();
        EXPECT_EQ(20u, order.size());
        EXPECT_NE(std::this_thread::get_id(), worker);
        queue.Async([&] { loop.Perform([&] { order.push_back(-1); }); });
    } // the destructor runs what is queued
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i, order[i]);
    // The -1 is still missing: the worker only posted it, and it is added when the loop takes its
    // turn.
    EXPECT_EQ(20u, order.size());
    loop.RunOnce();
    EXPECT_EQ(-1, order.back());
}
