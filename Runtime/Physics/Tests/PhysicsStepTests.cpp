// The physics step with real bodies: the write-back by depth, the
// hierarchy-depth cap, interpolation, extrapolation, teleports and the
// restored poses before the first fixed step.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace physicssteptests
{
class PhysicsStepTest : public physicstest::PhysicsTest
{
protected:
    Rigidbody& FallingBox(const char* name, const Vector3f& position, Transform* parent = nullptr,
                          const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& go = MakeGameObject(name, position, rotation, parent);
        AddComponent<BoxCollider>(go);
        return AddComponent<Rigidbody>(go);
    }
    using physicstest::PhysicsTest::TransformOf;
    static Transform& TransformOf(Rigidbody& body) { return *static_cast<Transform*>(body.GetGameObject()->GetTransformComponent()); }
    static void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    // A frame whose fixed steps are not taken: the frame clock runs ahead of
    // the last fixed step by more than one step.
    void FrameWithoutFixedSteps()
    {
        GetTimeManager().Update();
        CallModuleHook(GetModuleHookTable().PhysicsInterpolate);
        physicstest::s_FrameClock += kFrameTime;
    }
};

TEST_F(PhysicsStepTest, ParentsAreWrittenBeforeTheirChildren)
{
    Rigidbody& parent = FallingBox("Parent", Vector3f(0, 10, 0));
    Rigidbody& child = FallingBox("Child", Vector3f(3, 10, 0), &TransformOf(parent));
    EXPECT_EQ(Manager().GetDepthList(0).begin()->GetOwner(), &parent);
    EXPECT_EQ(Manager().GetDepthList(1).begin()->GetOwner(), &child);
    RunFixedSteps(5);
    // Written in the other order, the parent's write would carry the child
    // away from its simulated pose.
    EXPECT_LT(TransformOf(parent).GetPosition().y, 10.0f);
    ExpectNear(TransformOf(parent).GetPosition(), parent.GetPosition());
    ExpectNear(TransformOf(child).GetPosition(), child.GetPosition());
}

TEST_F(PhysicsStepTest, ABodyDeeperThan63IsOrderedWithDepth63AndLogged)
{
    Transform* parent = nullptr;
    for (int depth = 0; depth < 70; ++depth)
        parent = &TransformOf(MakeGameObject("Link", Vector3f(0, 0, 0), Quaternionf::identity(), parent));
    LogCapture log;
    Rigidbody& body = FallingBox("Deep", Vector3f(0, 5, 0), parent);
    EXPECT_TRUE(log.Contains("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    bool found = false;
    for (IntrusiveListNode<Rigidbody>& node : Manager().GetDepthList(63))
        found |= node.GetOwner() == &body;
    EXPECT_TRUE(found);
    RunFixedSteps(2);
    ExpectNear(TransformOf(body).GetPosition(), body.GetPosition());
}

TEST_F(PhysicsStepTest, InterpolationBlendsTheSavedAndTheSimulatedPose)
{
    Rigidbody& body = FallingBox("Box", Vector3f(0, 10, 0));
    body.SetInterpolation(Rigidbody::kInterpolate);
    ASSERT_NE(body.GetInterpolationNode(), nullptr);
    RunFrames(3); // frame time 0.07, last fixed step 0.06
    const TimeManager& time = GetTimeManager();
    const float elapsed =
        static_cast<float>(time.GetFrameTimeSet().m_Time) - static_cast<float>(time.GetFixedTimeSet().m_Time);
    const float alpha = elapsed / kFixedStep;
    ASSERT_GT(alpha, 0.0f);
    ASSERT_LT(alpha, 1.0f);
    const Vector3f saved = body.GetInterpolationNode()->position;
    ExpectNear(TransformOf(body).GetPosition(), saved * (1.0f - alpha) + body.GetPosition() * alpha);
    EXPECT_GT(TransformOf(body).GetPosition().y, body.GetPosition().y); // behind the simulation

    // The fixed step is late: alpha clamps to 1, the simulated pose shows.
    FrameWithoutFixedSteps();
    ExpectNear(TransformOf(body).GetPosition(), body.GetPosition());

    // Restoring puts the simulated pose back before the next fixed step.
    RunFrame();
    ASSERT_NE(TransformOf(body).GetPosition().y, body.GetPosition().y);
    CallModuleHook(GetModuleHookTable().PhysicsRestorePoses);
    ExpectNear(TransformOf(body).GetPosition(), body.GetPosition());
}

TEST_F(PhysicsStepTest, ATeleportedBodyKeepsItsPoseUntilTheNextFixedStep)
{
    Rigidbody& body = FallingBox("Box", Vector3f(0, 10, 0));
    body.SetInterpolation(Rigidbody::kInterpolate);
    RunFrames(3);
    const Vector3f shown = TransformOf(body).GetPosition();
    body.SetPosition(Vector3f(5, 20, 0));
    EXPECT_EQ(body.GetInterpolationNode()->teleported, 1);
    // No blend from the old saved pose towards the new one.
    FrameWithoutFixedSteps();
    ExpectNear(TransformOf(body).GetPosition(), shown);
    RunFixedSteps(1);
    EXPECT_EQ(body.GetInterpolationNode()->teleported, 0);
    ExpectNear(TransformOf(body).GetPosition(), body.GetPosition());
    EXPECT_NEAR(TransformOf(body).GetPosition().x, 5.0f, 1e-4f);
}

TEST_F(PhysicsStepTest, ExtrapolationLeadsByTheVelocityAndKeepsARotationWithoutSpin)
{
    const Quaternionf rotation = Normalize(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
    Rigidbody& body = FallingBox("Box", Vector3f(0, 10, 0), nullptr, rotation);
    body.SetInterpolation(Rigidbody::kExtrapolate);
    RunFrames(3);
    const TimeManager& time = GetTimeManager();
    const float elapsed =
        static_cast<float>(time.GetFrameTimeSet().m_Time) - static_cast<float>(time.GetFixedTimeSet().m_Time);
    ASSERT_GT(elapsed, 0.0f);
    ExpectNear(TransformOf(body).GetPosition(), body.GetPosition() + body.GetVelocity() * elapsed);
    EXPECT_LT(TransformOf(body).GetPosition().y, body.GetPosition().y); // ahead of the simulation
    const Quaternionf shown = TransformOf(body).GetRotation();
    const Quaternionf simulated = body.GetRotation();
    EXPECT_NEAR(std::fabs(Dot(shown, simulated)), 1.0f, 1e-5f);
}
} // namespace physicssteptests
