/*
 * Unit tests for the crowd: how work is split into jobs, how agent and obstacle slots are managed,
 * and how agents move over the mesh. Most tests build a grid mesh of 8 by 8 unit cells, set a
 * crowd up on it, add an agent and then check what a call leaves behind. Many write agent fields
 * by hand to reach a state directly instead of simulating up to it. The frame tests at the end go
 * the whole way, from a target request through repeated updates to the resulting position. There
 * is no shared fixture: a test builds the grid and crowd it uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "Runtime/Core/Jobs/ScopedJobScheduler.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-crowd.h"

namespace navcrowdtest_slots
{
// The slots the free list hands out next, in order (walked, not taken).
std::vector<int> FreeList(const NavCrowd& crowd)
{
    std::vector<int> out;
    // A free slot has no neighbours, so its neighbourCount holds the index of the next free slot
    // instead. The list ends at an index equal to the capacity: with 8 slots, slot 7 stores 8. The
    // limit of 64 entries ends the walk if a broken list loops back on itself.
    for (int i = crowd.GetFreeHead(); i < crowd.GetAgentCapacity() && out.size() < 64;
         i = crowd.GetAgent(i)->neighbourCount)
        out.push_back(i);
    return out;
}
} // namespace navcrowdtest_slots

// The expected counts are the smallest of active / 50 rounded down, 4 x workers + 4, and 16, but
// at least 1. For 800 agents, 2 workers give min(16, 12, 16) = 12 and 3 workers give min(16, 16,
// 16) = 16. Zero workers is a case of its own, because the formula alone would still allow 4 jobs.
TEST(NavCrowdJobs, JobCountFollowsAgentsAndWorkers)
{
    struct Case
    {
        int active, workers, jobs;
    };
    const Case cases[] = {
        {49, 0, 1}, {49, 2, 1}, {49, 8, 1}, {49, 127, 1}, // below 50 agents: one job whatever the workers
        {800, 2, 12},                                     // 4 x 2 + 4
        {2000, 8, 16},                                    // the 16-job ceiling
        {800, 0, 1},  {5000, 0, 1},                       // no workers
        {50, 1, 1},   {100, 1, 2}, {149, 1, 2}, {160, 8, 3}, // active / 50
        {2000, 1, 8}, {800, 3, 16}, {0, 4, 1}, {-5, 4, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.jobs, CrowdJobCount(c.active, c.workers)) << c.active << " agents, " << c.workers << " workers";
}

// The overload without a worker count has to take it from the current scheduler. Each scheduler
// sits in its own block so that the first is destroyed before the second is created. The expected
// values are those of the table above for 0 and 2 workers.
TEST(NavCrowdJobs, JobCountReadsTheScheduler)
{
    {
        ScopedJobScheduler none(0);
        EXPECT_EQ(1, CrowdJobCount(800));
    }
    {
        ScopedJobScheduler two(2);
        EXPECT_EQ(12, CrowdJobCount(800));
        EXPECT_EQ(1, CrowdJobCount(49));
    }
}

// Every group gets count / jobs agents, and the remainder goes one each to the last groups. For
// 100 agents in 12 jobs that is 8 each with 4 left over, so the last four groups hold 9. With
// fewer agents than jobs, as in 3 over 4, the first group is empty.
TEST(NavCrowdJobs, GroupsAreContiguousAndDifferByAtMostOne)
{
    struct Case
    {
        int count, jobs;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {10, 3, {3, 3, 4}},
        {5, 1, {5}},
        {800, 16, std::vector<int>(16, 50)},
        {100, 12, {8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9}},
        {3, 4, {0, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> indices(c.count);
        std::iota(indices.begin(), indices.end(), 100);
        const CrowdAgentGroup all = {nullptr, nullptr, indices.data(), c.count};
        CrowdAgentGroup groups[kCrowdMaxJobs];
        SplitAgentGroups(all, c.jobs, groups);
        // The smallest starts at the full count and the largest at 0, so that the first group
        // replaces both unless it already equals them.
        int next = 0, total = 0, smallest = c.count, largest = 0;
        for (int k = 0; k < c.jobs; ++k)
        {
            // Comparing addresses shows that the groups point into the caller's array and hold no
            // copies, so that array must outlive them. An empty group still has to point at the
            // place where the next one starts.
            EXPECT_EQ(indices.data() + next, groups[k].indices) << c.count << "/" << c.jobs << " group " << k;
            next += groups[k].count;
            total += groups[k].count;
            smallest = std::min(smallest, groups[k].count);
            largest = std::max(largest, groups[k].count);
        }
        EXPECT_EQ(c.count, total);
        EXPECT_LE(largest - smallest, 1);
        for (int k = 0; k < c.jobs; ++k)
                EXPECT_EQ(c.sizes[k], groups[k].count) << c.count << "/" << c.jobs << " group " << k;
    }
}

// Growth must append the new slots behind the agents already stored, since their indices are
// handles that callers keep. Agent slots are then reused as a stack, with each removal pushing its
// slot onto the head of the free list.
TEST(NavCrowd, AFifthAgentDoublesTheCapacityAndFreedSlotsComeBackLastFreedFirst)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    ASSERT_NE(nullptr, grid.mesh);
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    EXPECT_EQ(4, crowd.GetAgentCapacity());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), navcrowdtest_slots::FreeList(crowd));

    int slots[5];
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(crowd.AddAgent(slots[i], grid.Centre(i, 0), navcrowdtest::AgentParams()));
        EXPECT_EQ(i, slots[i]);
    }
    EXPECT_EQ(8, crowd.GetAgentCapacity());
    // Growing from 4 to 8 adds slots 4 to 7 to the list. The fifth agent took slot 4 at once,
    // which leaves three.
    EXPECT_EQ((std::vector<int>{5, 6, 7}), navcrowdtest_slots::FreeList(crowd));

    int first = 1, second = 3;
    crowd.RemoveAgent(first);
    crowd.RemoveAgent(second);
    EXPECT_EQ(-1, first);
    EXPECT_EQ(-1, second);
    // Slot 1 was freed first and slot 3 after it, so 3 is now the head and links to 1, which links
    // to the old head 5.
    EXPECT_EQ((std::vector<int>{3, 1, 5, 6, 7}), navcrowdtest_slots::FreeList(crowd));

    const int expected[] = {3, 1, 5};
    for (int e : expected)
    {
        // The start value is neither a slot nor the -1 of a failed call, so a call that forgets to
        // write the slot is noticed.
        int slot = -7;
        ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(6, 6), navcrowdtest::AgentParams()));
        EXPECT_EQ(e, slot);
        EXPECT_TRUE(crowd.GetAgent(slot)->active);
    }
    // Six agents are alive at this point, so the freed slots were enough and no second doubling
    // took place.
    EXPECT_EQ(8, crowd.GetAgentCapacity());
}

// A failed add must not consume a slot. The nearest polygon therefore has to be found before the
// free list changes, or the slot has to be put back.
TEST(NavCrowd, AddingAnAgentBeyondTheExtentsFailsAndLeavesTheFreeList)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int kept;
    ASSERT_TRUE(crowd.AddAgent(kept, grid.Centre(0, 0), navcrowdtest::AgentParams()));
    // Slot 0 is taken by the first agent, so the list being compared is not simply that of a new
    // crowd.
    const std::vector<int> before = navcrowdtest_slots::FreeList(crowd);

    // Extents are (1, 0.75, 1) for radius 0.5.
    const Vector3f farAway[] = {Vector3f(4.0f, 0.0f, 9.2f), Vector3f(-1.2f, 0.0f, 4.0f), Vector3f(-1.5f, 0.0f, 9.5f),
                                Vector3f(100.0f, 0.0f, 4.0f)};
    // The mesh covers 0 to 8 in x and z, so the first point is 1.2 past its edge in z and the
    // second 1.2 before it in x. Both exceed the search extent of 1.
    for (const Vector3f& p : farAway)
    {
        int slot = 5;
        EXPECT_FALSE(crowd.AddAgent(slot, p, navcrowdtest::AgentParams())) << p.x << "," << p.y << "," << p.z;
        EXPECT_EQ(-1, slot);
        EXPECT_EQ(before, navcrowdtest_slots::FreeList(crowd));
    }
    // A mask no polygon passes finds nothing either.
    NavCrowdAgentParams masked = navcrowdtest::AgentParams();
    // The position is a cell centre, so distance cannot be the cause here; only the filter turns
    // the polygon down.
    masked.walkableMask = 0;
    int slot = 2;
    EXPECT_FALSE(crowd.AddAgent(slot, grid.Centre(3, 3), masked));
    EXPECT_EQ(before, navcrowdtest_slots::FreeList(crowd));

    // Within the extents: snapped onto the surface.
    ASSERT_TRUE(crowd.AddAgent(slot, Vector3f(4.0f, 0.5f, 8.6f), navcrowdtest::AgentParams()));
    // The point lies 0.6 past the edge z = 8 and 0.5 above the surface, which is inside the
    // extents of 1 and 0.75. It is moved to the closest point on the mesh, so z becomes 8 and y
    // becomes 0.
    EXPECT_FLOAT_EQ(8.0f, crowd.GetAgent(slot)->npos.z);
    EXPECT_FLOAT_EQ(0.0f, crowd.GetAgent(slot)->npos.y);
}

TEST(NavCrowd, AddedAgentStartsIdleOnItsPolygon)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(2, 5), navcrowdtest::AgentParams()));
    const NavCrowdAgent& agent = *crowd.GetAgent(slot);
    EXPECT_EQ(CrowdAgentState::Idle, agent.state);
    EXPECT_EQ(1, agent.active);
    EXPECT_EQ(1, agent.corridor.GetPathCount());
    EXPECT_EQ(grid.Cell(2, 5), agent.corridor.GetFirstPoly());
    EXPECT_EQ(kCrowdAgentPathCapacity, agent.corridor.GetCapacity());
    EXPECT_TRUE(agent.corridor.IsValid());
    // A negative value means that no distance is stored. GetRemainingDistance then works one out,
    // which is why it can return 0 below while this field is -1.
    EXPECT_EQ(-1.0f, agent.remainingDistance);
    EXPECT_EQ(0, agent.neighbourCount);
    EXPECT_EQ(0, agent.cornerCount);
    EXPECT_EQ(0u, crowd.GetTraversal(slot)->link);
    // One polygon, no corners: the distance to the target, which is the position itself.
    EXPECT_FLOAT_EQ(0.0f, crowd.GetRemainingDistance(slot));
}

// A crowd with slots but no mesh must refuse agents and still accept every other call here. The
// slot argument is set to -1 on failure, so a caller is not left with its old value.
TEST(NavCrowd, WithoutAMeshNoAgentIsAdded)
{
    NavCrowd crowd;
    ASSERT_TRUE(crowd.Initialize(4, 100));
    int slot = 3;
    EXPECT_FALSE(crowd.AddAgent(slot, Vector3f(), navcrowdtest::AgentParams()));
    EXPECT_EQ(-1, slot);
    EXPECT_FALSE(crowd.SetNavMesh(nullptr, 0.5f));
    // Operations on slots that hold no agent do nothing.
    int none = 2;
    // Slot 2 is in range but empty, and the caller's handle is still reset to -1. The calls below
    // cover a negative index, one past the range, and 4, the first index beyond the capacity.
    crowd.RemoveAgent(none);
    EXPECT_EQ(-1, none);
    crowd.StopAgent(-1);
    crowd.MoveAgent(9, Vector3f());
    EXPECT_FALSE(crowd.RelocateAgent(0));
    EXPECT_EQ(nullptr, crowd.GetAgent(4));
    EXPECT_TRUE(std::isinf(crowd.GetRemainingDistance(1)));
    crowd.Update(0.1f, nullptr);
}

// A planned path depends on which polygons the agent may cross, so a new mask puts it in doubt.
// Speed, radius, priority and update flags do not affect which polygons are allowed, and setting
// them must not cause a needless replan.
TEST(NavCrowd, OnlyAWalkableMaskChangeMakesAMultiPolygonCorridorStale)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    struct Case
    {
        const char* name;
        void (*change)(NavCrowdAgentParams&);
        bool stale;
    };
    const Case cases[] = {
        {"mask", [](NavCrowdAgentParams& p) { p.walkableMask = 0x3u; }, true},
        {"speed", [](NavCrowdAgentParams& p) { p.maxSpeed = 1.0f; }, false},
        {"radius", [](NavCrowdAgentParams& p) { p.radius = 0.2f; }, false},
        {"priority and flags", [](NavCrowdAgentParams& p) { p.priority = 3; p.updateFlags = 0; }, false},
        {"nothing", [](NavCrowdAgentParams&) {}, false},
    };
    for (const Case& c : cases)
    {
        int slot;
        ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(0, 0), navcrowdtest::AgentParams()));
        NavCrowdAgent& agent = *crowd.GetAgent(slot);
        // An added agent starts with a corridor of one polygon, which a mask change does not make
        // stale. The test therefore sets a path of three cells by hand before it changes anything.
        const NavPolyRef path[3] = {grid.Cell(0, 0), grid.Cell(1, 0), grid.Cell(2, 0)};
        agent.corridor.SetPath(grid.Centre(2, 0), grid.query, path, 3, false);
        ASSERT_FALSE(agent.corridor.IsStale());
        NavCrowdAgentParams params = navcrowdtest::AgentParams();
        c.change(params);
        crowd.UpdateAgentParameters(slot, params);
        EXPECT_EQ(c.stale, agent.corridor.IsStale()) << c.name;
        // The agent's query filter is kept separately from its parameters, so the update has to
        // carry the mask over to it in every case.
        EXPECT_EQ(params.walkableMask, crowd.GetAgentFilter(slot)->includeMask) << c.name;
        EXPECT_EQ(params.maxSpeed, agent.params.maxSpeed) << c.name;
        crowd.RemoveAgent(slot);
    }

    // A mask change on a one-polygon corridor without corners leaves it fresh.
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(0, 0), navcrowdtest::AgentParams()));
    NavCrowdAgentParams params = navcrowdtest::AgentParams();
    params.walkableMask = 0x1u;
    crowd.UpdateAgentParameters(slot, params);
    EXPECT_FALSE(crowd.GetAgent(slot)->corridor.IsStale());
}

// The type selects one of the presets 0 to 4, so it has to be limited wherever parameters come in,
// both on adding and on updating. Values above 4 become 4: 200 is kept as 4, while 3 stays 3.
TEST(NavCrowd, AvoidanceTypeIsClampedToTheFivePresets)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    struct Case
    {
        uint8_t given, kept;
    };
    const Case cases[] = {{0, 0}, {3, 3}, {4, 4}, {5, 4}, {200, 4}, {255, 4}};
    for (const Case& c : cases)
    {
        NavCrowdAgentParams params = navcrowdtest::AgentParams();
        params.avoidanceType = c.given;
        int slot;
        ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), params));
        EXPECT_EQ(c.kept, crowd.GetAgent(slot)->params.avoidanceType) << int(c.given);
        // Moving to type 1 first means the next update has to set and clamp the value itself.
        // Otherwise the check could pass on what AddAgent had already stored.
        params.avoidanceType = 1;
        crowd.UpdateAgentParameters(slot, params);
        params.avoidanceType = c.given;
        crowd.UpdateAgentParameters(slot, params);
        EXPECT_EQ(c.kept, crowd.GetAgent(slot)->params.avoidanceType) << int(c.given);
        crowd.RemoveAgent(slot);
    }
    // Preset indices outside 0..4 are refused.
    AvoidanceParams custom = DefaultAvoidanceParams();
    custom.patternRings = 1;
    crowd.SetAvoidanceParams(5, custom);
    crowd.SetAvoidanceParams(-1, custom);
    EXPECT_EQ(nullptr, crowd.GetAvoidanceParams(5));
    EXPECT_EQ(nullptr, crowd.GetAvoidanceParams(-1));
    // The default ring count is 3 and the custom one 1. Had the indices 5 and -1 been clamped
    // instead of refused, preset 4 or 0 would now report 1.
    for (int i = 0; i < kAvoidancePresetCount; ++i)
        EXPECT_EQ(3, crowd.GetAvoidanceParams(i)->patternRings) << i;
    crowd.SetAvoidanceParams(4, custom);
    EXPECT_EQ(1, crowd.GetAvoidanceParams(4)->patternRings);
}

// The filter has room for 32 area costs, so a larger count is cut to that and a count of zero or
// less copies nothing.
TEST(NavCrowd, AreaCostsCopyAtMostThirtyTwo)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), navcrowdtest::AgentParams()));
    std::vector<float> costs(40);
    // Cost i is i + 2, so area 0 receives 2 and area 31 receives 33. Both differ from the default
    // of 1, which shows whether an entry was written.
    std::iota(costs.begin(), costs.end(), 2.0f);
    struct Case
    {
        int count;
        float first, last; // costs 0 and 31 afterwards
    };
    const Case cases[] = {{0, 1.0f, 1.0f}, {-3, 1.0f, 1.0f}, {1, 2.0f, 1.0f}, {32, 2.0f, 33.0f}, {40, 2.0f, 33.0f}};
    // The filter is put back to its defaults for each case; without that, costs copied by an
    // earlier case would remain and hide a copy that was too short.
    for (const Case& c : cases)
    {
        *crowd.GetAgentFilter(slot) = dtQueryFilter();
        crowd.SetAgentAreaCosts(slot, costs.data(), c.count);
        EXPECT_EQ(c.first, crowd.GetAgentFilter(slot)->areaCost[0]) << c.count;
        EXPECT_EQ(c.last, crowd.GetAgentFilter(slot)->areaCost[31]) << c.count;
    }
}

// Obstacles need no mesh, so initialising the crowd is enough. Unlike agents, they take the lowest
// unused slot: after 1 and then 3 are removed, slot 1 comes back first, where the agents' free
// list would hand out 3.
TEST(NavCrowd, ObstacleSlotsGrowByDoublingAndReuseTheFirstUnused)
{
    NavCrowd crowd;
    ASSERT_TRUE(crowd.Initialize(4, 100));
    EXPECT_EQ(4, crowd.GetObstacleCapacity());
    int slots[5];
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(crowd.AddObstacle(slots[i]));
        EXPECT_EQ(i, slots[i]);
    }
    EXPECT_EQ(8, crowd.GetObstacleCapacity());
    EXPECT_EQ(5, crowd.GetObstacleCount());

    // A nonzero radius is left in the slot so that the check after reuse can tell a cleared record
    // from an old one.
    crowd.GetObstacle(slots[1])->radius = 2.0f;
    int removedA = 1, removedB = 3;
    crowd.RemoveObstacle(removedA);
    crowd.RemoveObstacle(removedB);
    EXPECT_EQ(-1, removedA);
    EXPECT_EQ(nullptr, crowd.GetObstacle(1));
    EXPECT_EQ(3, crowd.GetObstacleCount());
    int slot;
    ASSERT_TRUE(crowd.AddObstacle(slot));
    EXPECT_EQ(1, slot);
    EXPECT_EQ(0.0f, crowd.GetObstacle(slot)->radius); // zeroed on reuse
    ASSERT_TRUE(crowd.AddObstacle(slot));
    EXPECT_EQ(3, slot);
    int twice = 3;
    // The first call resets the handle to -1, so the second finds nothing to remove and the count
    // drops only once, from 5 to 4.
    crowd.RemoveObstacle(twice);
    crowd.RemoveObstacle(twice); // already -1
    EXPECT_EQ(4, crowd.GetObstacleCount());
}

// While an agent is crossing a link there is no corridor distance to measure, so infinity is
// reported. An idle agent on the same single polygon would get 0, which a caller could take for
// having arrived.
TEST(NavCrowd, RemainingDistanceOnALinkIsInfinite)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), navcrowdtest::AgentParams()));
    NavCrowdAgent& agent = *crowd.GetAgent(slot);
    agent.state = CrowdAgentState::OnOffMeshLink;
    EXPECT_EQ(std::numeric_limits<float>::infinity(), crowd.GetRemainingDistance(slot));
    agent.remainingDistance = 2.5f; // a stored distance wins
    EXPECT_EQ(2.5f, crowd.GetRemainingDistance(slot));
}

// Two records have to agree here: the link in the agent's traversal data and the crowd's set of
// occupied links. Finishing or removing the agent must clear the link from the set, or it would
// stay blocked for other agents.
TEST(NavCrowd, CompletingALinkFreesItAndPutsTheAgentAtItsEnd)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), navcrowdtest::AgentParams()));
    // The link is written straight into the traversal record, because the grid has no real link to
    // cross. Link 0 means that the agent is on none.
    crowd.SetTraversalLink(slot, 0x1234u);
    crowd.GetTraversal(slot)->end = Vector3f(6.0f, 0.0f, 6.5f);
    crowd.GetAgent(slot)->state = CrowdAgentState::OnOffMeshLink;
    ASSERT_TRUE(crowd.Prepare(0.0f, nullptr)); // refills the occupancy from the traversal records
    EXPECT_TRUE(crowd.IsLinkOccupied(0x1234u));

    crowd.CompleteOffMeshLink(slot);
    EXPECT_FALSE(crowd.IsLinkOccupied(0x1234u));
    EXPECT_EQ(0u, crowd.GetTraversal(slot)->link);
    EXPECT_EQ(CrowdAgentState::Walking, crowd.GetAgent(slot)->state);
    EXPECT_EQ(Vector3f(6.0f, 0.0f, 6.5f), crowd.GetAgent(slot)->npos);
    crowd.CompleteOffMeshLink(slot); // nothing to complete
    EXPECT_EQ(CrowdAgentState::Walking, crowd.GetAgent(slot)->state);

    // Removing an agent mid-crossing frees its link as well.
    crowd.SetTraversalLink(slot, 0x99u);
    crowd.OccupyLink(0x99u);
    // The agent's state is still Walking, so the removal has to find the link through the
    // traversal record and not through the state.
    crowd.RemoveAgent(slot);
    EXPECT_FALSE(crowd.IsLinkOccupied(0x99u));
}

// The corridor of an idle agent follows a move at once, and its corners are dropped because they
// were computed from the old position. A walking agent's corridor is left for the next update to
// bring along.
TEST(NavCrowd, MovingAnIdleAgentSlidesItsCorridorAndDropsCorners)
{
    navcrowdtest::CrowdGridDesc desc;
    // A blocked cell is given as z * 8 + x, so this is index 27.
    desc.blocked = {3 * 8 + 3}; // cell (3, 3)
    navcrowdtest::CrowdGridMesh grid(desc);
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 3), navcrowdtest::AgentParams()));
    NavCrowdAgent& agent = *crowd.GetAgent(slot);
    agent.cornerCount = 2;
    // Toward the hole: the slide stops at its wall x = 3.
    crowd.MoveAgent(slot, Vector3f(3.5f, 0.0f, 3.5f));
    EXPECT_EQ(0, agent.cornerCount);
    EXPECT_EQ(1, agent.corridor.GetPathCount());
    EXPECT_EQ(grid.Cell(2, 3), agent.corridor.GetFirstPoly());
    // The slide starts in cell (1, 3), crosses into cell (2, 3) and ends on the shared edge with
    // the hole. The requested x of 3.5 thus becomes 3, and the corridor is cut down to the cell it
    // stopped in.
    EXPECT_NEAR(3.0f, agent.npos.x, 1e-4f);
    EXPECT_EQ(agent.corridor.GetPosition(), agent.npos);
    EXPECT_EQ(-1.0f, agent.remainingDistance);

    // A walking agent only takes the point.
    agent.state = CrowdAgentState::Walking;
    agent.cornerCount = 1;
    const Vector3f before = agent.corridor.GetPosition();
    crowd.MoveAgent(slot, Vector3f(0.5f, 0.0f, 0.5f));
    EXPECT_EQ(Vector3f(0.5f, 0.0f, 0.5f), agent.npos);
    EXPECT_EQ(before, agent.corridor.GetPosition());
    EXPECT_EQ(1, agent.cornerCount);
}

// Relocation finds the agent's polygon again and keeps a rough direction of travel: the first old
// corner becomes the only one and the end of the corridor. The result is marked partial and stale
// because it stands in for a path that has not been planned.
TEST(NavCrowd, RelocatingKeepsOneCornerTowardTheOldOne)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), navcrowdtest::AgentParams()));
    NavCrowdAgent& agent = *crowd.GetAgent(slot);
    agent.state = CrowdAgentState::Walking;
    agent.cornerCount = 2;
    agent.cornerPoints[0] = grid.Centre(4, 1);
    // Clearing the flag first makes sure that the end flag checked below was set by the
    // relocation.
    agent.cornerFlags[0] = 0;
    ASSERT_TRUE(crowd.RelocateAgent(slot));
    EXPECT_EQ(1, agent.cornerCount);
    EXPECT_EQ(NavStraightEnd, agent.cornerFlags[0]);
    EXPECT_NEAR(4.5f, agent.cornerPoints[0].x, 1e-4f);
    EXPECT_EQ(grid.Cell(4, 1), agent.cornerPolys[0]);
    EXPECT_EQ(grid.Cell(4, 1), agent.corridor.GetLastPoly());
    EXPECT_EQ(grid.Cell(1, 1), agent.corridor.GetFirstPoly());
    EXPECT_TRUE(agent.corridor.IsPartial());
    EXPECT_TRUE(agent.corridor.IsStale());

    // Off the mesh: the motion is reset and the corridor invalid.
    agent.corridor.Reset(agent.corridor.GetFirstPoly(), Vector3f(30.0f, 0.0f, 30.0f));
    // Only the corridor's position was moved to (30, 30), and npos still lies on the mesh. The
    // failure therefore shows that relocation searches around the corridor's position.
    EXPECT_FALSE(crowd.RelocateAgent(slot));
    EXPECT_FALSE(agent.corridor.IsValid());
    EXPECT_EQ(CrowdAgentState::Idle, agent.state);
    EXPECT_EQ(0, agent.cornerCount);
}

// Prepare returns true while at least one agent is active and false once there is none, which
// tells the caller to skip the rest of the frame.
TEST(NavCrowd, PrepareWithNoActiveAgentLeavesRequestsWaiting)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), navcrowdtest::AgentParams()));
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(6, 6), grid.Centre(6, 6)));
    int obstacle;
    ASSERT_TRUE(crowd.AddObstacle(obstacle));
    ASSERT_TRUE(crowd.Prepare(0.1f, nullptr));
    EXPECT_EQ(1, crowd.GetActiveAgentCount());
    EXPECT_EQ(1, crowd.GetActiveObstacleCount());

    int other;
    ASSERT_TRUE(crowd.AddAgent(other, grid.Centre(2, 2), navcrowdtest::AgentParams()));
    ASSERT_TRUE(crowd.RequestTarget(other, grid.Cell(6, 6), grid.Centre(6, 6)));
    crowd.RemoveAgent(slot);
    // The removed agent's request goes at the next update; the other one's is kept.
    ASSERT_TRUE(crowd.Prepare(0.1f, nullptr));
    crowd.RemoveAgent(other);
    EXPECT_FALSE(crowd.Prepare(0.1f, nullptr));
    // The early exit must still leave the active count at 0 and not at the 1 of the previous
    // frame.
    EXPECT_EQ(0, crowd.GetActiveAgentCount());
}

TEST(NavCrowd, ProfilerSectionsWrapRequestsAndTheGrid)
{
    struct Recorder : CrowdProfiler
    {
        void BeginSection(int id) override { calls.push_back(id); }
        int EndSection(int id) override
        {
            // The end of a section is recorded as the negated id, so a single list shows both the
            // order and the pairing of the calls.
            calls.push_back(-id);
            return -1;
        }
        std::vector<int> calls;
    };
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    Recorder recorder;
    crowd.Update(0.1f, &recorder);
    EXPECT_TRUE(recorder.calls.empty()); // no agent: the frame ends before the sections
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), navcrowdtest::AgentParams()));
    crowd.Update(0.1f, &recorder);
    // Section 6 is closed before section 4 opens. Nested sections would have given 6, 4, -4, -6.
    EXPECT_EQ((std::vector<int>{6, -6, 4, -4}), recorder.calls);
    recorder.calls.clear();
    recorder.enabled = 0;
    crowd.Update(0.1f, &recorder);
    EXPECT_TRUE(recorder.calls.empty());
}

// The straight way from (1.5, 1.5) to (6.5, 1.5) is blocked for z below 6, so the agent has to
// climb past z = 6 and come down again. The loop allows 600 frames, or 20 seconds of simulated
// time.
TEST(NavCrowdFrame, AnAgentWalksRoundAWallAndStopsOnItsTarget)
{
    navcrowdtest::CrowdGridDesc desc;
    for (int z = 0; z < 6; ++z)
        desc.blocked.push_back(z * 8 + 4); // a wall at x = 4 open at the top two rows
    navcrowdtest::CrowdGridMesh grid(desc);
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), navcrowdtest::AgentParams(0.3f, 2.0f)));
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(6, 1), grid.Centre(6, 1)));
    const NavCrowdAgent& agent = *crowd.GetAgent(slot);
    float highest = 0.0f;
    int frames = 0;
    for (; frames < 600; ++frames)
    {
        crowd.Update(1.0f / 30.0f, nullptr);
        highest = std::max(highest, agent.npos.z);
        // Never inside the wall's cells.
        EXPECT_FALSE(agent.npos.x > 4.0f && agent.npos.x < 5.0f && agent.npos.z < 6.0f) << frames;
        // A new agent stands still on one polygon and reports a remaining distance of 0, which
        // looks just like arrival. Skipping the first frames gives the request time to produce a
        // path and the agent time to start moving.
        if (frames > 10 && Magnitude(agent.vel) == 0.0f && crowd.GetRemainingDistance(slot) < 0.01f)
            break;
    }
    EXPECT_LT(frames, 600);
    EXPECT_GT(highest, 6.0f); // went round the top
    EXPECT_NEAR(6.5f, agent.npos.x, 0.05f);
    EXPECT_NEAR(1.5f, agent.npos.z, 0.05f);
    // Arriving does not return the agent to Idle; it stays in the Walking state with zero
    // velocity.
    EXPECT_EQ(CrowdAgentState::Walking, agent.state);
    EXPECT_EQ(0, crowd.GetRequestCount());
}

// Moving a walking agent separates npos from the corridor position for a moment, and the next
// update has to join them again. The corridor limits the result, so the agent cannot be carried
// into a hole.
TEST(NavCrowdFrame, AWalkingAgentMovedAsideIsPulledBackOntoItsCorridor)
{
    navcrowdtest::CrowdGridDesc desc;
    desc.blocked = {2 * 8 + 3, 2 * 8 + 4, 2 * 8 + 5}; // a hole beside the way
    navcrowdtest::CrowdGridMesh grid(desc);
    NavCrowd crowd;
    ASSERT_TRUE(navcrowdtest::SetUpCrowd(crowd, grid.mesh));
    int slot;
    ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(0, 1), navcrowdtest::AgentParams(0.3f, 2.0f)));
    ASSERT_TRUE(crowd.RequestTarget(slot, grid.Cell(7, 1), grid.Centre(7, 1)));
    for (int i = 0; i < 30; ++i)
        crowd.Update(1.0f / 30.0f, nullptr);
    const NavCrowdAgent& agent = *crowd.GetAgent(slot);
    ASSERT_EQ(CrowdAgentState::Walking, agent.state);
    const Vector3f before = agent.npos;
    // The hole covers x from 3 to 6 and z from 2 to 3. Staying below 3 here keeps the shifted x
    // below 4.5, well short of the hole's far side.
    ASSERT_LT(before.x, 3.0f);

    // Into the hole: only npos changes now...
    const Vector3f aside(before.x + 1.5f, 0.0f, 2.5f);
    crowd.MoveAgent(slot, aside);
    EXPECT_EQ(aside, agent.npos);
    EXPECT_EQ(before, agent.corridor.GetPosition());
    // ...and the next frame slides the corridor toward it, stopping at the hole's edge.
    crowd.Update(1.0f / 30.0f, nullptr);
    EXPECT_LE(agent.npos.z, 2.0f + 1e-4f);
    EXPECT_EQ(agent.corridor.GetPosition(), agent.npos);
    EXPECT_TRUE(agent.corridor.IsValid());
}

// A negative capacity counts as zero, while one above the limit is refused and leaves the crowd
// without slots. The largest int is included because a check that first adds to it or multiplies
// it would overflow.
TEST(NavCrowd, CapacitiesAreBounded)
{
    navcrowdtest::CrowdGridMesh grid(navcrowdtest::CrowdGridDesc{});
    struct Case
    {
        int capacity;
        bool initialised;
        int kept; // agent capacity afterwards
    };
    const Case cases[] = {{-5, true, 0}, {0, true, 0}, {kCrowdMaxSlots + 1, false, 0}, {0x7FFFFFFF, false, 0}};
    for (const Case& c : cases)
    {
        NavCrowd crowd;
        EXPECT_EQ(c.initialised, crowd.Initialize(c.capacity, 100)) << c.capacity;
        EXPECT_EQ(c.kept, crowd.GetAgentCapacity()) << c.capacity;
        if (!c.initialised)
            continue;
        // From nothing the first agent makes room for one.
        ASSERT_TRUE(crowd.SetNavMesh(grid.mesh, 0.5f));
        int slot;
        ASSERT_TRUE(crowd.AddAgent(slot, grid.Centre(1, 1), navcrowdtest::AgentParams()));
        // Doubling a capacity of 0 would give 0 again, so growth needs a minimum of one slot. The
        // same holds for the obstacles below.
        EXPECT_EQ(1, crowd.GetAgentCapacity());
        int obstacle;
        ASSERT_TRUE(crowd.AddObstacle(obstacle));
        EXPECT_EQ(1, crowd.GetObstacleCapacity());
        crowd.Update(0.1f, nullptr);
    }
    // The limit also applies when the grow functions are called directly, here on a crowd that was
    // never initialised.
    NavCrowd crowd;
    EXPECT_FALSE(crowd.GrowAgents(kCrowdMaxSlots + 1));
    EXPECT_FALSE(crowd.GrowObstacles(kCrowdMaxSlots + 1));
}
