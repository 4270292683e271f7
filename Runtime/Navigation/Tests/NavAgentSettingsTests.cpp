/*
 * Checks the agent component's settings from storage to the crowd: the order and round trip of the
 * serialized fields, the limits CheckConsistency puts on them, the parameters BuildParams derives
 * from them, and the defaults Reset brings back. The two range tests are tables whose rows change
 * an agent through a small function and state the result expected. Each row gets a fresh agent, so
 * no setting carries over, and its name is printed on failure.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

namespace navagentsettingstest
{
// NaN compares unequal even to itself, so the rows that store it expect an ordinary number back.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class NavAgentSettingsTest : public navmoduletest::NavModuleTest
{
};

// The order is part of the check: swapping two Transfer calls fails here even though a round trip
// through the same code would still pass.
TEST_F(NavAgentSettingsTest, TypeTreeHoldsTheFieldsInTransferOrder)
{
    NavMeshAgent& agent = MakeObject<NavMeshAgent>();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    agent.TransferTypeTree(builder);
    std::vector<std::string> names;
    // These two names are left out so that the list holds only the agent's own fields.
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name != "m_GameObject" && child.m_Name != "m_Enabled")
            names.push_back(child.m_Name.c_str());
    const std::vector<std::string> expected = {
        "m_Radius",      "m_Speed",        "m_Acceleration",          "avoidancePriority",
        "m_AngularSpeed", "m_StoppingDistance", "m_AutoTraverseOffMeshLink", "m_AutoBraking",
        "m_AutoRepath",  "m_Height",       "m_BaseOffset",            "m_WalkableMask",
        "m_ObstacleAvoidanceType"};
    EXPECT_EQ(expected, names);
}

// The values are chosen away from the defaults, such as radius 0.75 against 0.5 and speed 6
// against 3.5. A field that Transfer skipped would keep its default in the copy and fail.
TEST_F(NavAgentSettingsTest, FieldsRoundTrip)
{
    NavMeshAgent& agent = MakeObject<NavMeshAgent>();
    agent.m_Radius = 0.75f;
    agent.m_Speed = 6.0f;
    agent.m_Acceleration = 12.0f;
    agent.avoidancePriority = 7;
    agent.m_AngularSpeed = 90.0f;
    agent.m_StoppingDistance = 0.25f;
    agent.m_AutoTraverseOffMeshLink = false;
    agent.m_AutoBraking = false;
    agent.m_AutoRepath = false;
    agent.m_Height = 1.5f;
    agent.m_BaseOffset = 0.5f;
    agent.m_WalkableMask = 0x5u;
    agent.m_ObstacleAvoidanceType = 2;
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(agent);

    NavMeshAgent& copy = MakeObject<NavMeshAgent>();
    ReadObjectFromBytes(copy, bytes);
    // Exact comparison is right here, since the floats are stored and read back without
    // arithmetic.
    EXPECT_EQ(0.75f, copy.m_Radius);
    EXPECT_EQ(6.0f, copy.m_Speed);
    EXPECT_EQ(12.0f, copy.m_Acceleration);
    EXPECT_EQ(7, copy.avoidancePriority);
    EXPECT_EQ(90.0f, copy.m_AngularSpeed);
    EXPECT_EQ(0.25f, copy.m_StoppingDistance);
    EXPECT_FALSE(copy.m_AutoTraverseOffMeshLink);
    EXPECT_FALSE(copy.m_AutoBraking);
    EXPECT_FALSE(copy.m_AutoRepath);
    EXPECT_EQ(1.5f, copy.m_Height);
    EXPECT_EQ(0.5f, copy.m_BaseOffset);
    EXPECT_EQ(0x5u, copy.m_WalkableMask);
    EXPECT_EQ(2, copy.m_ObstacleAvoidanceType);
}

// Covers values below, above and inside the ranges, and NaN. A plain test for less than zero is
// false for NaN, so a clamp written that way would let it through; the speed, acceleration and
// radius rows guard against this.
TEST_F(NavAgentSettingsTest, CheckConsistencyKeepsEachFieldInItsRange)
{
    struct Case
    {
        const char* name;
        std::function<void(NavMeshAgent&)> set;
        // Returns float so that one table can hold integer and float fields; the integers used
        // here are small enough to convert exactly.
        std::function<float(const NavMeshAgent&)> get;
        float expected;
    };
    auto priority = [](const NavMeshAgent& a) { return float(a.avoidancePriority); };
    auto speed = [](const NavMeshAgent& a) { return a.m_Speed; };
    auto type = [](const NavMeshAgent& a) { return float(a.m_ObstacleAvoidanceType); };
    // Radius and height have a floor of 0.00001 instead of 0, so they stay positive. Speed also
    // has a ceiling: 1e20 comes back as 1e15. For the avoidance type the whole integer must be
    // limited before it is narrowed: 261 has low byte 5, which is no preset, while limiting it
    // first gives 4.
    const Case cases[] = {
        {"priority 120", [](NavMeshAgent& a) { a.avoidancePriority = 120; }, priority, 99},
        {"priority -5", [](NavMeshAgent& a) { a.avoidancePriority = -5; }, priority, 0},
        {"priority 42", [](NavMeshAgent& a) { a.avoidancePriority = 42; }, priority, 42},
        {"speed -1", [](NavMeshAgent& a) { a.m_Speed = -1; }, speed, 0},
        {"speed NaN", [](NavMeshAgent& a) { a.m_Speed = kNaN; }, speed, 0},
        {"speed 1e20", [](NavMeshAgent& a) { a.m_Speed = 1e20f; }, speed, 1e15f},
        {"stopping -2", [](NavMeshAgent& a) { a.m_StoppingDistance = -2; },
         [](const NavMeshAgent& a) { return a.m_StoppingDistance; }, 0},
        {"acceleration NaN", [](NavMeshAgent& a) { a.m_Acceleration = kNaN; },
         [](const NavMeshAgent& a) { return a.m_Acceleration; }, 0},
        {"angular speed -90", [](NavMeshAgent& a) { a.m_AngularSpeed = -90; },
         [](const NavMeshAgent& a) { return a.m_AngularSpeed; }, 0},
        {"height 0", [](NavMeshAgent& a) { a.m_Height = 0; }, [](const NavMeshAgent& a) { return a.m_Height; },
         0.00001f},
        {"radius NaN", [](NavMeshAgent& a) { a.m_Radius = kNaN; }, [](const NavMeshAgent& a) { return a.m_Radius; },
         0.00001f},
        // The low byte picks one of five presets: 260 would have been preset 4 by luck, 7 none at all.
        {"avoidance type 7", [](NavMeshAgent& a) { a.m_ObstacleAvoidanceType = 7; }, type, 4},
        {"avoidance type 261", [](NavMeshAgent& a) { a.m_ObstacleAvoidanceType = 261; }, type, 4},
        {"avoidance type -1", [](NavMeshAgent& a) { a.m_ObstacleAvoidanceType = -1; }, type, 0},
        {"avoidance type 3", [](NavMeshAgent& a) { a.m_ObstacleAvoidanceType = 3; }, type, 3},
    };
    for (const Case& c : cases)
    {
        NavMeshAgent& agent = MakeObject<NavMeshAgent>();
        c.set(agent);
        agent.CheckConsistency();
        EXPECT_EQ(c.expected, c.get(agent)) << c.name;
    }
}

// Follows settings through CheckConsistency and BuildParams together, with the transform's scale
// applied. The crowd's priority runs the other way round from the component's: the expected value
// is 99 minus the limited setting, so the default 50 becomes 49, 120 is cut to 99 and becomes 0,
// and -5 is raised to 0 and becomes 99.
TEST_F(NavAgentSettingsTest, ParametersForTheCrowd)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        std::function<void(NavMeshAgent&)> set;
        float radius, height;
        int priority;
        uint8_t flags, avoidanceType;
    };
    // The flags a default agent should have; the rows that switch something off list what remains.
    const uint8_t all = CrowdUpdateFlags::AvoidObstacles | CrowdUpdateFlags::TraverseOffMeshLinks |
                        CrowdUpdateFlags::AutoBrake;
    // Expected radius is 0.5 times the larger size of the x and z scales, ignoring sign: (2, 1, 3)
    // gives 1.5 and (-4, 0.5, 1) gives 2. Expected height is 2 times the y scale, so 0.5 gives 1.
    // Avoidance type 0 must also drop the AvoidObstacles flag.
    const Case cases[] = {
        {"defaults", Vector3f(1, 1, 1), [](NavMeshAgent&) {}, 0.5f, 2.0f, 49, all, 4},
        {"priority 120", Vector3f(1, 1, 1), [](NavMeshAgent& a) { a.avoidancePriority = 120; }, 0.5f, 2.0f, 0, all, 4},
        {"priority -5", Vector3f(1, 1, 1), [](NavMeshAgent& a) { a.avoidancePriority = -5; }, 0.5f, 2.0f, 99, all, 4},
        {"scale (2, 1, 3)", Vector3f(2, 1, 3), [](NavMeshAgent&) {}, 1.5f, 2.0f, 49, all, 4},
        {"scale (-4, 0.5, 1)", Vector3f(-4, 0.5f, 1), [](NavMeshAgent&) {}, 2.0f, 1.0f, 49, all, 4},
        {"scale 0 floors the sizes", Vector3f(0, 0, 0), [](NavMeshAgent&) {}, 0.00001f, 0.00001f, 49, all, 4},
        {"avoidance off", Vector3f(1, 1, 1), [](NavMeshAgent& a) { a.m_ObstacleAvoidanceType = 0; }, 0.5f, 2.0f, 49,
         CrowdUpdateFlags::TraverseOffMeshLinks | CrowdUpdateFlags::AutoBrake, 0},
        {"no links, no braking", Vector3f(1, 1, 1),
         [](NavMeshAgent& a) {
             a.m_AutoTraverseOffMeshLink = false;
             a.m_AutoBraking = false;
         },
         0.5f, 2.0f, 49, CrowdUpdateFlags::AvoidObstacles, 4},
    };
    for (const Case& c : cases)
    {
        GameObject& go = MakeGameObject(c.name);
        TransformOf(go).SetLocalScale(c.scale);
        NavMeshAgent& agent = AddComponent<NavMeshAgent>(go);
        c.set(agent);
        // Has to run before BuildParams, because the priority rows expect the limited value: 99
        // minus an unlimited 120 would be -21.
        agent.CheckConsistency();
        const NavCrowdAgentParams params = agent.BuildParams();
        // Radius and height are products with the scale, so they are compared with a small
        // rounding tolerance; the values below are compared exactly.
        EXPECT_FLOAT_EQ(c.radius, params.radius) << c.name;
        EXPECT_FLOAT_EQ(c.height, params.height) << c.name;
        EXPECT_EQ(c.priority, params.priority) << c.name;
        EXPECT_EQ(c.flags, params.updateFlags) << c.name;
        EXPECT_EQ(c.avoidanceType, params.avoidanceType) << c.name;
        // No row touches these three settings, so they must arrive as their defaults every time.
        EXPECT_EQ(8.0f, params.maxAcceleration) << c.name;
        EXPECT_EQ(3.5f, params.maxSpeed) << c.name;
        EXPECT_EQ(0xFFFFFFFFu, params.walkableMask) << c.name;
    }
}

// Moves settings off their defaults first, so that a Reset that did nothing would fail.
TEST_F(NavAgentSettingsTest, ResetRestoresTheDefaultsAndBothUpdateBits)
{
    NavMeshAgent& agent = MakeObject<NavMeshAgent>();
    agent.m_Radius = 4;
    agent.m_Speed = 1;
    agent.avoidancePriority = 3;
    agent.m_WalkableMask = 5;
    agent.m_ObstacleAvoidanceType = 1;
    // Both bits are cleared so that Reset has to set each of them again.
    agent.SetUpdatePosition(false);
    agent.SetUpdateRotation(false);
    agent.Reset();
    EXPECT_EQ(0.5f, agent.m_Radius);
    EXPECT_EQ(3.5f, agent.m_Speed);
    // This is the component's own scale, where the default is 50; the crowd receives it as 49.
    EXPECT_EQ(50, agent.avoidancePriority);
    EXPECT_EQ(0xFFFFFFFFu, agent.m_WalkableMask);
    EXPECT_EQ(4, agent.m_ObstacleAvoidanceType);
    EXPECT_TRUE(agent.GetUpdatePosition());
    EXPECT_TRUE(agent.GetUpdateRotation());
    // The agent was never put in a crowd, so it has no path to be near the end of, and its
    // destination reads as infinite instead of a usable point.
    EXPECT_FALSE(agent.IsWithinStoppingDistance());
    EXPECT_FALSE(agent.IsInCrowd());
    EXPECT_TRUE(std::isinf(agent.GetDestination().x));
}
} // namespace navagentsettingstest
