/*
 * Tests the passes of a crowd frame: neighbours and walls, corridor corners, desired and avoided
 * velocity, integration, collisions and link crossing. CrowdOnGrid runs a real crowd on a
 * generated grid, either through Update or through Prepare followed by single passes, while
 * LooseAgents supplies bare agents whose fields the test fills in by hand. The passes share a
 * CrowdUpdateContext, a set of pointers to the agents and related arrays, and a CrowdAgentGroup
 * names the slots to work on. Each pass reads what earlier ones stored in the agents, so a test
 * that calls one alone must set its inputs first.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowdSteering.h"
#include "Runtime/Navigation/MeshRuntime/NavObstacleAvoidance.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-steer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace navsteertest;

namespace navsteer_tests
{
// The value RemainingPathDistance gives when the length of the way left is not known.
const float kInf = std::numeric_limits<float>::infinity();

// The worked numbers in the tests rest on these values. With radius 0.5 two agents touch at a
// distance of 1, and acceleration 8 allows a velocity change of 0.8 in 0.1 s.
NavCrowdAgentParams Params(uint8_t flags, float maxSpeed = 3.5f, int32_t priority = 50)
{
    NavCrowdAgentParams p = {};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = maxSpeed;
    p.priority = priority;
    p.updateFlags = flags;
    p.avoidanceType = 0;
    p.walkableMask = 0xFFFFFFFFu;
    return p;
}

// Distance on the ground plane; a difference in height does not count.
float Dist2D(const Vector3f& a, const Vector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// A real crowd over a writer-made grid.
struct CrowdOnGrid
{
    explicit CrowdOnGrid(const GridDesc& desc = GridDesc()) : grid(desc)
    {
        // A constructor cannot return a failure, so the outcome is kept in ok, which tests assert
        // before anything else. The chain stops at the first failure, so a missing mesh is not
        // passed to SetNavMesh.
        ok = grid.mesh && crowd.Initialize(4, 100) && crowd.SetNavMesh(grid.mesh, 0.5f);
    }

    int Add(const Vector3f& position, const NavCrowdAgentParams& params)
    {
        // Starts at -1 so that a slot AddAgent did not write cannot be mistaken for slot 0.
        int slot = -1;
        crowd.AddAgent(slot, position, params);
        return slot;
    }
    bool Request(int slot, const Vector3f& target)
    {
        // The target is snapped to the nearest polygon that this agent's own filter accepts, so
        // the agent must have been added first. If none lies within the query extents, poly stays
        // 0 and the request is not made.
        NavPolyRef poly = 0;
        float nearest[3];
        crowd.GetNavMeshQuery()->findNearestPoly(&target.x, crowd.GetQueryExtents(), crowd.GetAgentFilter(slot),
                                                &poly, nearest);
        return poly != 0 && crowd.RequestTarget(slot, poly, Vector3f(nearest[0], nearest[1], nearest[2]));
    }
    // Puts a walking agent on a corridor through the given polygons.
    void Walk(int slot, const std::vector<NavPolyRef>& path, const Vector3f& target)
    {
        NavCrowdAgent& a = *crowd.GetAgent(slot);
        // No search is run here, so the caller must pass polygons that really connect, beginning
        // with the one the corridor stands in. An agent that is to start elsewhere needs a
        // corridor Reset first.
        a.corridor.SetPath(target, crowd.GetNavMeshQuery(), path.data(), int(path.size()), false);
        a.state = CrowdAgentState::Walking;
    }
    NavCrowdAgent& Agent(int slot) { return *crowd.GetAgent(slot); }

    // The context the frame builds, for running single passes after Prepare.
    CrowdUpdateContext Context(float dt)
    {
        // Call this after Prepare in each frame, since the neighbour grid and the active counts
        // belong to that frame. The accessors are asked for slot 0 because the passes need the
        // start of each array and index it by slot themselves.
        CrowdUpdateContext c = {};
        c.crowd = &crowd;
        c.presets = crowd.GetAvoidanceParams(0);
        c.grid = crowd.GetNeighbourGrid();
        c.filters = crowd.GetAgentFilter(0);
        c.agents = crowd.GetAgent(0);
        c.traversals = crowd.GetTraversal(0);
        c.obstacles = crowd.GetObstacle(0);
        c.activeAgents = crowd.GetActiveAgents();
        c.activeObstacles = obstacleList;
        c.activeAgentCount = crowd.GetActiveAgentCount();
        c.activeObstacleCount = crowd.GetActiveObstacleCount();
        // The accessor gives read-only access, while the context's field is writable, hence the
        // cast.
        c.linkOccupancy = const_cast<LinkOccupancy*>(&crowd.GetLinkOccupancy());
        c.deltaTime = dt;
        // Must come after the assignments above, because it copies the agent, traversal and
        // active-list pointers out of the context.
        c.allAgents = {c.agents, c.traversals, c.activeAgents, c.activeAgentCount};
        return c;
    }

    // Declared before the crowd, so it is destroyed after it and the mesh outlives its user.
    GridMesh grid;
    NavCrowd crowd;
    bool ok = false;
    int obstacleList[1] = {0}; // tests use obstacle slot 0 only
};

// Plain agents for the passes that need no mesh.
struct LooseAgents
{
    explicit LooseAgents(int n) : agents(size_t(n)), traversals(size_t(n)), slots(size_t(n))
    {
        for (int i = 0; i < n; ++i)
        {
            agents[size_t(i)] = NavCrowdAgent{};
            agents[size_t(i)].params = Params(CrowdUpdateFlags::AvoidObstacles);
            agents[size_t(i)].state = CrowdAgentState::Walking;
            agents[size_t(i)].active = 1;
            traversals[size_t(i)] = OffMeshTraversal{};
            // Slot and active index are the same number here, so a neighbour index in these tests
            // can be read directly as a slot.
            slots[size_t(i)] = i;
        }
        context = {};
        // The context points into the three vectors. Resizing them or copying the whole struct
        // would leave it pointing at the old storage.
        context.agents = agents.data();
        context.traversals = traversals.data();
        context.activeAgents = slots.data();
        context.activeAgentCount = n;
        context.allAgents = {agents.data(), traversals.data(), slots.data(), n};
    }
    CrowdAgentGroup Group(int slot) { return {agents.data(), traversals.data(), &slots[size_t(slot)], 1}; }

    std::vector<NavCrowdAgent> agents;
    std::vector<OffMeshTraversal> traversals;
    std::vector<int> slots;
    CrowdUpdateContext context;
};

// Slot 0 of s crossing a link at speed 3.5 (7 of crossing distance per second), radius 0.5.
OffMeshTraversal& StartCrossing(LooseAgents& s, const Vector3f& entry, const Vector3f& start, const Vector3f& end,
                                float distance, float length)
{
    NavCrowdAgent& a = s.agents[0];
    a.params = Params(CrowdUpdateFlags::TraverseOffMeshLinks, 3.5f);
    a.state = CrowdAgentState::OnOffMeshLink;
    OffMeshTraversal& t = s.traversals[0];
    t.initialPosition = entry;
    t.start = start;
    t.end = end;
    // Not 0, because a link of 0 is what a traversal holds when no crossing is under way.
    t.link = 77;
    t.distance = distance;
    t.length = length;
    return t;
}

// A wall of blocked cells along row 3 with one link over it.
GridDesc WallWithLink(float linkLength = 2.0f)
{
    GridDesc desc;
    desc.cols = 12;
    desc.rows = 12;
    // Cells 36 to 47 close z from 3 to 4 over the full width, which leaves the link as the only
    // way across.
    for (int c = 0; c < 12; ++c)
        desc.blocked.push_back(3 * 12 + c);
    // With the default length the link runs from z = 2.5 in row 2 to z = 4.5 in row 4. A length of
    // 10 ends at 12.5, half a unit beyond the grid's edge at 12.
    desc.links.push_back(MakeLink(Vector3f(5.5f, 0.0f, 2.5f), Vector3f(5.5f, 0.0f, 2.5f + linkLength)));
    return desc;
}
} // namespace navsteer_tests

using namespace navsteer_tests;

TEST(NavCrowdSteering, BrakingNearTheGoalThenArrival)
{
    CrowdOnGrid f;
    ASSERT_TRUE(f.ok);
    const float dt = 1.0f / 30.0f;
    const Vector3f target = CellCentre(1, 0);

    // 0.3 from the goal at speed 1 (also the maximum), radius 0.5: speed 1 - (1/30) / 0.6.
    const int slot = f.Add(Vector3f(1.2f, 0.0f, 0.5f), Params(CrowdUpdateFlags::AutoBrake, 1.0f));
    ASSERT_EQ(0, slot);
    f.Walk(slot, {f.grid.Cell(1, 0)}, target);
    f.Agent(slot).vel = Vector3f(1.0f, 0.0f, 0.0f);
    f.crowd.Update(dt, nullptr);
    EXPECT_NEAR(1.0f - dt / 0.6f, f.Agent(slot).desiredSpeed, 1e-5f);
    // 0.0333 / 0.6 = 0.0556, which leaves 0.944. This restates the formula's result as a plain
    // number.
    EXPECT_NEAR(0.944f, f.Agent(slot).desiredSpeed, 0.001f);
    EXPECT_NE(0, f.Agent(slot).braking);

    // 0.02 from the goal: it arrives, stops and stands on the target.
    f.crowd.MoveAgent(slot, Vector3f(1.48f, 0.0f, 0.5f));
    // The frame before has changed the velocity, so it is set to full speed again.
    f.Agent(slot).vel = Vector3f(1.0f, 0.0f, 0.0f);
    f.crowd.Update(dt, nullptr);
    const NavCrowdAgent& a = f.Agent(slot);
    EXPECT_EQ(0.0f, a.desiredSpeed);
    // A step at speed 1 covers 0.033, more than the 0.02 left, yet the agent neither overshoots
    // nor circles back: arrival puts it on the target itself.
    EXPECT_FLOAT_EQ(target.x, a.npos.x);
    EXPECT_FLOAT_EQ(target.z, a.npos.z);
    EXPECT_EQ(0.0f, SqrMagnitude(a.vel));
    EXPECT_EQ(1, a.corridor.GetPathCount());
    EXPECT_NEAR(0.0f, a.remainingDistance, 1e-5f);
}

TEST(NavCrowdSteering, AWalkAroundAWallEndsOnTheTarget)
{
    GridDesc desc;
    desc.cols = 10;
    desc.rows = 10;
    // Blocks column 5 in rows 0 to 7, cells 5, 15 and so on up to 75, so the only way round is
    // through rows 8 and 9.
    for (int r = 0; r < 8; ++r)
        desc.blocked.push_back(r * 10 + 5);
    CrowdOnGrid f(desc);
    ASSERT_TRUE(f.ok);
    const int slot = f.Add(CellCentre(1, 1), Params(CrowdUpdateFlags::AutoBrake | CrowdUpdateFlags::AvoidObstacles));
    const Vector3f target = CellCentre(8, 1);
    ASSERT_TRUE(f.Request(slot, target));
    // Declared outside the loop so that a count of 600, 20 seconds of walking, can be told from an
    // arrival.
    int frames = 0;
    bool crossed = false;
    for (; frames < 600; ++frames)
    {
        f.crowd.Update(1.0f / 30.0f, nullptr);
        const NavCrowdAgent& a = f.Agent(slot);
        // Never through the blocked column x in [5, 6) below z = 8.
        if (a.npos.z < 8.0f - 0.01f)
        {
            EXPECT_FALSE(a.npos.x > 5.0f + 0.01f && a.npos.x < 6.0f - 0.01f) << frames;
        }
        crossed = crossed || a.npos.z > 8.0f;
        // Arrival sets the velocity to exactly zero, which is why it can be compared without a
        // tolerance. The same condition ends the other walking tests.
        if (a.remainingDistance >= 0.0f && a.remainingDistance < 0.001f && SqrMagnitude(a.vel) == 0.0f)
            break;
    }
    EXPECT_LT(frames, 600);
    EXPECT_TRUE(crossed);
    EXPECT_LT(Dist2D(f.Agent(slot).npos, target), 0.001f);
}

TEST(NavCrowdSteering, ASecondAgentWaitsAtAnOccupiedLink)
{
    CrowdOnGrid f(WallWithLink());
    ASSERT_TRUE(f.ok);
    const uint8_t flags = CrowdUpdateFlags::TraverseOffMeshLinks;
    const int first = f.Add(CellCentre(5, 1), Params(flags));
    const int second = f.Add(CellCentre(6, 2), Params(flags));
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const NavPolyRef link = f.grid.Link(0);
    // The first has moved over the link already: its corridor starts at the link's end.
    f.Agent(first).corridor.Reset(f.grid.Cell(5, 4), Vector3f(5.5f, 0.0f, 4.5f));
    f.Walk(first, {f.grid.Cell(5, 4), f.grid.Cell(5, 5), f.grid.Cell(5, 6)}, CellCentre(5, 6));
    f.Walk(second, {f.grid.Cell(6, 2), f.grid.Cell(5, 2), link, f.grid.Cell(5, 4), f.grid.Cell(5, 5)},
           CellCentre(5, 5));
    // The first is already crossing: the frame's preparation occupies its link.
    OffMeshTraversal& crossing = *f.crowd.GetTraversal(first);
    crossing.initialPosition = Vector3f(5.5f, 0.0f, 2.2f);
    crossing.start = Vector3f(5.5f, 0.0f, 2.5f);
    crossing.end = Vector3f(5.5f, 0.0f, 4.5f);
    crossing.link = link;
    // A crossing that starts at distance 0 has its whole length of 2 before it, which fixes the
    // frame count checked below.
    crossing.distance = 0.0f;
    crossing.length = 2.0f;
    f.Agent(first).state = CrowdAgentState::OnOffMeshLink;
    f.Agent(first).npos = crossing.initialPosition;

    const float dt = 1.0f / 60.0f;
    f.crowd.Update(dt, nullptr);
    EXPECT_EQ(CrowdAgentState::OnOffMeshLink, f.Agent(first).state);
    // The second agent has reached the link but finds it occupied. It must stand still there, with
    // no desired speed or velocity to carry it on.
    EXPECT_EQ(CrowdAgentState::AtOffMeshLink, f.Agent(second).state);
    EXPECT_EQ(0.0f, f.Agent(second).desiredSpeed);
    EXPECT_EQ(0.0f, SqrMagnitude(f.Agent(second).dvel));

    // 2 m at 7 m/s: the first is over after 18 frames; the second then takes the link.
    int frames = 1;
    while (f.Agent(first).state == CrowdAgentState::OnOffMeshLink && frames < 100)
    {
        EXPECT_EQ(CrowdAgentState::AtOffMeshLink, f.Agent(second).state) << frames;
        f.crowd.Update(dt, nullptr);
        ++frames;
    }
    EXPECT_EQ(CrowdAgentState::Walking, f.Agent(first).state);
    EXPECT_EQ(18, frames);
    // The link must be free again once the first agent walks, so a single further frame is enough
    // for the second to take it.
    f.crowd.Update(dt, nullptr);
    EXPECT_EQ(CrowdAgentState::OnOffMeshLink, f.Agent(second).state);
    EXPECT_EQ(link, f.crowd.GetTraversal(second)->link);
    EXPECT_FLOAT_EQ(2.5f, f.crowd.GetTraversal(second)->start.z);
}

TEST(NavCrowdSteering, ALengthTenLinkTakesTenSeventhsOfASecond)
{
    CrowdOnGrid f(WallWithLink(10.0f));
    ASSERT_TRUE(f.ok);
    // The link over the wall lands at z = 12.5; give the grid room by walking only to its end.
    const int slot = f.Add(CellCentre(5, 1), Params(CrowdUpdateFlags::TraverseOffMeshLinks, 3.5f));
    ASSERT_GE(slot, 0);
    f.Walk(slot, {f.grid.Cell(5, 1), f.grid.Cell(5, 2), f.grid.Link(0), f.grid.Cell(5, 11)}, CellCentre(5, 11));
    // Moves the agent closer to the link start at z = 2.5 but not onto it, so that it enters the
    // link from some way off and there is a blend to measure.
    f.Agent(slot).npos = Vector3f(5.5f, 0.0f, 1.9f);

    const float dt = 1.0f / 70.0f; // 0.1 of crossing distance per frame
    int onLink = 0;
    Vector3f entry;
    bool checkedBlend = false;
    for (int frame = 0; frame < 400; ++frame)
    {
        f.crowd.Update(dt, nullptr);
        const OffMeshTraversal& t = *f.crowd.GetTraversal(slot);
        if (f.Agent(slot).state != CrowdAgentState::OnOffMeshLink)
        {
            // Off the link after having been on it means that the crossing is over. Before that
            // the agent is only walking up to the link, and the loop goes on.
            if (onLink > 0)
                break;
            continue;
        }
        if (onLink == 0)
        {
            // Taken on the first frame on the link, as the point from which the blend below is
            // measured.
            entry = t.initialPosition;
            EXPECT_FLOAT_EQ(10.0f, t.length);
        }
        ++onLink;
        // The first 1.125 units (2.25 × radius, below 0.15 × 10) blend from the entry to the link start.
        if (!checkedBlend && t.distance > 0.5f && t.distance < 1.125f)
        {
            // The position moves in proportion to the distance covered: at 0.6, for example, the
            // agent is 0.6 / 1.125 = 0.533 of the way from its entry to the link start.
            const Vector3f expected = entry + (t.start - entry) * (t.distance / 1.125f);
            EXPECT_NEAR(expected.z, f.Agent(slot).npos.z, 1e-4f);
            checkedBlend = true;
        }
    }
    // Without this check the test would pass unnoticed if no frame fell inside the blend.
    EXPECT_TRUE(checkedBlend);
    // The crossing ends on the frame its distance passes 10: about 100 frames of 1/70 s = 10/7 s.
    EXPECT_NEAR(10.0f / 7.0f, onLink * dt, 2.0f * dt);
    // The link ends at 12.5 but the mesh at z = 12, so the place after landing is held only to
    // within half a unit.
    EXPECT_NEAR(12.5f, f.Agent(slot).npos.z, 0.5f);
}

TEST(NavCrowdSteering, ALinkWithoutHorizontalLengthTakesItsEnd)
{
    // A ladder: start and end one above the other. Its length and blend are 0.
    LooseAgents s(1);
    const NavCrowdAgent& a = s.agents[0];
    StartCrossing(s, Vector3f(1.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 1.2f), Vector3f(1.0f, 3.0f, 1.2f), 0.0f, 0.0f);
    s.context.deltaTime = 1.0f / 30.0f;
    // Both the blend and the link have length 0, so working out a fraction of either would divide
    // zero by zero. The step has to take the end point directly and leave no NaN in the position.
    AnimateOffMeshTraversal(s.context, s.context.allAgents);
    EXPECT_TRUE(std::isfinite(a.npos.x) && std::isfinite(a.npos.y) && std::isfinite(a.npos.z));
    EXPECT_EQ(3.0f, a.npos.y);
    EXPECT_EQ(1.2f, a.npos.z);
    EXPECT_EQ(0.0f, SqrMagnitude(a.vel)); // straight up: no horizontal direction
}

TEST(NavCrowdSteering, LinkAnimationTable)
{
    // The step first adds 7 × dt to the distance. In the second case 2 becomes 3; less the blend
    // of 1.125 that is 1.875 of the remaining 8.875, so z = 1 + 10 × 0.211 = 3.11. In the third
    // 9.5 becomes 10.5, a fraction of 1.056, and z = 11.56 lies past the end at 11. The velocity
    // is the agent's speed of 3.5, not the 7 at which the distance grows.
    struct Case
    {
        const char* name;
        float distanceBefore;
        float length;
        float dt;
        Vector3f expected;
        Vector3f expectedVel;
    };
    // Entry (0, 0, 0), start (0, 0, 1), end (0, 0, 11); radius 0.5 → blend 1.125; speed 3.5 → 7 per second.
    const Case cases[] = {
        {"blending to the start", 0.0f, 10.0f, 0.6f / 7.0f, Vector3f(0, 0, 0.6f / 1.125f), Vector3f(0, 0, 3.5f)},
        {"along the link", 2.0f, 10.0f, 1.0f / 7.0f, Vector3f(0, 0, 1.0f + 10.0f * (1.875f / 8.875f)),
         Vector3f(0, 0, 3.5f)},
        {"the completing step may pass the end", 9.5f, 10.0f, 1.0f / 7.0f,
         Vector3f(0, 0, 1.0f + 10.0f * (9.375f / 8.875f)), Vector3f(0, 0, 3.5f)},
    };
    for (const Case& c : cases)
    {
        LooseAgents s(1);
        const NavCrowdAgent& a = s.agents[0];
        StartCrossing(s, Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 11), c.distanceBefore, c.length);
        s.context.deltaTime = c.dt;
        AnimateOffMeshTraversal(s.context, s.context.allAgents);
        EXPECT_NEAR(c.expected.z, a.npos.z, 1e-4f) << c.name;
        EXPECT_NEAR(c.expectedVel.z, a.vel.z, 1e-5f) << c.name;
    }

    // Stopped, or not allowed to cross: nothing moves.
    for (int variant = 0; variant < 2; ++variant)
    {
        LooseAgents s(1);
        NavCrowdAgent& a = s.agents[0];
        // Variant 0 may cross but is stopped; variant 1 is not stopped but lacks the flag. If
        // either moved, 0.1 s would add 0.7 to the distance.
        a.params = Params(variant == 0 ? CrowdUpdateFlags::TraverseOffMeshLinks : 0, 3.5f);
        a.stopped = variant == 0 ? 1 : 0;
        s.traversals[0].link = 5;
        s.traversals[0].length = 10.0f;
        s.context.deltaTime = 0.1f;
        AnimateOffMeshTraversal(s.context, s.context.allAgents);
        EXPECT_EQ(0.0f, s.traversals[0].distance) << variant;
    }
}

TEST(NavCrowdSteering, CoincidentAgentsPartSideways)
{
    LooseAgents s(2);
    for (int i = 0; i < 2; ++i)
    {
        s.agents[size_t(i)].npos = Vector3f(2.0f, 0.0f, 2.0f);
        s.agents[size_t(i)].dvel = Vector3f(1.0f, 0.0f, 0.0f);
        s.agents[size_t(i)].neighbourCount = 1;
        // Each agent lists the other: slot 0 holds index 1 and slot 1 holds index 0.
        s.agents[size_t(i)].neighbours[0] = {1 - i, 0.0f};
    }
    // With both agents on the same point there is no direction from one to the other to push
    // along, so another one has to be chosen. It must differ between the two, or they would move
    // together and stay overlapped.
    ResolveCollisions(s.context, s.context.allAgents);
    // Perpendicular to the desired velocity, opposite ways for the lower and the higher slot.
    const Vector3f& low = s.agents[0].npos;
    const Vector3f& high = s.agents[1].npos;
    EXPECT_FLOAT_EQ(2.0f, low.x);
    EXPECT_FLOAT_EQ(2.0f, high.x);
    EXPECT_LT(low.z, 2.0f);
    EXPECT_GT(high.z, 2.0f);
    // Equal shifts show that both agents were pushed from the same starting positions, not the
    // second one from where the first had already moved.
    EXPECT_NEAR(2.0f - low.z, high.z - 2.0f, 1e-6f);
    // Pushed on until they no longer overlap much (4 iterations at 0.7 of half the overlap each).
    EXPECT_GT(high.z - low.z, 0.5f);
    // At that rate each iteration closes 0.7 of the remaining overlap: the distance goes 0.7,
    // 0.91, 0.973, 0.992. It approaches the two radii, 1, and does not go beyond them.
    EXPECT_LE(high.z - low.z, 1.0f + 1e-5f);
}

TEST(NavCrowdSteering, CollisionPushTable)
{
    struct Case
    {
        const char* name;
        int32_t ownPriority;
        int32_t otherPriority;
        bool onLink;
        float expectedShift; // own x after one frame's four iterations, negative = pushed away
    };
    const Case cases[] = {
        {"an equal neighbour: both give way", 50, 50, false, -1.0f},
        {"a more important neighbour: it all falls on us", 50, 60, false, -1.0f},
        {"a less important neighbour: we hold", 50, 40, false, 0.0f},
        {"crossing a link: untouched", 50, 50, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        LooseAgents s(2);
        s.agents[0].npos = Vector3f(0.0f, 0.0f, 0.0f);
        // The agents are 0.5 apart and touch at 1, so they overlap by 0.5. Only agent 0 is given a
        // neighbour, which keeps agent 1 in place while agent 0 is pushed toward negative x.
        s.agents[1].npos = Vector3f(0.5f, 0.0f, 0.0f);
        s.agents[0].params.priority = c.ownPriority;
        s.agents[1].params.priority = c.otherPriority;
        s.agents[0].neighbourCount = 1;
        s.agents[0].neighbours[0] = {1, 0.0f};
        if (c.onLink)
            s.agents[0].state = CrowdAgentState::OnOffMeshLink;
        ResolveCollisions(s.context, s.context.allAgents);
        // Only the sign of expectedShift is tested: below zero means pushed away, and zero means
        // not moved at all.
        if (c.expectedShift < 0.0f)
        {
            EXPECT_LT(s.agents[0].npos.x, 0.0f) << c.name;
        }
        else
        {
            EXPECT_EQ(0.0f, s.agents[0].npos.x) << c.name;
        }
    }
    // More important pushes twice as hard as equal on the first iteration: (R - d) × f × 0.7.
    LooseAgents eq(2), more(2);
    // The factor f is 0.5 against an equal neighbour and 1 against a more important one, so the
    // first push is 0.5 × 0.5 × 0.7 = 0.175 or 0.35.
    for (LooseAgents* s : {&eq, &more})
    {
        s->agents[1].npos = Vector3f(0.5f, 0.0f, 0.0f);
        s->agents[0].neighbourCount = 1;
        s->agents[0].neighbours[0] = {1, 0.0f};
    }
    more.agents[1].params.priority = 60;
    eq.agents[1].neighbourCount = 0;
    more.agents[1].neighbourCount = 0;
    ResolveCollisions(eq.context, eq.context.allAgents);
    ResolveCollisions(more.context, more.context.allAgents);
    // Each iteration leaves 0.65 of the overlap against an equal neighbour and 0.3 against a more
    // important one. After four, agent 0 stands near -0.41 in the first case and near -0.50 in the
    // second.
    EXPECT_LT(more.agents[0].npos.x, eq.agents[0].npos.x);
}

TEST(NavCrowdSteering, ALowerPriorityNeighbourIsIgnoredWhileItAvoidsFully)
{
    CrowdOnGrid f;
    ASSERT_TRUE(f.ok);
    const uint8_t flags = CrowdUpdateFlags::AvoidObstacles;
    const int important = f.Add(CellCentre(3, 3), Params(flags, 3.5f, 80));
    // 0.8 from the important agent, less than the two radii together, so distance alone would make
    // each the other's neighbour. Only the priorities, 80 and 20, decide who is listed.
    const int minor = f.Add(Vector3f(4.3f, 0.0f, 3.5f), Params(flags, 3.5f, 20));
    f.Walk(important, {f.grid.Cell(3, 3), f.grid.Cell(4, 3), f.grid.Cell(5, 3)}, CellCentre(5, 3));
    f.Walk(minor, {f.grid.Cell(4, 3), f.grid.Cell(3, 3), f.grid.Cell(2, 3)}, CellCentre(2, 3));
    // Prepare has to come first, since it sets up the frame that the context then points to. The
    // next two passes supply the neighbours and the corners that ComputeDesiredVelocities reads.
    ASSERT_TRUE(f.crowd.Prepare(1.0f / 30.0f, nullptr));
    CrowdUpdateContext context = f.Context(1.0f / 30.0f);
    UpdateNeighboursAndBoundaries(context, context.allAgents, f.crowd.GetNavMeshQuery());
    OptimizeCorridors(context, context.allAgents, f.crowd.GetNavMeshQuery());

    EXPECT_EQ(0, f.Agent(important).neighbourCount);
    ASSERT_EQ(1, f.Agent(minor).neighbourCount);
    EXPECT_EQ(0, f.Agent(minor).neighbours[0].index); // the important one is active agent 0

    // No separation for the important one; the minor one is pushed off it.
    ComputeDesiredVelocities(context, context.allAgents);
    // The corridor runs straight along x, and no separation is added, so the full speed of 3.5
    // goes into x.
    EXPECT_NEAR(0.0f, f.Agent(important).dvel.z, 1e-6f);
    EXPECT_NEAR(3.5f, f.Agent(important).dvel.x, 1e-5f);

    // The minor one's sampler holds the important one at weight 1.0.
    AvoidanceSampler sampler;
    const int minorIndex = 1;
    // A group of one agent: a pointer to its entry in the active list, with a count of 1. The
    // sampler then still holds that agent's circles after the pass.
    const CrowdAgentGroup justMinor = {context.agents, context.traversals, &context.activeAgents[minorIndex], 1};
    ComputeAvoidedVelocities(context, justMinor, sampler);
    ASSERT_EQ(1, sampler.GetCircleCount());
    EXPECT_EQ(1.0f, sampler.GetCircle(0).weight);
    const CrowdAgentGroup justImportant = {context.agents, context.traversals, &context.activeAgents[0], 1};
    // The sampler is used again on purpose. It held one circle from the minor agent, so 0 shows
    // that each agent starts with an empty one.
    ComputeAvoidedVelocities(context, justImportant, sampler);
    EXPECT_EQ(0, sampler.GetCircleCount());
}

TEST(NavCrowdSteering, NeighbourTable)
{
    // The time to contact is the gap between the two circles over the speed at which it closes. At
    // x = 5 the centres are 2 apart and the gap is 1: closing at 1, 2 or 0.5 gives 1 s, 0.5 s or 2
    // s, while 0.4 gives 2.5 s and is dropped. The last two cases overlap seen from above, but
    // with 2.5 in height between agents 2 tall.
    struct Case
    {
        const char* name;
        Vector3f otherPosition;
        Vector3f otherVelocity;
        Vector3f ownVelocity;
        bool kept;
        float timeToContact;
    };
    // Own agent at (3, 0, 3), radius 0.5; the other radius 0.5.
    const Case cases[] = {
        {"overlapping: contact now", Vector3f(3.6f, 0, 3), Vector3f(), Vector3f(), true, 0.0f},
        {"approaching: a gap of 1 at 1 per second", Vector3f(5, 0, 3), Vector3f(), Vector3f(1, 0, 0), true, 1.0f},
        {"both approaching: 2 per second", Vector3f(5, 0, 3), Vector3f(-1, 0, 0), Vector3f(1, 0, 0), true, 0.5f},
        {"contact at 2 s still counts", Vector3f(5, 0, 3), Vector3f(), Vector3f(0.5f, 0, 0), true, 2.0f},
        {"approaching too slowly: past 2 s", Vector3f(5, 0, 3), Vector3f(), Vector3f(0.4f, 0, 0), false, 0.0f},
        {"standing apart: no contact", Vector3f(4.5f, 0, 3), Vector3f(), Vector3f(), false, 0.0f},
        {"moving away", Vector3f(4.5f, 0, 3), Vector3f(1, 0, 0), Vector3f(), false, 0.0f},
        {"above our head", Vector3f(3.6f, 2.5f, 3), Vector3f(), Vector3f(), false, 0.0f},
        {"below our feet", Vector3f(3.6f, -2.5f, 3), Vector3f(), Vector3f(), false, 0.0f},
    };
    for (const Case& c : cases)
    {
        LooseAgents s(2);
        s.agents[0].npos = Vector3f(3, 0, 3);
        s.agents[0].vel = c.ownVelocity;
        s.agents[1].npos = c.otherPosition;
        s.agents[1].vel = c.otherVelocity;
        NeighbourGrid grid;
        ASSERT_TRUE(grid.Initialize(16));
        NeighbourGridEntry entries[2];
        for (int i = 0; i < 2; ++i)
            entries[i] = {s.agents[size_t(i)].npos, s.agents[size_t(i)].vel, 0.5f};
        // Grid entries carry a position, a velocity and a radius. The null pointer and the 0 mean
        // that there are no obstacles to add.
        BuildNeighbourGridItems(grid, entries, 2, nullptr, 0);
        s.context.grid = &grid;
        FindAgentNeighbours(s.context, 0);
        ASSERT_EQ(c.kept ? 1 : 0, s.agents[0].neighbourCount) << c.name;
        if (c.kept)
        {
            EXPECT_EQ(1, s.agents[0].neighbours[0].index) << c.name;
            EXPECT_NEAR(c.timeToContact, s.agents[0].neighbours[0].timeToContact, 1e-5f) << c.name;
        }
    }
}

TEST(NavCrowdSteering, TheEightSoonestContactsAreKept)
{
    // Ten others in a ring, all overlapping (t = 0) but two approaching from afar first.
    LooseAgents s(11);
    s.agents[0].npos = Vector3f(5, 0, 5);
    // The angles go from 0.6 to 6.0 radians, less than a full turn, so no two of the ten share a
    // place. All stand 0.3 from agent 0, well inside the contact distance of 1.
    for (int i = 1; i <= 10; ++i)
        s.agents[size_t(i)].npos = Vector3f(5.0f + 0.3f * std::cos(i * 0.6f), 0.0f, 5.0f + 0.3f * std::sin(i * 0.6f));
    NeighbourGrid grid;
    ASSERT_TRUE(grid.Initialize(64));
    std::vector<NeighbourGridEntry> entries;
    for (const NavCrowdAgent& a : s.agents)
        entries.push_back({a.npos, a.vel, 0.5f});
    BuildNeighbourGridItems(grid, entries.data(), int(entries.size()), nullptr, 0);
    s.context.grid = &grid;
    FindAgentNeighbours(s.context, 0);
    // Ten candidates compete for eight places. All have contact time 0, so the test fixes how many
    // are kept but not which.
    ASSERT_EQ(8, s.agents[0].neighbourCount);
    for (int i = 0; i < 8; ++i)
    {
        // Agent 0 is in the grid as well and overlaps itself, so the search has to leave it out.
        EXPECT_NE(0, s.agents[0].neighbours[i].index);
        EXPECT_EQ(0.0f, s.agents[0].neighbours[i].timeToContact);
    }
}

TEST(NavCrowdSteering, DesiredVelocityTable)
{
    // The corner at (3, 4) is 5 away, so the direction is (0.6, 0.8), and at speed 2 the velocity
    // is (1.2, 1.6). The last two cases keep their speed of 2 but have no direction: the velocity
    // must then be zero, not the result of dividing by a zero length.
    struct Case
    {
        const char* name;
        CrowdAgentState state;
        uint8_t stopped;
        Vector3f corner;
        bool hasCorner;
        float expectedSpeed;
        Vector3f expectedDvel;
    };
    const Case cases[] = {
        {"walking to its corner", CrowdAgentState::Walking, 0, Vector3f(3, 0, 4), true, 2.0f, Vector3f(1.2f, 0, 1.6f)},
        {"stopped", CrowdAgentState::Walking, 1, Vector3f(3, 0, 4), true, 0.0f, Vector3f()},
        {"waiting at a link", CrowdAgentState::AtOffMeshLink, 0, Vector3f(3, 0, 4), true, 0.0f, Vector3f()},
        {"idle", CrowdAgentState::Idle, 0, Vector3f(3, 0, 4), true, 0.0f, Vector3f()},
        {"crossing a link", CrowdAgentState::OnOffMeshLink, 0, Vector3f(3, 0, 4), true, 0.0f, Vector3f()},
        {"no corner, an empty corridor", CrowdAgentState::Walking, 0, Vector3f(), false, 2.0f, Vector3f()},
        {"on the corner itself: no direction", CrowdAgentState::Walking, 0, Vector3f(0, 0, 0), true, 2.0f,
         Vector3f()},
    };
    for (const Case& c : cases)
    {
        LooseAgents s(1);
        NavCrowdAgent& a = s.agents[0];
        a.params = Params(0, 2.0f);
        a.state = c.state;
        a.stopped = c.stopped;
        a.cornerCount = c.hasCorner ? 1 : 0;
        a.cornerPoints[0] = c.corner;
        // Filled with 9 so that each zero expected below must have been written by the pass, y
        // included.
        a.dvel = Vector3f(9, 9, 9);
        s.context.deltaTime = 1.0f / 30.0f;
        ComputeDesiredVelocities(s.context, s.context.allAgents);
        EXPECT_EQ(c.expectedSpeed, a.desiredSpeed) << c.name;
        EXPECT_NEAR(c.expectedDvel.x, a.dvel.x, 1e-6f) << c.name;
        EXPECT_EQ(0.0f, a.dvel.y) << c.name;
        EXPECT_NEAR(c.expectedDvel.z, a.dvel.z, 1e-6f) << c.name;
    }
}

TEST(NavCrowdSteering, ArrivalsApplyAfterThePass)
{
    // The arriving agent is slot 1; slot 0's separation reads it where the previous pass left it.
    LooseAgents s(2);
    for (int i = 0; i < 2; ++i)
        s.agents[size_t(i)].params = Params(CrowdUpdateFlags::AutoBrake, 1.0f);
    NavCrowdAgent& arriving = s.agents[1];
    arriving.npos = Vector3f(0.5f, 0.0f, 0.0f);
    arriving.vel = Vector3f(1.0f, 0.0f, 0.0f);
    arriving.cornerCount = 1;
    // The path's end is 0.01 away, close enough to arrive in this frame. Without the flag in the
    // next line the point would be an ordinary corner.
    arriving.cornerPoints[0] = Vector3f(0.51f, 0.0f, 0.0f);
    arriving.cornerFlags[0] = NavStraightEnd;
    NavCrowdAgent& other = s.agents[0];
    other.npos = Vector3f(0.0f, 0.0f, 0.0f);
    other.cornerCount = 1;
    // This agent walks straight along negative z, so any x in its desired velocity can only come
    // from separation.
    other.cornerPoints[0] = Vector3f(0.0f, 0.0f, -5.0f);
    other.neighbourCount = 1;
    other.neighbours[0] = {1, 0.0f};
    s.context.deltaTime = 1.0f / 30.0f;

    ComputeDesiredVelocities(s.context, s.context.allAgents);
    // The pass only marks the arrival. If it moved the agent at once, agents handled later would
    // see the new place and those handled earlier the old one, and the result would depend on the
    // order.
    EXPECT_EQ(CrowdArrivalPending, arriving.braking);
    EXPECT_EQ(0.5f, arriving.npos.x); // not yet moved
    EXPECT_EQ(1.0f, arriving.vel.x);
    EXPECT_LT(other.dvel.x, 0.0f); // pushed off the arriving agent's old place
    // May run only after the desired velocities of all agents are done. It turns the mark into the
    // actual stop and changes braking to applied.
    ApplyArrivals(s.context, s.context.allAgents);
    EXPECT_EQ(CrowdBrakingApplied, arriving.braking);
    EXPECT_EQ(0.0f, SqrMagnitude(arriving.vel));
    EXPECT_EQ(0.0f, arriving.desiredSpeed);
}

TEST(NavCrowdSteering, IntegrationTable)
{
    // In the first case the change asked for, (3, 4), has length 5 and is cut to 0.8, giving
    // (0.48, 0.64). While braking, the desired velocity counts instead of the avoided one: slowing
    // from 2 to 0.5 happens at once although it exceeds 0.8, but speeding up from 1 toward 3 stops
    // at 1.8.
    struct Case
    {
        const char* name;
        uint8_t braking;
        Vector3f vel;
        Vector3f nvel;
        Vector3f dvel;
        Vector3f expectedVel;
    };
    // Acceleration 8, dt 0.1: at most 0.8 of velocity change.
    const Case cases[] = {
        {"toward the avoided velocity, clamped", 0, Vector3f(0, 0, 0), Vector3f(3, 0, 4), Vector3f(), Vector3f(0.48f, 0, 0.64f)},
        {"reaches a near avoided velocity", 0, Vector3f(1, 0, 0), Vector3f(1.5f, 0, 0), Vector3f(), Vector3f(1.5f, 0, 0)},
        {"braking, slower desired: taken at once", 1, Vector3f(2, 0, 0), Vector3f(), Vector3f(0.5f, 0, 0),
         Vector3f(0.5f, 0, 0)},
        {"braking, faster desired: accelerates", 1, Vector3f(1, 0, 0), Vector3f(), Vector3f(3, 0, 0),
         Vector3f(1.8f, 0, 0)},
    };
    for (const Case& c : cases)
    {
        LooseAgents s(1);
        NavCrowdAgent& a = s.agents[0];
        a.npos = Vector3f(1, 0, 1);
        a.vel = c.vel;
        a.nvel = c.nvel;
        a.dvel = c.dvel;
        a.braking = c.braking;
        s.context.deltaTime = 0.1f;
        IntegrateAgents(s.context, s.context.allAgents);
        // The step moves by the previous velocity; the position before it is kept.
        EXPECT_NEAR(1.0f + c.vel.x * 0.1f, a.npos.x, 1e-6f) << c.name;
        EXPECT_EQ(1.0f, a.actualVelocity.x) << c.name;
        EXPECT_NEAR(c.expectedVel.x, a.vel.x, 1e-5f) << c.name;
        EXPECT_NEAR(c.expectedVel.z, a.vel.z, 1e-5f) << c.name;
        // When braking, the desired and avoided velocities are brought into line with the new
        // velocity, so that the three agree after the step.
        if (c.braking)
        {
            EXPECT_EQ(a.vel.x, a.dvel.x) << c.name;
            EXPECT_EQ(a.vel.x, a.nvel.x) << c.name;
        }
    }
}

TEST(NavCrowdSteering, RemainingDistanceTable)
{
    CrowdOnGrid f;
    ASSERT_TRUE(f.ok);
    const int slot = f.Add(CellCentre(0, 0), Params(0));
    NavCrowdAgent& a = f.Agent(slot);
    a.npos = Vector3f(0, 0, 0);
    // The legs are 5, 1 and 5 long. The last one goes 3 along x and 4 up, so height counts here.
    const Vector3f points[3] = {Vector3f(3, 0, 4), Vector3f(3, 0, 5), Vector3f(6, 4, 5)};
    const uint8_t ending[3] = {0, 0, NavStraightEnd};
    // When the last corner is a link and not the end, the way goes on beyond the known corners, so
    // no finite sum is right.
    const uint8_t open[3] = {0, 0, NavStraightOffMeshLink};
    EXPECT_FLOAT_EQ(5.0f + 1.0f + 5.0f, RemainingPathDistance(a, points, ending, 3));
    EXPECT_EQ(kInf, RemainingPathDistance(a, points, open, 3));
    // Without corners: to the target of a one-polygon corridor, else unknown.
    a.corridor.Reset(f.grid.Cell(0, 0), Vector3f(0.5f, 0.0f, 0.5f));
    a.corridor.SetPath(Vector3f(0.5f, 0.0f, 0.5f), f.crowd.GetNavMeshQuery(), a.corridor.GetPath(), 1, false);
    // Within a single polygon the straight line is the way itself: from (0, 0) to (0.5, 0.5) it is
    // 0.707. With two polygons and no corners the way might bend, so the distance counts as
    // unknown.
    EXPECT_NEAR(std::sqrt(0.5f), RemainingPathDistance(a, points, ending, 0), 1e-6f);
    const NavPolyRef two[2] = {f.grid.Cell(0, 0), f.grid.Cell(1, 0)};
    a.corridor.SetPath(CellCentre(1, 0), f.crowd.GetNavMeshQuery(), two, 2, false);
    EXPECT_EQ(kInf, RemainingPathDistance(a, points, ending, 0));
}

TEST(NavCrowdSteering, CorridorValidityTable)
{
    GridDesc desc;
    desc.flagTwo = {2}; // cell (2, 0)
    CrowdOnGrid f(desc);
    ASSERT_TRUE(f.ok);
    // The filter accepts only polygons with flag bit 1, so cell (2, 0), the third in the row, is
    // the one it rejects.
    dtQueryFilter walkOnOne;
    walkOnOne.includeMask = 1;
    const int slot = f.Add(CellCentre(0, 0), Params(0));
    NavCrowdAgent& a = f.Agent(slot);
    const NavPolyRef row[4] = {f.grid.Cell(0, 0), f.grid.Cell(1, 0), f.grid.Cell(2, 0), f.grid.Cell(3, 0)};

    // The check runs from the start of the path as far as the look-ahead polygon. Reaching only
    // the second cell misses the excluded third, while cell (3, 0) lies behind it, so the check
    // passes over the third and the corridor becomes invalid.
    struct Case
    {
        const char* name;
        int cornerCount;
        NavPolyRef cornerPoly;
        bool valid;
    };
    const Case cases[] = {
        {"look-ahead the second polygon: the excluded third is not reached", 0, 0, true},
        {"look-ahead the first corner's polygon beyond it", 1, f.grid.Cell(3, 0), false},
        {"look-ahead not in the path: all checked", 1, f.grid.Cell(5, 5), false},
        {"corner without a polygon: the second polygon", 1, 0, true},
    };
    for (const Case& c : cases)
    {
        // A case may have invalidated the corridor, so each one builds it anew.
        a.corridor.Reset(row[0], CellCentre(0, 0));
        a.corridor.SetPath(CellCentre(3, 0), f.crowd.GetNavMeshQuery(), row, 4, false);
        a.cornerCount = c.cornerCount;
        a.cornerPolys[0] = c.cornerPoly;
        CheckCorridorValidity(a, f.crowd.GetNavMeshQuery(), &walkOnOne);
        EXPECT_EQ(c.valid, a.corridor.IsValid()) << c.name;
    }
}

TEST(NavCrowdSteering, AvoidanceTakesObstaclesAndTheWallsInFront)
{
    LooseAgents s(1);
    NavCrowdAgent& a = s.agents[0];
    a.npos = Vector3f(0, 0, 0);
    a.vel = Vector3f(1, 0, 0);
    a.dvel = Vector3f(1, 0, 0);
    a.desiredSpeed = 1.0f;
    // A standing obstacle straight ahead, as neighbour id 1 (after the one agent).
    CrowdObstacle obstacle = {Vector3f(1.2f, 0, 0), Vector3f(0, 0, 0.25f), 0.5f, 2.0f};
    const int obstacleSlots[1] = {0};
    s.context.obstacles = &obstacle;
    s.context.activeObstacles = obstacleSlots;
    s.context.activeObstacleCount = 1;
    a.neighbourCount = 1;
    a.neighbours[0] = {1, 0.0f};
    // A wall in front (seen from its front side) and one the agent stands behind.
    const float front[6] = {2, 0, 1, 2, 0, -1};
    const float behind[6] = {-1, 0, 1, -1, 0, -1};
    // The first argument is the squared distance to the wall: 1 for the wall at x = -1 and 4 for
    // the one at x = 2. Both walls run from z = 1 to z = -1, so they face the same way, and an
    // agent at x = 0 is in front of one and behind the other.
    a.boundary.AddSegment(1.0f, behind);
    a.boundary.AddSegment(4.0f, front);
    // The context takes the whole table of presets, from which each agent picks by its
    // avoidanceType; this one uses 0.
    const AvoidanceParams presets[kAvoidancePresetCount] = {AvoidancePreset(0), AvoidancePreset(1), AvoidancePreset(2),
                                                            AvoidancePreset(3), AvoidancePreset(4)};
    s.context.presets = presets;

    AvoidanceSampler sampler;
    ComputeAvoidedVelocities(s.context, s.context.allAgents, sampler);
    ASSERT_EQ(1, sampler.GetCircleCount());
    EXPECT_EQ(1.0f, sampler.GetCircle(0).weight);
    // The obstacle's own small velocity along z is passed on both as its current and as its
    // desired velocity.
    EXPECT_EQ(0.25f, sampler.GetCircle(0).velocity.z);
    EXPECT_EQ(0.25f, sampler.GetCircle(0).desiredVelocity.z);
    // Only the wall at x = 2 is left. The one behind is nearer but is passed over, or it would
    // hold the agent back from the wrong side.
    ASSERT_EQ(1, sampler.GetSegmentCount());
    EXPECT_EQ(2.0f, sampler.GetSegment(0).start.x);
    // Steered off the straight line into the obstacle, no faster than desired.
    EXPECT_GT(std::fabs(a.nvel.z), 0.05f);
    EXPECT_LE(Magnitude(a.nvel), 1.0f + 1e-4f);

    // Without avoidance the desired velocity is taken as it is.
    a.params.updateFlags = 0;
    ComputeAvoidedVelocities(s.context, s.context.allAgents, sampler);
    EXPECT_EQ(1.0f, a.nvel.x);
    EXPECT_EQ(0.0f, a.nvel.z);
}

TEST(NavCrowdSteering, AFrameDoesNotDependOnTheGroupSplit)
{
    // The same 60 agents crossing each other, run as one group and as four (inline, in order):
    // every group must read its neighbours as the previous pass left them.
    GridDesc desc;
    desc.cols = 16;
    desc.rows = 16;
    // Blocks the four cells in the middle, where the routes of the agents cross.
    desc.blocked = {7 * 16 + 7, 7 * 16 + 8, 8 * 16 + 7, 8 * 16 + 8};
    const uint8_t flags = CrowdUpdateFlags::AvoidObstacles | CrowdUpdateFlags::AutoBrake;
    std::vector<Vector3f> results[2];
    for (int run = 0; run < 2; ++run)
    {
        CrowdOnGrid f(desc);
        ASSERT_TRUE(f.ok);
        for (int i = 0; i < 60; ++i)
        {
            const int col = i % 15, row = i / 15;
            const int slot = f.Add(Vector3f(0.5f + col, 0.0f, 0.5f + row * 0.9f), Params(flags, 3.0f, 40 + i % 3));
            ASSERT_GE(slot, 0);
            // Targets mirror the columns and lie at the far end: an agent at x = 0.5 heads for
            // 15.5, so the agents have to pass one another.
            ASSERT_TRUE(f.Request(slot, Vector3f(15.5f - col, 0.0f, 15.5f - row)));
        }
        // One query for each of up to four groups, so that no two groups share a query. They
        // belong to the grid's mesh and are freed before it goes out of scope.
        dtNavMeshQuery* queries[4];
        for (dtNavMeshQuery*& q : queries)
            q = allocateNavMeshQuery(f.grid.mesh, 0);
        const int jobs = run == 0 ? 1 : 4;
        for (int frame = 0; frame < 60; ++frame)
        {
            const float dt = 1.0f / 30.0f;
            ASSERT_TRUE(f.crowd.Prepare(dt, nullptr));
            // Built anew in each frame, after Prepare, because it holds pointers and counts of
            // that frame.
            CrowdUpdateContext context = f.Context(dt);
            CrowdAgentGroup groups[4];
            SplitAgentGroups(context.allAgents, jobs, groups);
            RunCrowdSimulation(context, groups, jobs, queries);
        }
        for (int i = 0; i < 60; ++i)
        {
            // The 60 agents are read back as slots 0 to 59. Position and velocity alternate, so
            // even entries are positions and odd ones velocities.
            results[run].push_back(f.Agent(i).npos);
            results[run].push_back(f.Agent(i).vel);
        }
        for (dtNavMeshQuery* q : queries)
            freeNavMeshQuery(q);
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    bool moved = false;
    for (size_t i = 0; i < results[0].size(); ++i)
    {
        // Compared byte by byte, with no tolerance: a difference in the last bit would already
        // mean that some agent read a neighbour in a different state.
        EXPECT_EQ(0, std::memcmp(&results[0][i], &results[1][i], sizeof(Vector3f))) << i;
        // Looks only at the velocities. At least one agent must still be moving after the 60
        // frames, or the comparison would say little.
        moved = moved || (i % 2 == 1 && SqrMagnitude(results[0][i]) > 0.0f);
    }
    EXPECT_TRUE(moved);
}

TEST(NavCrowdSteering, ADearerStraightLineKeepsTheCorridor)
{
    // A detour up column 0, along row 2 and down column 3, round cells of area 1 at cost 10: the straight
    // line to the second corner reaches it (t = 1) but costs more than the way over the first corner.
    const std::vector<std::pair<int, int>> detour = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}};
    GridDesc desc;
    // The grid is 8 cells wide, so these are (1, 0), (2, 0), (1, 1) and (2, 1), the block inside
    // the detour.
    desc.areaOne = {1, 2, 8 + 1, 8 + 2};
    CrowdOnGrid f(desc);
    ASSERT_TRUE(f.ok);
    const int slot = f.Add(CellCentre(0, 0), Params(0));
    dtQueryFilter* filter = f.crowd.GetAgentFilter(slot);
    // Changes the cost in this agent's own filter, the one used for its corridor. It must be set
    // before the corridor is optimised.
    filter->areaCost[1] = 10.0f;
    std::vector<NavPolyRef> path;
    for (const auto& c : detour)
        path.push_back(f.grid.Cell(c.first, c.second));
    f.Walk(slot, path, CellCentre(3, 0));
    ASSERT_TRUE(f.crowd.Prepare(1.0f / 30.0f, nullptr));
    CrowdUpdateContext context = f.Context(1.0f / 30.0f);
    OptimizeCorridors(context, context.allAgents, f.crowd.GetNavMeshQuery());
    const NavCrowdAgent& a = f.Agent(slot);
    ASSERT_EQ(2, a.cornerCount); // three asked for, the start among them
    float t = 0.0f, cost = 0.0f;
    uint32_t lastFlags = 0;
    // Repeats the ray toward the second corner to prove the premise: it gets there, so only its
    // cost can have kept the corridor. The way over the first corner is about 3.6 units long and
    // stays out of the dear cells.
    f.crowd.GetNavMeshQuery()->castCostRay(a.corridor.GetFirstPoly(), &a.corridor.GetPosition().x,
                                           &a.cornerPoints[1].x, filter, &t, nullptr, &lastFlags, &cost, nullptr);
    EXPECT_EQ(1.0f, t);
    EXPECT_GT(cost, 10.0f);
    EXPECT_TRUE(a.corridor.IsValid());
    EXPECT_EQ(path, std::vector<NavPolyRef>(a.corridor.GetPath(), a.corridor.GetPath() + a.corridor.GetPathCount()));
}

TEST(NavCrowdSteering, AnAgentWalksOverALinkToItsTarget)
{
    // The wall along row 3 has no gap: the only way is the link from (5.5, 2.5) to (5.5, 4.5).
    CrowdOnGrid f(WallWithLink());
    ASSERT_TRUE(f.ok);
    const uint8_t flags =
        CrowdUpdateFlags::AvoidObstacles | CrowdUpdateFlags::TraverseOffMeshLinks | CrowdUpdateFlags::AutoBrake;
    const int slot = f.Add(CellCentre(1, 1), Params(flags));
    const Vector3f target = CellCentre(9, 8);
    ASSERT_TRUE(f.Request(slot, target));
    std::vector<CrowdAgentState> states;
    int frame = 0;
    for (; frame < 600; ++frame)
    {
        f.crowd.Update(1.0f / 30.0f, nullptr);
        const NavCrowdAgent& a = f.Agent(slot);
        // Adds a state only when it changes, so the list shows the order of states and not how
        // long each lasted.
        if (states.empty() || states.back() != a.state)
            states.push_back(a.state);
        // Off the link it never stands inside the wall.
        if (a.state != CrowdAgentState::OnOffMeshLink)
        {
            EXPECT_FALSE(a.npos.z > 3.0f + 0.01f && a.npos.z < 4.0f - 0.01f) << frame;
        }
        if (a.remainingDistance >= 0.0f && a.remainingDistance < 0.001f && SqrMagnitude(a.vel) == 0.0f)
            break;
    }
    EXPECT_LT(frame, 600);
    EXPECT_LT(Dist2D(f.Agent(slot).npos, target), 0.001f);
    // AtOffMeshLink is missing because nobody else uses the link, so the agent steps onto it
    // without waiting.
    const std::vector<CrowdAgentState> expected = {CrowdAgentState::Walking, CrowdAgentState::OnOffMeshLink,
                                                   CrowdAgentState::Walking};
    EXPECT_EQ(expected, states);
    // After landing, both the traversal and the occupancy table must have let go of the link, or
    // later agents would wait at it for good.
    EXPECT_EQ(0u, f.crowd.GetTraversal(slot)->link);
    EXPECT_FALSE(f.crowd.IsLinkOccupied(f.grid.Link(0)));
}

TEST(NavCrowdSteering, AnAgentStepsRoundAStandingObstacle)
{
    GridDesc desc;
    desc.cols = 12;
    desc.rows = 12;
    CrowdOnGrid f(desc);
    ASSERT_TRUE(f.ok);
    int obstacleSlot = -1;
    ASSERT_TRUE(f.crowd.AddObstacle(obstacleSlot));
    ASSERT_EQ(0, obstacleSlot);
    CrowdObstacle& obstacle = *f.crowd.GetObstacle(obstacleSlot);
    // Lies exactly on the straight line from (1.5, 6) to (10.5, 6), so the agent cannot arrive
    // without stepping aside.
    obstacle.position = Vector3f(6.0f, 0.0f, 6.0f);
    obstacle.radius = 0.5f;
    obstacle.height = 2.0f;
    const uint8_t flags = CrowdUpdateFlags::AvoidObstacles | CrowdUpdateFlags::AutoBrake;
    NavCrowdAgentParams params = Params(flags, 2.0f);
    params.avoidanceType = 3;
    const int slot = f.Add(Vector3f(1.5f, 0.0f, 6.0f), params);
    const Vector3f target(10.5f, 0.0f, 6.0f);
    ASSERT_TRUE(f.Request(slot, target));
    float nearest = 1e9f;
    int frame = 0;
    for (; frame < 600; ++frame)
    {
        f.crowd.Update(1.0f / 30.0f, nullptr);
        const NavCrowdAgent& a = f.Agent(slot);
        // Keeps the smallest distance over the whole walk, since a look at the end alone would not
        // show a pass through the obstacle.
        nearest = std::fmin(nearest, Dist2D(a.npos, obstacle.position));
        if (a.remainingDistance >= 0.0f && a.remainingDistance < 0.001f && SqrMagnitude(a.vel) == 0.0f)
            break;
    }
    EXPECT_LT(frame, 600);
    EXPECT_LT(Dist2D(f.Agent(slot).npos, target), 0.001f);
    // Round it, not through it: about the two radii apart at the nearest.
    EXPECT_GT(nearest, 0.95f);
}

TEST(NavCrowdSteering, ACheaperStraightLineToTheSecondCornerShortensTheCorridor)
{
    // Up, across and down again into the cell beside the start: one corner at (1, 1), then the target.
    CrowdOnGrid f;
    ASSERT_TRUE(f.ok);
    const int slot = f.Add(CellCentre(0, 0), Params(0));
    // Over the corner at (1, 1) the way is 2 × 0.707 = 1.41 long, while the straight line from
    // (0.5, 0.5) to (1.5, 0.5) is 1. The line is free and cheaper, so the two upper cells drop
    // out.
    const std::vector<NavPolyRef> detour = {f.grid.Cell(0, 0), f.grid.Cell(0, 1), f.grid.Cell(1, 1), f.grid.Cell(1, 0)};
    f.Walk(slot, detour, CellCentre(1, 0));
    ASSERT_TRUE(f.crowd.Prepare(1.0f / 30.0f, nullptr));
    CrowdUpdateContext context = f.Context(1.0f / 30.0f);
    OptimizeCorridors(context, context.allAgents, f.crowd.GetNavMeshQuery());
    const NavCrowdAgent& a = f.Agent(slot);
    // The corners are still those from before the cut, the bend at (1, 1) and the target. The
    // shortened corridor on its own would have the target as its only corner.
    ASSERT_EQ(2, a.cornerCount);
    EXPECT_EQ(NavStraightEnd, a.cornerFlags[1]);
    EXPECT_EQ((std::vector<NavPolyRef>{f.grid.Cell(0, 0), f.grid.Cell(1, 0)}),
              std::vector<NavPolyRef>(a.corridor.GetPath(), a.corridor.GetPath() + a.corridor.GetPathCount()));
}
