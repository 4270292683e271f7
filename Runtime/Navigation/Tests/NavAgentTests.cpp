/*
 * Drives NavMeshAgent against the crowd of the navigation manager and checks what passes between
 * the agent, its Transform and its crowd slot. An agent is built inactive, configured and then
 * activated, and it joins the crowd on activation if a mesh lies close enough. Many tests then
 * overwrite slot fields or the Transform by hand and call UpdateTransform or UpdateState directly,
 * which isolates one step from the crowd simulation; others let RunFrame do the whole cycle.
 * Reading a slot needs an agent that is in the crowd, so a mesh has to be loaded first.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace navagenttest
{
using navmoduletest::NavGridDesc;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kPi = 3.14159265358979f;

class NavAgentTest : public navmoduletest::NavModuleTest
{
protected:
    // Dereferences the manager's crowd without a check, so call it once a mesh is loaded.
    NavCrowd& Crowd() { return *navmoduletest::Manager().GetCrowd(); }

    // An agent on a game object at position (its foot there with base offset 0).
    NavMeshAgent& MakeAgent(const Vector3f& position, const char* name = "Agent",
                            const std::function<void(NavMeshAgent&)>& before = nullptr)
    {
        // The name also labels the object after its test case; the returned references stay usable
        // until the objects are destroyed.
        GameObject& go = MakeGameObject(name, position);
        // The object is inactive while the component is added, so the agent does not join the
        // crowd yet. Without this, the agent would be enabled with default values before the
        // callback could change them.
        go.Deactivate(0);
        NavMeshAgent& agent = AddComponent<NavMeshAgent>(go);
        // Last chance to set fields or the scale that joining reads.
        if (before)
            before(agent);
        // Joining happens here, along with any warning about a missing or distant mesh, so a test
        // that captures the log must start before MakeAgent.
        go.Activate();
        return agent;
    }
    // Looks the slot up by handle and dereferences it unchecked: the agent must be in the crowd.
    // The result is the live slot, so tests write through it to stage a state.
    NavCrowdAgent& Slot(const NavMeshAgent& agent) { return *Crowd().GetAgent(agent.GetCrowdHandle()); }
    static Transform& TransformOfAgent(NavMeshAgent& agent) { return TransformOf(*agent.GetGameObjectOrNull()); }
};

// Every message the agent reports, with its kind.
TEST_F(NavAgentTest, EveryMessageOfTheAgent)
{
    struct Case
    {
        const char* name;
        bool withMesh;
        Vector3f position;
        // Runs after creation. The first two cases leave it empty because their message comes from
        // activation itself.
        std::function<void(NavMeshAgent&)> act;
        const char* message;
        LogType type;
    };
    // The last two cases place the agent at (40, 0, 40), away from the grid, so it exists and is
    // active but has no slot when the call is made.
    const Case cases[] = {
        {"no mesh", false, Vector3f(1.5f, 0, 1.5f), [](NavMeshAgent&) {},
         "Failed to create agent because there is no valid NavMesh", kLogTypeWarning},
        {"far from the mesh", true, Vector3f(40, 0, 40), [](NavMeshAgent&) {},
         "Failed to create agent because it is not close enough to the NavMesh", kLogTypeWarning},
        {"destination off the crowd", true, Vector3f(40, 0, 40),
         [](NavMeshAgent& a) { EXPECT_FALSE(a.SetDestination(Vector3f(2, 0, 2))); },
         "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.",
         kLogTypeError},
        {"remaining distance off the crowd", true, Vector3f(40, 0, 40),
         [](NavMeshAgent& a) { EXPECT_EQ(kInfinity, a.GetRemainingDistance()); },
         "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.",
         kLogTypeError},
    };
    for (const Case& c : cases)
    {
        if (c.withMesh)
            LoadGridScene();
        else
            LoadScene(nullptr);
        // Starts after the scene is loaded, so messages from loading stay out, and before
        // MakeAgent, so warnings from activation are caught.
        LogCapture log;
        NavMeshAgent& agent = MakeAgent(c.position, c.name);
        c.act(agent);
        EXPECT_FALSE(agent.IsInCrowd()) << c.name;
        bool found = false;
        // Searches for a substring and passes over other entries, since a case that calls a method
        // off the crowd can also log the creation warning.
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message.find(c.message) != std::string::npos)
            {
                found = true;
                EXPECT_EQ(c.type, entry.type) << c.name;
            }
        EXPECT_TRUE(found) << c.name << ": " << log.Console();
        // Each case starts from nothing: the agent goes before the mesh it was tested against, and
        // the next case loads its own scene.
        DestroyObjects();
        navmoduletest::Manager().UnloadNavMesh();
    }
}

TEST_F(NavAgentTest, PriorityAndScaleReachTheCrowd)
{
    LoadGridScene();
    struct Case
    {
        const char* name;
        int priority;
        Vector3f scale;
        int crowdPriority;
        float radius, height;
    };
    // The rows fit a crowd priority of 99 minus the agent's priority limited to 0..99: 120 gives
    // 0, -5 gives 99, 50 gives 49. The radius scales by the larger of x and z, 0.5 * 3 = 1.5, and
    // the height by y, 2 * 1 = 2.
    const Case cases[] = {
        {"priority 120", 120, Vector3f(1, 1, 1), 0, 0.5f, 2.0f},
        {"priority -5", -5, Vector3f(1, 1, 1), 99, 0.5f, 2.0f},
        {"scale (2, 1, 3)", 50, Vector3f(2, 1, 3), 49, 1.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        // Priority and scale are set before activation, so this covers the values taken on
        // joining; the next test covers a scale changed afterwards.
        NavMeshAgent& agent = MakeAgent(Vector3f(4.5f, 0, 4.5f), c.name, [&](NavMeshAgent& a) {
            a.avoidancePriority = c.priority;
            TransformOf(*a.GetGameObjectOrNull()).SetLocalScale(c.scale);
        });
        ASSERT_TRUE(agent.IsInCrowd()) << c.name;
        const NavCrowdAgentParams& params = Slot(agent).params;
        EXPECT_EQ(c.crowdPriority, params.priority) << c.name;
        EXPECT_FLOAT_EQ(c.radius, params.radius) << c.name;
        EXPECT_FLOAT_EQ(c.height, params.height) << c.name;
    }
}

TEST_F(NavAgentTest, ScalingTheTransformUpdatesTheCrowdRadius)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(4.5f, 0, 4.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    // No frame runs between this and the checks: the scale change itself has to refresh the slot's
    // parameters.
    TransformOfAgent(agent).SetLocalScale(Vector3f(2, 1, 3));
    EXPECT_FLOAT_EQ(1.5f, Slot(agent).params.radius);
    EXPECT_FLOAT_EQ(2.0f, Slot(agent).params.height);
}

TEST_F(NavAgentTest, JoiningTakesTheLayerCostsAndTheFootPolygon)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(2.5f, 0, 1.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    // An agent that was given no destination starts with its own foot as the target, so the
    // polygon is the corridor's first one and the destination is the spawn point.
    EXPECT_NE(0u, agent.GetTargetPolygon());
    EXPECT_EQ(Slot(agent).corridor.GetFirstPoly(), agent.GetTargetPolygon());
    EXPECT_FLOAT_EQ(2.5f, agent.GetDestination().x);
    EXPECT_FLOAT_EQ(1.5f, agent.GetDestination().z);
    // The filter belongs to this agent's slot; the area costs are compared exactly because they
    // are copied settings, not computed values.
    const dtQueryFilter* filter = Crowd().GetAgentFilter(agent.GetCrowdHandle());
    EXPECT_EQ(2.0f, filter->areaCost[2]); // "Jump"
    EXPECT_EQ(1.0f, filter->areaCost[0]);
}

TEST_F(NavAgentTest, BaseOffsetKeepsTheOriginAboveTheCrowdPosition)
{
    LoadGridScene();
    // The origin starts at height 1 with a base offset of 1, which puts the foot at 1 - 1 = 0, on
    // the mesh.
    NavMeshAgent& agent = MakeAgent(Vector3f(3.5f, 1, 3.5f), "Agent", [](NavMeshAgent& a) {
        a.m_BaseOffset = 1;
        // Keeps UpdateTransform from turning the agent back to a heading, which would undo the
        // tipped rotation set further down.
        a.SetUpdateRotation(false);
    });
    ASSERT_TRUE(agent.IsInCrowd());
    EXPECT_NEAR(0.0f, Slot(agent).npos.y, 1e-4f);
    RunFrame();
    Transform& transform = TransformOfAgent(agent);
    EXPECT_NEAR(1.0f, transform.GetPosition().y, 1e-4f);

    // Tipped over about x: the local point (0, -1, 0) now lies along z; the
    // next write lands that point on the crowd position.
    const Vector3f npos = Slot(agent).npos;
    // A quarter turn about x takes (0, -1, 0) to (0, 0, -1), so the origin ends one unit from the
    // foot along z and at the same height. The offset is thus applied in local space, not straight
    // up.
    transform.SetRotation(EulerToQuaternion(Vector3f(kPi * 0.5f, 0, 0)));
    // Called directly instead of through RunFrame, so the crowd does not step and the foot can be
    // compared with the position saved before.
    agent.UpdateTransform(0.02f);
    const Vector3f foot = agent.GetFootPoint();
    EXPECT_NEAR(npos.x, foot.x, 1e-4f);
    EXPECT_NEAR(npos.y, foot.y, 1e-4f);
    EXPECT_NEAR(npos.z, foot.z, 1e-4f);
    EXPECT_NEAR(npos.y, transform.GetPosition().y, 1e-4f);
    // The absolute value leaves the direction along z open; the distance of one base offset is
    // what counts.
    EXPECT_NEAR(1.0f, std::fabs(transform.GetPosition().z - npos.z), 1e-4f);
}

TEST_F(NavAgentTest, HeadingFollowsTheVelocity)
{
    LoadGridScene();
    struct Case
    {
        const char* name;
        float startYaw;
        Vector3f velocity;
        float dt;
        float expectedYaw;
    };
    // A third of a turn per second over 0.1 s: 12 degrees, about 0.209 radians.
    const float step = 120.0f / 360.0f * 2.0f * kPi * 0.1f; // the turn-rate cap over 0.1 s
    // A yaw of 0 faces +z. In the slow case 0.03² + 0.01² = 0.001, and the vertical speed of 5
    // does not count. The small turn has a full second, enough for about 2.09 radians, so it must
    // land on 0.05 without overshooting; the two large turns are cut off at one step.
    const Case cases[] = {
        // Squared horizontal length 0.001 is not enough to turn.
        {"slow", 0.3f, Vector3f(0.03f, 5, 0.01f), 0.1f, 0.3f},
        // Exactly opposite: the positive way.
        {"half turn", 0, Vector3f(0, 0, -1), 0.1f, step},
        {"a small turn ends on the velocity", 0, Vector3f(std::sin(0.05f), 0, std::cos(0.05f)), 1.0f, 0.05f},
        {"right turn", 0, Vector3f(-1, 0, 0), 0.1f, -step},
    };
    for (const Case& c : cases)
    {
        NavMeshAgent& agent = MakeAgent(Vector3f(4.5f, 0, 4.5f), c.name);
        ASSERT_TRUE(agent.IsInCrowd()) << c.name;
        Transform& transform = TransformOfAgent(agent);
        // A rotation by yaw about y is (0, sin(yaw / 2), 0, cos(yaw / 2)); the check below inverts
        // this.
        transform.SetRotation(Quaternionf(0, std::sin(c.startYaw / 2), 0, std::cos(c.startYaw / 2)));
        // The velocity is planted in the slot and used at once, with no crowd step between that
        // could replace it.
        Slot(agent).vel = c.velocity;
        agent.UpdateTransform(c.dt);
        const Quaternionf q = transform.GetRotation();
        EXPECT_NEAR(0.0f, q.x, 1e-5f) << c.name;
        EXPECT_NEAR(0.0f, q.z, 1e-5f) << c.name;
        // Reads the yaw back as twice the half angle. This relies on the sign of the quaternion:
        // -q is the same rotation but would read 2 pi away.
        EXPECT_NEAR(c.expectedYaw, 2.0f * std::atan2(q.y, q.w), 1e-4f) << c.name;
    }
}

TEST_F(NavAgentTest, AScriptMoveMovesTheSlotButTheAgentsOwnWriteDoesNot)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    Transform& transform = TransformOfAgent(agent);
    // An ordinary position change reaches the slot immediately, without a frame.
    transform.SetPosition(Vector3f(5.5f, 0, 2.5f));
    EXPECT_NEAR(5.5f, Slot(agent).npos.x, 1e-4f);
    EXPECT_NEAR(2.5f, Slot(agent).npos.z, 1e-4f);

    // The crowd would take its own write back as a move (the remaining
    // distance becomes unknown): it must not.
    Slot(agent).npos = Vector3f(6.5f, 0, 2.5f);
    // A marker value: it survives unless the write below is mistaken for a move by a script.
    Slot(agent).remainingDistance = 5.0f;
    agent.UpdateTransform(0.02f);
    EXPECT_NEAR(6.5f, transform.GetPosition().x, 1e-4f);
    EXPECT_EQ(5.0f, Slot(agent).remainingDistance);
    EXPECT_NEAR(6.5f, Slot(agent).npos.x, 1e-4f);
}

TEST_F(NavAgentTest, SetDestination)
{
    LoadGridScene();
    struct Case
    {
        const char* name;
        Vector3f point;
        bool ok;
    };
    // The first two points lie 0.2 and 0.6 above the mesh and are accepted; the destination is
    // then the point projected to height 0.
    const Case cases[] = {
        {"on the mesh", Vector3f(6.5f, 0.2f, 6.5f), true},
        {"above the mesh, within the extents", Vector3f(6.5f, 0.6f, 5.5f), true},
        {"off the mesh", Vector3f(30, 0, 30), false},
        {"not a number", Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 2), false},
        {"infinitely far", Vector3f(kInfinity, 0, -kInfinity), false},
    };
    for (const Case& c : cases)
    {
        NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f), c.name);
        ASSERT_TRUE(agent.IsInCrowd()) << c.name;
        const Vector3f before = agent.GetDestination();
        EXPECT_EQ(c.ok, agent.SetDestination(c.point)) << c.name;
        // The requested point is stored even when the call fails. Bytes are compared because a NaN
        // is unequal to itself, so == would fail on the NaN case.
        EXPECT_EQ(0, std::memcmp(&c.point, &agent.GetRequestedDestination(), sizeof(Vector3f))) << c.name;
        if (c.ok)
        {
            EXPECT_FLOAT_EQ(c.point.x, agent.GetDestination().x) << c.name;
            EXPECT_FLOAT_EQ(0.0f, agent.GetDestination().y) << c.name;
            EXPECT_NE(0u, agent.GetTargetPolygon()) << c.name;
        }
        else
        {
            // A refused point leaves the previous destination in place.
            EXPECT_EQ(before.x, agent.GetDestination().x) << c.name;
        }
    }
}

TEST_F(NavAgentTest, StateQueriesOffTheCrowdAnswerFalse)
{
    // With no mesh the agent has no slot to ask, so each query must fall back to false, or 0 for
    // the link.
    LoadScene(nullptr);
    NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f));
    EXPECT_FALSE(agent.IsOnOffMeshLink());
    EXPECT_FALSE(agent.IsPathValid());
    EXPECT_FALSE(agent.IsPathPartial());
    EXPECT_FALSE(agent.IsPathStale());
    EXPECT_FALSE(agent.IsMovingOnPath());
    EXPECT_EQ(0u, agent.GetCurrentOffMeshLink());
}

TEST_F(NavAgentTest, DisablingLeavesTheCrowdAndTheManager)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    // The index is the agent's place in the manager's list, which is separate from its crowd
    // handle; -1 means it is not registered.
    const int index = agent.GetManagerIndex();
    EXPECT_GE(index, 0);
    EXPECT_EQ(&agent, navmoduletest::Manager().GetAgent(index));
    agent.SetEnabled(false);
    EXPECT_FALSE(agent.IsInCrowd());
    EXPECT_EQ(-1, agent.GetManagerIndex());
    EXPECT_EQ(0, navmoduletest::Manager().GetAgentCount());
    // Enabling joins afresh, so the destination is the agent's own position again.
    agent.SetEnabled(true);
    EXPECT_TRUE(agent.IsInCrowd());
    EXPECT_FLOAT_EQ(1.5f, agent.GetDestination().x);
}

TEST_F(NavAgentTest, AnAgentWithoutAMeshJoinsWhenOneIsLoaded)
{
    LoadScene(nullptr);
    NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f));
    EXPECT_FALSE(agent.IsInCrowd());
    // The agent is neither recreated nor touched: loading the mesh alone has to bring waiting
    // agents into the crowd.
    LoadGridScene();
    EXPECT_TRUE(agent.IsInCrowd());
}

TEST_F(NavAgentTest, ReplacingReplansToTheRequestedDestination)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f));
    ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0, 6.5f)));
    // Takes the agent's place on the mesh anew. The requested destination outlives this, and with
    // auto repath on it is planned again.
    agent.Replace();
    EXPECT_TRUE(agent.IsInCrowd());
    EXPECT_NE(0u, agent.GetTargetPolygon());
    EXPECT_FLOAT_EQ(6.5f, agent.GetDestination().x);

    NavMeshAgent& still = MakeAgent(Vector3f(2.5f, 0, 1.5f), "Without auto repath");
    still.m_AutoRepath = false;
    ASSERT_TRUE(still.SetDestination(Vector3f(6.5f, 0, 6.5f)));
    still.Replace();
    // Without auto repath the target polygon is left at all ones, not at 0 and not at the foot
    // polygon.
    EXPECT_EQ(0xFFFFFFFFu, still.GetTargetPolygon());
}

TEST_F(NavAgentTest, StopsWithinTheStoppingDistanceWhileMovingOnAPath)
{
    LoadGridScene();
    struct Case
    {
        const char* name;
        float remaining;
        CrowdAgentState state;
        int corners;
        bool within;
    };
    // The limit is strict: 1.0 left at a stopping distance of 1.0 does not count. Walking also
    // needs a corner ahead, while waiting at a link counts without one.
    const Case cases[] = {
        {"inside", 0.5f, CrowdAgentState::Walking, 1, true},
        {"at the distance", 1.0f, CrowdAgentState::Walking, 1, false},
        {"no corner ahead", 0.5f, CrowdAgentState::Walking, 0, false},
        {"idle", 0.5f, CrowdAgentState::Idle, 1, false},
        {"waiting at a link", 0.5f, CrowdAgentState::AtOffMeshLink, 0, true},
    };
    for (const Case& c : cases)
    {
        NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f), c.name, [](NavMeshAgent& a) {
            a.m_StoppingDistance = 1.0f;
            // Keeps UpdateState from replanning over the hand-set slot values.
            a.m_AutoRepath = false;
        });
        ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0, 6.5f))) << c.name;
        NavCrowdAgent& slot = Slot(agent);
        // These values replace what the crowd would compute; no frame runs in this test, so they
        // hold until UpdateState reads them.
        slot.remainingDistance = c.remaining;
        slot.state = c.state;
        slot.cornerCount = c.corners;
        agent.UpdateState();
        EXPECT_EQ(c.within, agent.IsWithinStoppingDistance()) << c.name;
        EXPECT_EQ(c.within, slot.stopped != 0) << c.name;
        // Out of it again, the slot resumes.
        slot.remainingDistance = 3.0f;
        agent.UpdateState();
        EXPECT_FALSE(agent.IsWithinStoppingDistance()) << c.name;
        EXPECT_EQ(0, slot.stopped) << c.name;
    }
}

TEST_F(NavAgentTest, ABrokenPathIsReplannedToTheRequestedDestination)
{
    LoadGridScene();
    struct Case
    {
        const char* name;
        bool autoRepath, destination;
        bool valid, partial, stale;
        float remaining;
        CrowdAgentState state;
        bool replanned;
    };
    // An invalid path is replanned at any of these distances, given auto repath and a destination.
    // A partial one must also be stale, near its end (0.4 passes, 0.6 does not) and not on a link.
    const Case cases[] = {
        {"invalid", true, true, false, false, false, 3.0f, CrowdAgentState::Walking, true},
        {"invalid, no auto repath", false, true, false, false, false, 3.0f, CrowdAgentState::Walking, false},
        {"invalid, no destination", true, false, false, false, false, 3.0f, CrowdAgentState::Walking, false},
        {"partial and stale near its end", true, true, true, true, true, 0.4f, CrowdAgentState::Walking, true},
        {"partial and stale, far", true, true, true, true, true, 0.6f, CrowdAgentState::Walking, false},
        {"partial and stale on a link", true, true, true, true, true, 0.4f, CrowdAgentState::OnOffMeshLink, false},
        {"partial, current", true, true, true, true, false, 0.4f, CrowdAgentState::Walking, false},
    };
    for (const Case& c : cases)
    {
        NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f), c.name,
                                        [&](NavMeshAgent& a) { a.m_AutoRepath = c.autoRepath; });
        if (c.destination)
        {
            ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0, 6.5f))) << c.name;
        }
        NavCrowdAgent& slot = Slot(agent);
        // Lets the first path request finish, because a pending request is what the final check
        // takes as the sign of replanning. Ten frames bound the wait, and the assertion after it
        // catches a request that never ends.
        for (int frame = 0; frame < 10 && slot.requestPending != 0; ++frame)
            RunFrame();
        ASSERT_EQ(0, slot.requestPending) << c.name;
        // Set after the frames above, since another crowd step could recompute the corridor and
        // the distance.
        slot.corridor.SetValid(c.valid);
        slot.corridor.SetPartial(c.partial);
        if (c.stale)
            slot.corridor.SetStale();
        slot.remainingDistance = c.remaining;
        slot.state = c.state;
        agent.UpdateState();
        EXPECT_EQ(c.replanned, slot.requestPending != 0) << c.name;
    }
}

TEST_F(NavAgentTest, BaseOffsetAndUpdatePositionPlaceTheTransform)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(2.5f, 0, 2.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    Transform& transform = TransformOfAgent(agent);
    // The slot stays on the mesh and the Transform rises over it: 0 + 0.75.
    agent.SetBaseOffset(0.75f);
    EXPECT_NEAR(0.75f, transform.GetPosition().y, 1e-5f);
    EXPECT_NEAR(0.0f, Slot(agent).npos.y, 1e-4f);

    // While it is off, the transform moves alone; turned on, the slot follows it.
    agent.SetUpdatePosition(false);
    // The silent setter sends no change notice, so the slot stays at 2.5. The height of 0.75
    // equals the base offset and keeps the foot at 0.
    transform.SetPositionSilently(Vector3f(5.5f, 0.75f, 2.5f));
    agent.UpdateTransform(0.02f);
    EXPECT_NEAR(5.5f, transform.GetPosition().x, 1e-5f);
    EXPECT_NEAR(2.5f, Slot(agent).npos.x, 1e-4f);
    // Here the copy runs opposite to the usual one: the slot jumps to the Transform, so the agent
    // does not snap back to 2.5.
    agent.SetUpdatePosition(true);
    EXPECT_NEAR(5.5f, Slot(agent).npos.x, 1e-4f);
}

// Centre (0.25, 1, -0.5), extents (1, 0.5, 2).
bool FakeBounds(GameObject&, AABB& bounds)
{
    // The upper corner is at x = 1.25 and z = 1.5, so a radius of 1.5 shows that the larger of the
    // two was taken.
    bounds.SetCenterAndExtent(Vector3f(0.25f, 1.0f, -0.5f), Vector3f(1.0f, 0.5f, 2.0f));
    return true;
}

TEST_F(NavAgentTest, FittingTakesTheBoundsOrTheDefaultSizes)
{
    LoadGridScene();
    struct Case
    {
        const char* name;
        RendererOrMeshBoundsFunction bounds;
        float radius, height, baseOffset;
    };
    const Case cases[] = {
        {"no renderer", nullptr, 0.5f, 2.0f, 0.0f},
        {"bounds", &FakeBounds, 1.5f, 3.0f, 1.5f}, // max(0.25 + 1, -0.5 + 2), 2 (1 + 0.5), 1 + 0.5
    };
    // The bounds function is shared by the whole process, so the old one is put back right after
    // each reset, before any check runs.
    const RendererOrMeshBoundsFunction saved = GetRendererOrMeshBoundsFunction();
    for (const Case& c : cases)
    {
        // Starting sizes that match neither case, so a field the reset left alone would show.
        NavMeshAgent& agent = MakeAgent(Vector3f(2.5f, 0, 2.5f), c.name, [](NavMeshAgent& a) {
            a.m_Radius = 3.0f;
            a.m_Height = 7.0f;
            a.m_BaseOffset = 2.0f;
        });
        ASSERT_TRUE(agent.IsInCrowd()) << c.name;
        SetRendererOrMeshBoundsFunction(c.bounds);
        agent.ContextualReset();
        SetRendererOrMeshBoundsFunction(saved);
        EXPECT_FLOAT_EQ(c.radius, agent.m_Radius) << c.name;
        EXPECT_FLOAT_EQ(c.height, agent.m_Height) << c.name;
        EXPECT_FLOAT_EQ(c.baseOffset, agent.GetBaseOffset()) << c.name;
        // The reset has to reach the slot as well as the agent's fields, again without a frame.
        EXPECT_FLOAT_EQ(c.radius, Slot(agent).params.radius) << c.name;
        EXPECT_FLOAT_EQ(c.height, Slot(agent).params.height) << c.name;
        // The new offset moved the transform over the slot.
        EXPECT_NEAR(c.baseOffset, TransformOfAgent(agent).GetPosition().y, 1e-4f) << c.name;
    }
}

TEST_F(NavAgentTest, WalksToItsDestinationAndStopsWithinTheStoppingDistance)
{
    NavGridDesc grid;
    // Blocks x from 3 to 5 and z from 0 to 6. The straight line at z = 1.5 to the destination
    // crosses it, so the path has to go round beyond z = 6.
    grid.blocked.push_back({3, 0, 5, 6});
    LoadGridScene(grid);
    NavMeshAgent& agent = MakeAgent(Vector3f(1.5f, 0, 1.5f), "Walker", [](NavMeshAgent& a) { a.m_StoppingDistance = 0.5f; });
    ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0, 1.5f)));
    bool moving = false;
    // Stops at the first frame within 0.5 of the end; 400 frames is the limit for an agent that
    // never arrives, which the checks after the loop then report.
    for (int frame = 0; frame < 400 && !agent.IsWithinStoppingDistance(); ++frame)
    {
        RunFrame();
        // Latched over the walk, because the state after the last frame alone would not show that
        // the agent had been moving.
        moving = moving || agent.IsMovingOnPath();
        const Vector3f p = TransformOfAgent(agent).GetPosition();
        // Never through the blocked cells.
        EXPECT_FALSE(p.x > 3.05f && p.x < 4.95f && p.z < 5.95f) << frame << ": " << p.x << ", " << p.z;
    }
    EXPECT_TRUE(moving);
    EXPECT_TRUE(agent.IsWithinStoppingDistance());
    EXPECT_TRUE(Slot(agent).stopped != 0);
    EXPECT_LT(agent.GetRemainingDistance(), 0.5f);
}
} // namespace navagenttest
