// The 2D physics module's own hooks in the player loop: its step once per
// fixed step right after the 3D simulation, its interpolation once after the
// fixed-step loop.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"

namespace playerloopphysics2dtests
{
using looptest::PlayerLoopTest;
ModuleHook s_ModuleStep = nullptr;
ModuleHook s_ModuleInterpolate = nullptr;

TEST_F(PlayerLoopTest, The2DModuleStepsAfterThe3DSimulationAndInterpolatesAfterTheLoop)
{
    Frame();
    Frame();
    // The module lives once per process (an earlier start of its classes
    // may have made it); its hooks go into this test's table.
    InitializePhysics2DManager();
    InstallPhysics2DHooks();
    ModuleHookTable& hooks = GetModuleHookTable();
    s_ModuleStep = hooks.Physics2DFixedUpdate;
    s_ModuleInterpolate = hooks.Physics2DInterpolate;
    ASSERT_NE(s_ModuleStep, nullptr);
    ASSERT_NE(s_ModuleInterpolate, nullptr);
    hooks.Physics2DFixedUpdate = [] { looptest::RecordAndAct("2D step"); s_ModuleStep(); };
    hooks.Physics2DInterpolate = [] { looptest::RecordAndAct("2D interpolation"); s_ModuleInterpolate(); };
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = GetPhysics2DWorld()->CreateBody(&def);
    b2CircleShape circle; // a body without fixtures has no mass for gravity to act on
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);

    std::vector<std::string> physics;
    for (const std::string& entry : TraceFrame(0.061))
        if (entry.rfind("Physics", 0) == 0 || entry.rfind("2D ", 0) == 0)
            physics.push_back(entry);
    const std::vector<std::string> expected = {
        "PhysicsRestorePoses",
        "PhysicsFixedUpdate", "2D step", "PhysicsFixedUpdate", "2D step", "PhysicsFixedUpdate", "2D step",
        "PhysicsInterpolate", "2D interpolation",
        "PhysicsClothUpdate",
    };
    EXPECT_EQ(physics, expected);
    // The world advanced once per fixed step.
    EXPECT_NEAR(body->GetLinearVelocity().y, -9.81f * 3.0f * GetTimeManager().GetFixedDeltaTime(), 1e-4f);
    GetPhysics2DWorld()->DestroyBody(body);
}
} // namespace playerloopphysics2dtests
