/*
 * Tests CrowdPathQueue on strips of cells one row deep, where the shortest way between two cells
 * passes through each cell between them, so path lengths are known beforehand. Searches go in
 * through Request, which returns a handle or 0; Update spends an iteration budget on them, and
 * GetResult hands over the path and frees the slot. The tests drive the queue by hand, with no
 * crowd around it, so the number passed to Update decides how far a search has come.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavPathQueue.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-crowd.h"

namespace navcrowdtest_queue
{
navcrowdtest::CrowdGridDesc Strip(int cells)
{
    navcrowdtest::CrowdGridDesc desc;
    desc.cellsX = cells;
    desc.cellsZ = 1;
    return desc;
}

uint32_t Search(CrowdPathQueue& queue, const navcrowdtest::CrowdGridMesh& grid, int from, int to)
{
    return queue.Request(grid.Cell(from, 0), grid.Cell(to, 0), grid.Centre(from, 0), grid.Centre(to, 0),
                         dtQueryFilter());
}
} // namespace navcrowdtest_queue

TEST(NavCrowdPathQueue, EightSlotsThenZero)
{
    const navcrowdtest::CrowdGridMesh grid(navcrowdtest_queue::Strip(16));
    CrowdPathQueue queue;
    EXPECT_EQ(0u, navcrowdtest_queue::Search(queue, grid, 0, 5)); // not initialised
    ASSERT_TRUE(queue.Initialize(256, 4096, grid.mesh));
    std::vector<uint32_t> handles;
    for (int i = 0; i < 8; ++i)
        handles.push_back(navcrowdtest_queue::Search(queue, grid, 0, 5 + i));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}), handles);
    // All eight slots hold a search that nobody has collected, so the ninth request is turned away
    // with 0.
    EXPECT_EQ(0u, navcrowdtest_queue::Search(queue, grid, 0, 3));
    for (uint32_t h : handles)
        EXPECT_EQ(0u, queue.GetStatus(h)); // not started
    // 99 was not given out and 0 is the refusal value. Both read as NavFailure, which differs from
    // the status 0 of a search that is still waiting.
    EXPECT_EQ(NavFailure, queue.GetStatus(99));
    EXPECT_EQ(NavFailure, queue.GetStatus(0));
}

TEST(NavCrowdPathQueue, HandlesSkipZeroWhenTheyWrap)
{
    const navcrowdtest::CrowdGridMesh grid(navcrowdtest_queue::Strip(8));
    CrowdPathQueue queue;
    ASSERT_TRUE(queue.Initialize(256, 4096, grid.mesh));
    // 0xFFFFFFFF + 1 wraps to 0, which callers read as a refused request, so the handle after the
    // largest must be 1.
    queue.SetNextHandle(0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, navcrowdtest_queue::Search(queue, grid, 0, 5));
    EXPECT_EQ(1u, navcrowdtest_queue::Search(queue, grid, 0, 5));
}

TEST(NavCrowdPathQueue, TheBudgetIsSharedAndAResultWaitsThreeUpdates)
{
    const navcrowdtest::CrowdGridMesh grid(navcrowdtest_queue::Strip(40));
    CrowdPathQueue queue;
    ASSERT_TRUE(queue.Initialize(256, 4096, grid.mesh));
    const uint32_t first = navcrowdtest_queue::Search(queue, grid, 0, 39);
    const uint32_t second = navcrowdtest_queue::Search(queue, grid, 0, 30);
    // Two iterations do not finish a 40-polygon search: the first keeps the head.
    queue.Update(2);
    EXPECT_TRUE(NavStatusInProgress(queue.GetStatus(first)));
    EXPECT_EQ(0u, queue.GetStatus(second));
    EXPECT_EQ(0, queue.GetHead());
    // A budget of 1000 covers both searches: what the first leaves over goes to the second within
    // the same call.
    queue.Update(1000);
    ASSERT_TRUE(NavStatusSucceeded(queue.GetStatus(first)));
    ASSERT_TRUE(NavStatusSucceeded(queue.GetStatus(second)));
    EXPECT_NE(0u, queue.GetSearch(0).meshStamp);

    std::vector<NavPolyRef> path(256);
    int count = 0;
    uint32_t stamp = 0;
    ASSERT_TRUE(NavStatusSucceeded(queue.GetResult(first, path.data(), count, stamp, 10)));
    EXPECT_EQ(10, count); // cut to the caller's capacity
    EXPECT_EQ(grid.Cell(0, 0), path[0]);
    EXPECT_EQ(uint32_t(grid.mesh->revision()), stamp);
    EXPECT_EQ(NavFailure, queue.GetStatus(first)); // fetched: free
    EXPECT_TRUE(NavStatusFailed(queue.GetResult(first, path.data(), count, stamp, 256)));

    // Not collected: kept through two more updates, gone at the third.
    queue.Update(100);
    queue.Update(100);
    EXPECT_TRUE(NavStatusSucceeded(queue.GetStatus(second)));
    queue.Update(100);
    EXPECT_EQ(NavFailure, queue.GetStatus(second));
}

TEST(NavCrowdPathQueue, InvalidateStalesOnlyASearchUnderWay)
{
    const navcrowdtest::CrowdGridMesh grid(navcrowdtest_queue::Strip(40));
    CrowdPathQueue queue;
    ASSERT_TRUE(queue.Initialize(256, 4096, grid.mesh));
    const uint32_t running = navcrowdtest_queue::Search(queue, grid, 0, 39);
    queue.Update(2);
    ASSERT_TRUE(NavStatusInProgress(queue.GetStatus(running)));
    queue.Invalidate(running);
    queue.Update(1000);
    std::vector<NavPolyRef> path(256);
    int count = 0;
    // Set to 7 so that the 0 expected below must have been written by GetResult.
    uint32_t stamp = 7;
    // Invalidate does not stop the search. The whole path of 40 cells still arrives, but with
    // stamp 0, which tells the caller that it is out of date.
    ASSERT_TRUE(NavStatusSucceeded(queue.GetResult(running, path.data(), count, stamp, 256)));
    EXPECT_EQ(40, count);
    EXPECT_EQ(0u, stamp);

    const uint32_t done = navcrowdtest_queue::Search(queue, grid, 0, 3);
    queue.Update(1000);
    queue.Invalidate(done); // finished: nothing to stale
    ASSERT_TRUE(NavStatusSucceeded(queue.GetResult(done, path.data(), count, stamp, 256)));
    EXPECT_NE(0u, stamp);
}

TEST(NavCrowdPathQueue, ASearchThatCannotBeginFails)
{
    const navcrowdtest::CrowdGridMesh grid(navcrowdtest_queue::Strip(8));
    CrowdPathQueue queue;
    ASSERT_TRUE(queue.Initialize(256, 4096, grid.mesh));
    // A zero first argument and a null mesh are each refused. The queue is then initialised
    // properly again before the test goes on.
    EXPECT_FALSE(queue.Initialize(0, 4096, grid.mesh));
    EXPECT_FALSE(queue.Initialize(256, 4096, nullptr));
    ASSERT_TRUE(queue.Initialize(256, 4096, grid.mesh));
    // Polygon 0 is no valid start. Request still gives out a handle, and the failure shows in the
    // status after the next Update.
    const uint32_t bad = queue.Request(0, grid.Cell(3, 0), grid.Centre(0, 0), grid.Centre(3, 0), dtQueryFilter());
    queue.Update(100);
    EXPECT_TRUE(NavStatusFailed(queue.GetStatus(bad)));
    std::vector<NavPolyRef> path(4);
    int count = 5;
    uint32_t stamp = 0;
    // GetResult succeeds for a failed search, because the handle is known; the failure shows as an
    // empty path. The count starts at 5 to prove that it is overwritten.
    EXPECT_TRUE(NavStatusSucceeded(queue.GetResult(bad, path.data(), count, stamp, 4)));
    EXPECT_EQ(0, count);
}
