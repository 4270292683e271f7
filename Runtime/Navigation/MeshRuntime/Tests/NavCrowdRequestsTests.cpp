/*
 * Tests how a destination travels through NavCrowd: RequestTarget or NudgeTarget records one
 * request per agent slot, UpdateTargetRequests starts its search in the shared path queue, and a
 * finished result is joined to the end of the agent's corridor. Some tests give the crowd no
 * search iterations and run its path queue themselves, which lets them change the agent between
 * the start of a search and the collection of its result. The last tests cover the timer that
 * picks which corridor is optimised, and the merge of visited polygons into a path.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-crowd.h"

namespace navcrowdtest_requests
{
// Scans the request list for the agent's slot and returns null when it has no request left. The
// pointer leads into the crowd's own list, so fetch it again after each UpdateTargetRequests.
const CrowdTargetRequest* RequestOf(const NavCrowd& crowd, int slot)
{
    for (int i = 0; i < crowd.GetRequestCount(); ++i)
        if (crowd.GetRequests()[i].slot == slot)
            return &crowd.GetRequests()[i];
    return nullptr;
}

// Copies the corridor's polygons, so that a whole path can be compared in one expectation.
std::vector<NavPolyRef> PathOf(const NavCorridor& corridor)
{
    return std::vector<NavPolyRef>(corridor.GetPath(), corridor.GetPath() + corridor.GetPathCount());
}

// A strip of cells one row deep along x.
navcrowdtest::CrowdGridDesc Strip(int cells)
{
    navcrowdtest::CrowdGridDesc desc;
    desc.cellsX = cells;
    desc.cellsZ = 1;
    return desc;
}
} // namespace navcrowdtest_requests

TEST(NavCrowdRequests, ASecondDestinationInOneFrameOverwritesTheFirst)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(0, 0), navcrowdtest::AgentParams()));
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(5, 5), grid.Centre(5, 5)));
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(7, 2), grid.Centre(7, 2)));
    ASSERT_EQ(1, crowd.GetRequestCount());
    const CrowdTargetRequest& request = crowd.GetRequests()[0];
    EXPECT_EQ(CrowdRequestState::RequestPending, request.state);
    EXPECT_EQ(grid.Cell(7, 2), request.targetPoly);
    EXPECT_EQ(grid.Centre(7, 2), request.targetPoint);
    // The prefix starts as the target polygon alone. The second request has replaced the first
    // one's prefix instead of adding to it.
    EXPECT_EQ(1, request.prefixCount);
    EXPECT_EQ(grid.Cell(7, 2), request.prefix[0]);
    // The agent counts as walking from the moment of the request, before any path has been found.
    EXPECT_EQ(CrowdAgentState::Walking, crowd.GetAgent(slot)->state);
    EXPECT_EQ(1, crowd.GetAgent(slot)->requestPending);

    // On this small grid one call is enough to search, collect the result and install it.
    crowd.UpdateTargetRequests();
    EXPECT_EQ(0, crowd.GetRequestCount());
    const NavCorridor& corridor = crowd.GetAgent(slot)->corridor;
    EXPECT_EQ(grid.Cell(0, 0), corridor.GetFirstPoly());
    EXPECT_EQ(grid.Cell(7, 2), corridor.GetLastPoly());
    EXPECT_EQ(grid.Centre(7, 2), corridor.GetTarget());
    EXPECT_FALSE(corridor.IsPartial());
    EXPECT_FALSE(corridor.IsStale());
    EXPECT_EQ(0, crowd.GetAgent(slot)->requestPending);
}

TEST(NavCrowdRequests, AnAgentOnALinkKeepsItsStateWhenGivenADestination)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(0, 0), navcrowdtest::AgentParams()));
    // The state is set by hand. Neither RequestTarget nor NudgeTarget may turn it into Walking,
    // since that would break off the crossing halfway.
    crowd.GetAgent(slot)->state = CrowdAgentState::OnOffMeshLink;
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(5, 5), grid.Centre(5, 5)));
    EXPECT_EQ(CrowdAgentState::OnOffMeshLink, crowd.GetAgent(slot)->state);
    ASSERT_TRUE(crowd.NudgeTarget(slot, grid.Cell(5, 5), grid.Centre(5, 5)));
    EXPECT_EQ(CrowdAgentState::OnOffMeshLink, crowd.GetAgent(slot)->state);
    EXPECT_EQ(1, crowd.GetRequestCount());
}

TEST(NavCrowdRequests, ANinthConcurrentRequestWaitsForASearchSlot)
{
    // Long detours keep the eight searches busy for a few frames.
    navcrowdtest::CrowdGridDesc desc;
    desc.cellsX = 24;
    desc.cellsZ = 24;
    // Blocked cells are numbered z * 24 + x, so this adds 12, 36 and so on up to 540. Only cell
    // (12, 23) stays open, and each route has to climb to the last row and come down again.
    for (int z = 0; z < 23; ++z)
        desc.blocked.push_back(z * 24 + 12); // a wall at x = 12 with a gap at the top
    navcrowdtest::CrowdGridMesh grid(desc);
    ASSERT_NE(nullptr, grid.mesh);
    NavCrowd crowd;
    // The last argument is the iteration budget for one update. 20 iterations leave all eight
    // searches unfinished after the first call, so no slot comes free for the ninth request.
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh, 16, 20));
    int slots[9];
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_TRUE(crowd.AddAgent(slots[i], grid.Centre(i, 0), navcrowdtest::AgentParams()));
        ASSERT_TRUE(crowd.RequestTarget(slots[i], grid.Cell(20, i), grid.Centre(20, i)));
    }
    crowd.UpdateTargetRequests();
    ASSERT_EQ(9, crowd.GetRequestCount());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CrowdRequestState::RequestSearching, navcrowdtest_requests::RequestOf(crowd, slots[i])->state) << i;
    // With the queue full, the ninth request gets handle 0 and stays pending, to be tried again in
    // a later update.
    const CrowdTargetRequest* ninth = navcrowdtest_requests::RequestOf(crowd, slots[8]);
    EXPECT_EQ(CrowdRequestState::RequestPending, ninth->state);
    EXPECT_EQ(0u, ninth->searchHandle);

    // Records whether the ninth request was ever seen searching, which shows that it got a slot in
    // the end. The limit of 200 frames keeps a stuck request from hanging the test.
    bool queued = false;
    for (int frame = 0; frame < 200 && crowd.GetRequestCount() > 0; ++frame)
    {
        crowd.UpdateTargetRequests();
        if (const CrowdTargetRequest* r = navcrowdtest_requests::RequestOf(crowd, slots[8]))
            queued = queued || r->state == CrowdRequestState::RequestSearching;
    }
    EXPECT_TRUE(queued);
    EXPECT_EQ(0, crowd.GetRequestCount());
    for (int i = 0; i < 9; ++i)
    {
        const NavCorridor& corridor = crowd.GetAgent(slots[i])->corridor;
        EXPECT_EQ(grid.Cell(20, i), corridor.GetLastPoly()) << i;
        // Through the gap the shortest way is 67 cells for agent 0 and 51 for agent 8, so 20 is a
        // loose lower bound.
        EXPECT_GT(corridor.GetPathCount(), 20) << i;
    }
}

TEST(NavCrowdRequests, TheRequestListHoldsOneRequestPerAgentUpToTheCapacity)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slots[4];
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(crowd.AddAgent(slots[i], grid.Centre(i, 0), navcrowdtest::AgentParams()));
        ASSERT_TRUE(crowd.RequestTarget(slots[i], grid.Cell(6, 6), grid.Centre(6, 6)));
    }
    // The request list is as long as the agent capacity; a removed agent's request stays until the update.
    crowd.RemoveAgent(slots[3]);
    int another;
    // The freed slot 3 is handed out again. Requests are matched by slot number, so the one left
    // by the removed agent is overwritten and the list stays at four.
    ASSERT_TRUE(crowd.AddAgent(another, grid.Centre(5, 0), navcrowdtest::AgentParams()));
    EXPECT_EQ(3, another);
    EXPECT_TRUE(crowd.RequestTarget(another, grid.Cell(6, 6), grid.Centre(6, 6))); // reuses the slot's request
    EXPECT_EQ(4, crowd.GetRequestCount());
    // Slots outside the agents in use are refused by both calls: -1 is negative and 7 is past the
    // four agents.
    EXPECT_FALSE(crowd.RequestTarget(-1, grid.Cell(6, 6), grid.Centre(6, 6)));
    EXPECT_FALSE(crowd.NudgeTarget(7, grid.Cell(6, 6), grid.Centre(6, 6)));
}

TEST(NavCrowdRequests, AJoinedPathIsCutToTwoHundredFiftySix)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest_requests::Strip(320));
    ASSERT_NE(nullptr, grid.mesh);
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh, 4, 0)); // no iterations: searches wait for the test
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(199, 0), navcrowdtest::AgentParams()));
    // The search starts at the corridor's end, cell 199, and runs to cell 298, which makes a
    // result of 100 polygons.
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(298, 0), grid.Centre(298, 0)));
    crowd.UpdateTargetRequests();
    ASSERT_EQ(CrowdRequestState::RequestSearching, crowd.GetRequests()[0].state);

    // Meanwhile the agent walked back: its corridor is now cells 0..199.
    std::vector<NavPolyRef> walked;
    for (int x = 0; x < 200; ++x)
        walked.push_back(grid.Cell(x, 0));
    NavCorridor& corridor = crowd.GetAgent(slot)->corridor;
    // The corridor must still end at cell 199, because a result is joined only where its first
    // polygon is the corridor's last. Reset puts the start at cell 0 before SetPath lays the 200
    // cells from there.
    corridor.Reset(walked[0], grid.Centre(0, 0));
    corridor.SetPath(grid.Centre(199, 0), grid.query, walked.data(), 200, false);

    // The crowd has no iterations to give, so the test runs the queue itself. The next
    // UpdateTargetRequests then finds the result ready.
    crowd.GetPathQueue().Update(100000);
    crowd.UpdateTargetRequests();
    EXPECT_EQ(0, crowd.GetRequestCount());
    const std::vector<NavPolyRef> path = navcrowdtest_requests::PathOf(corridor);
    // Corridor and result share cell 199, so the joined path would need 199 + 100 = 299 entries.
    // 256 are kept: cells 0 to 198, then 57 of the result, cells 199 to 255.
    ASSERT_EQ(256u, path.size()); // 199 + 57
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(grid.Cell(x, 0), path[x]) << x;
    // The target is pulled onto the last polygon kept.
    EXPECT_NEAR(256.0f, corridor.GetTarget().x, 1e-3f);
    EXPECT_NEAR(0.5f, corridor.GetTarget().z, 1e-3f);
}

TEST(NavCrowdRequests, AResultNoLongerStartingAtTheCorridorEndIsDropped)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest_requests::Strip(16));
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh, 4, 0));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(4, 0), navcrowdtest::AgentParams()));
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(12, 0), grid.Centre(12, 0)));
    crowd.UpdateTargetRequests();
    NavCorridor& corridor = crowd.GetAgent(slot)->corridor;
    // The agent was put elsewhere while the search ran.
    corridor.Reset(grid.Cell(1, 0), grid.Centre(1, 0));
    // The result runs from cell 4 to cell 12, but the corridor now ends at cell 1. Joining them
    // would leave a gap, so the result is thrown away, the request is closed and the corridor
    // stays as it was.
    crowd.GetPathQueue().Update(1000);
    crowd.UpdateTargetRequests();
    EXPECT_EQ(0, crowd.GetRequestCount());
    EXPECT_EQ(0, crowd.GetAgent(slot)->requestPending);
    EXPECT_EQ((std::vector<NavPolyRef>{grid.Cell(1, 0)}), navcrowdtest_requests::PathOf(corridor));
}

TEST(NavCrowdRequests, AMaskChangeDuringTheSearchMakesTheInstalledCorridorStale)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest_requests::Strip(16));
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh, 4, 0));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 0), navcrowdtest::AgentParams()));
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(12, 0), grid.Centre(12, 0)));
    crowd.UpdateTargetRequests(); // the search has begun, no iterations yet
    ASSERT_TRUE(NavStatusInProgress(crowd.GetPathQueue().GetStatus(crowd.GetRequests()[0].searchHandle)));

    NavCrowdAgentParams params = navcrowdtest::AgentParams();
    params.walkableMask = 0x7u; // the polygons' flag 1 still passes
    // Changing the mask while the search runs marks its result as out of date. The path, cells 1
    // to 12, is installed all the same, but with stamp 0, and by that the corridor counts as
    // stale.
    crowd.UpdateAgentParameters(slot, params);
    crowd.GetPathQueue().Update(1000);
    crowd.UpdateTargetRequests();
    const NavCorridor& corridor = crowd.GetAgent(slot)->corridor;
    EXPECT_EQ(12, corridor.GetPathCount());
    EXPECT_EQ(0u, corridor.GetMeshStamp());
    EXPECT_TRUE(corridor.IsStale());
}

TEST(NavCrowdRequests, AFailedSearchInvalidatesTheCorridor)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest_requests::Strip(8));
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 0), navcrowdtest::AgentParams()));
    ASSERT_TRUE(crowd.RequestTarget(slot, 0x7FFFFFFu, grid.Centre(6, 0))); // no such polygon
    // The search cannot begin, and the same call already closes the request. The corridor becomes
    // invalid instead of passing for a good path to the old place.
    crowd.UpdateTargetRequests();
    EXPECT_EQ(0, crowd.GetRequestCount());
    EXPECT_FALSE(crowd.GetAgent(slot)->corridor.IsValid());
}

TEST(NavCrowdRequests, NudgesMoveTheTargetOrTheRequestedPoint)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest_requests::Strip(16));
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 0), navcrowdtest::AgentParams()));
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(8, 0), grid.Centre(8, 0)));
    crowd.UpdateTargetRequests();
    const NavCorridor& corridor = crowd.GetAgent(slot)->corridor;
    ASSERT_EQ(grid.Cell(8, 0), corridor.GetLastPoly());

    // A nudge alone slides the corridor's end.
    ASSERT_TRUE(crowd.NudgeTarget(slot, grid.Cell(10, 0), grid.Centre(10, 0)));
    // With no request outstanding, the nudge creates one of its own kind. It moves the corridor's
    // end from cell 8 to cell 10 and leaves the start alone.
    EXPECT_EQ(CrowdRequestState::RequestNudgeOnly, crowd.GetRequests()[0].state);
    crowd.UpdateTargetRequests();
    EXPECT_EQ(0, crowd.GetRequestCount());
    EXPECT_EQ(grid.Cell(10, 0), corridor.GetLastPoly());
    EXPECT_NEAR(10.5f, corridor.GetTarget().x, 1e-4f);

    // A nudge on a pending request moves the requested point and grows the prefix.
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(12, 0), grid.Centre(12, 0)));
    ASSERT_TRUE(crowd.NudgeTarget(slot, grid.Cell(14, 0), grid.Centre(14, 0)));
    crowd.UpdateTargetRequests();
    EXPECT_EQ(0, crowd.GetRequestCount());
    EXPECT_EQ(grid.Cell(14, 0), corridor.GetLastPoly());
    EXPECT_NEAR(14.5f, corridor.GetTarget().x, 1e-4f);
    // Cells 1 to 14 are 14 polygons, so neither the join at the old end, cell 10, nor the grown
    // prefix has left a cell in twice.
    EXPECT_EQ(14, corridor.GetPathCount());
}

TEST(NavCrowdTopology, OnlyTheLongestWaitAboveHalfASecondIsOptimised)
{
    // Prepare first adds dt to the timers of walking agents, then resets the longest one to 0 if
    // it is above 0.5. In the third case 0.3 and 0.4 grow by 0.25 to 0.55 and 0.65, so the second
    // agent is served and the first keeps 0.55. A wait of exactly 0.5 is not enough.
    struct Case
    {
        const char* name;
        float waitA, waitB, dt;
        float afterA, afterB; // the timers afterwards
    };
    const Case cases[] = {
        {"0.6 against 0.9", 0.6f, 0.9f, 0.0f, 0.6f, 0.0f},
        {"a tie goes to the first", 0.9f, 0.9f, 0.0f, 0.0f, 0.9f},
        {"dt counts first", 0.3f, 0.4f, 0.25f, 0.55f, 0.0f},
        {"neither above 0.5", 0.2f, 0.5f, 0.0f, 0.2f, 0.5f},
    };
    for (const Case& c : cases)
    {
        navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
        NavCrowd crowd;
        ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
        int a, b, idle;
        ASSERT_TRUE(crowd.AddAgent(a, grid.Centre(0, 1), navcrowdtest::AgentParams()));
        ASSERT_TRUE(crowd.AddAgent(b, grid.Centre(0, 4), navcrowdtest::AgentParams()));
        ASSERT_TRUE(crowd.AddAgent(idle, grid.Centre(0, 6), navcrowdtest::AgentParams()));
        const int slots[] = {a, b, idle};
        for (int s : slots)
        {
            NavCrowdAgent& agent = *crowd.GetAgent(s);
            const int row = s == a ? 1 : (s == b ? 4 : 6);
            // Each path starts in the cell where its agent was added. It has four polygons because
            // a corridor of two does not take part in the wait, as the next test shows.
            const NavPolyRef path[4] = {grid.Cell(0, row), grid.Cell(1, row), grid.Cell(2, row), grid.Cell(3, row)};
            agent.corridor.SetPath(grid.Centre(3, row), grid.query, path, 4, false);
            agent.state = s == idle ? CrowdAgentState::Idle : CrowdAgentState::Walking;
        }
        crowd.GetAgent(a)->topologyTimer = c.waitA;
        crowd.GetAgent(b)->topologyTimer = c.waitB;
        crowd.GetAgent(idle)->topologyTimer = 5.0f; // not walking: never counted
        ASSERT_TRUE(crowd.Prepare(c.dt, nullptr));
        EXPECT_FLOAT_EQ(c.afterA, crowd.GetAgent(a)->topologyTimer) << c.name;
        EXPECT_FLOAT_EQ(c.afterB, crowd.GetAgent(b)->topologyTimer) << c.name;
        EXPECT_FLOAT_EQ(5.0f, crowd.GetAgent(idle)->topologyTimer) << c.name;
    }
}

TEST(NavCrowdTopology, CorridorsOfTwoPolygonsDoNotWait)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(0, 0), navcrowdtest::AgentParams()));
    NavCrowdAgent& agent = *crowd.GetAgent(slot);
    const NavPolyRef path[2] = {grid.Cell(0, 0), grid.Cell(1, 0)};
    agent.corridor.SetPath(grid.Centre(1, 0), grid.query, path, 2, false);
    agent.state = CrowdAgentState::Walking;
    // If this corridor took part, the timer would reach 0.7 + 0.5 = 1.2 and be reset to 0. An
    // unchanged 0.7 rules out both the addition and the reset.
    agent.topologyTimer = 0.7f;
    ASSERT_TRUE(crowd.Prepare(0.5f, nullptr));
    EXPECT_FLOAT_EQ(0.7f, agent.topologyTimer);
}

TEST(NavCrowdMerge, StartMovedKeepsTheStoodOnPolygonFirst)
{
    const NavPolyRef A = 11, B = 12, C = 13, D = 14;
    // The visited list holds the polygons walked through, with the one now stood on last. After A,
    // D, B the path A, B, C is cut to B, C. After A, D the agent has left the path at A, so D goes
    // in front and the path grows to D, A, B, C.
    struct Case
    {
        std::vector<NavPolyRef> visited, expected;
    };
    const Case cases[] = {
        {{A, D, B}, {B, C}},
        {{A, D}, {D, A, B, C}},
        {{D}, {A, B, C}}, // nothing shared: unchanged
    };
    for (const Case& c : cases)
    {
        // The array has room for eight entries, since the merged path can be longer than the three
        // that went in.
        NavPolyRef path[8] = {A, B, C};
        const int n = MergePathStartMoved(path, 3, 8, c.visited.data(), int(c.visited.size()));
        EXPECT_EQ(c.expected, std::vector<NavPolyRef>(path, path + n));
    }
}
