// The wheel collider's kit wheel: its description, every setter's kit update
// and wake-up, and the body it needs.
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Physics/WheelCollider.h"

namespace wheelcollidertests
{
// Shared setup for the tests below. MakeWheel returns a wheel that already has its shape, because
// Create builds one only when an attached Rigidbody is found.
class WheelColliderTest : public physicstest::PhysicsTest
{
protected:
    // A wheel on a body, the log started after both exist.
    WheelCollider& MakeWheel(GameObject*& out, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f))
    {
        GameObject& go = MakeGameObject("Car", Vector3f(0.0f, 2.0f, 0.0f));
        TransformOf(go).SetLocalScale(scale);
        // The body has to come before the wheel: without it the wheel logs an error on creation
        // and GetShape stays null.
        AddComponent<Rigidbody>(go);
        WheelCollider& wheel = AddComponent<WheelCollider>(go);
        out = &go;
        // Recording begins last, so the kit calls made while building the objects don't count.
        // MassNeverFallsBelowTheMinimum relies on this when it expects exactly one logged call.
        StartRecording();
        return wheel;
    }
};

TEST_F(WheelColliderTest, DescriptionCarriesTheScaledWheelAndResetValues)
{
    GameObject* go = nullptr;
    // Three different scales show which axis is used: radius 0.5 becomes 1.5 and the reset
    // suspension distance 0.1 becomes 0.3, both by the y scale of 3.
    WheelCollider& wheel = MakeWheel(go, Vector3f(2.0f, 3.0f, 4.0f));
    wheel.SetRadius(0.5f);
    ASSERT_NE(wheel.GetShape(), nullptr);
    const physics3d::ShapeDesc& desc = wheel.GetShape()->desc();
    EXPECT_EQ(desc.type, physics3d::ShapeType::Wheel);
    EXPECT_FLOAT_EQ(desc.radius, 1.5f);  // only the y scale counts
    EXPECT_FLOAT_EQ(desc.wheel.suspensionTravel, 0.3f);
    // The mask checks that these bits are set and lets other bits be set as well.
    EXPECT_EQ(desc.flags & 0x120008u, 0x120008u);
    EXPECT_EQ(desc.materialIndex, 2);
    EXPECT_EQ(desc.wheel.wheelFlags, 6u);
    EXPECT_FLOAT_EQ(desc.wheel.inverseWheelMass, 1.0f);
    EXPECT_FLOAT_EQ(desc.wheel.suspension.spring, 1.0f);
    EXPECT_FLOAT_EQ(desc.wheel.suspension.damper, 0.0f);
    // These are the numbers of kResetFriction, not the WheelFrictionCurve defaults 0.02 and 0.01,
    // so the wheel was reset before its shape was described.
    const physics3d::TireFunctionDesc& forward = desc.wheel.longitudalTireForceFunction;
    EXPECT_FLOAT_EQ(forward.extremumSlip, 1.0f);
    EXPECT_FLOAT_EQ(forward.extremumValue, 20000.0f);
    EXPECT_FLOAT_EQ(forward.asymptoteSlip, 2.0f);
    EXPECT_FLOAT_EQ(forward.asymptoteValue, 10000.0f);
    EXPECT_FLOAT_EQ(forward.stiffnessFactor, 1.0f);
    EXPECT_FALSE(wheel.GetShape()->getFlag(physics3d::kShapeTrigger));
}

TEST_F(WheelColliderTest, EverySetterUpdatesTheShapeAndWakesTheBody)
{
    GameObject* go = nullptr;
    WheelCollider& wheel = MakeWheel(go);
    ASSERT_NE(wheel.GetShape(), nullptr);
    WheelFrictionCurve curve;
    curve.extremumValue = 3.0f;
    JointSpring spring;
    spring.spring = 50.0f;
    spring.damper = 5.0f;
    struct Case
    {
        const char* op;
        std::function<void()> set;
    };
    // Each row pairs the kit call expected in the log with the setter that must cause it. The
    // lambdas capture by reference, so wheel, curve and spring must outlive the table.
    const Case cases[] = {
        {"Shape.setRadius", [&] { wheel.SetRadius(0.4f); }},
        {"Shape.setSuspensionTravel", [&] { wheel.SetSuspensionDistance(0.2f); }},
        {"Shape.setSuspension", [&] { wheel.SetSuspensionSpring(spring); }},
        {"Shape.setLongitudalTireForceFunction", [&] { wheel.SetForwardFriction(curve); }},
        {"Shape.setLateralTireForceFunction", [&] { wheel.SetSidewaysFriction(curve); }},
        {"Shape.setInverseWheelMass", [&] { wheel.SetMass(2.0f); }},
        {"Shape.setLocalPose", [&] { wheel.SetCenter(Vector3f(0.0f, -0.5f, 1.0f)); }},
    };
    for (const Case& c : cases)
    {
        // Twice: the same value again still reaches the kit and wakes the body.
        for (int round = 0; round < 2; ++round)
        {
            // Cleared before each call, so a match can't be left over from the previous round or
            // the previous setter.
            GetPhysicsSDK()->clearLog();
            c.set();
            EXPECT_FALSE(KitCalls(c.op).empty()) << c.op << " round " << round;
            const std::vector<std::string> wakes = KitCallTexts("Actor.wakeUp");
            // Stops the test here when nothing woke the body, since back() on an empty vector is
            // undefined.
            ASSERT_FALSE(wakes.empty()) << c.op;
            // Only the last wake-up is compared because one setter may cause several: SetCenter
            // wakes once through TransformChanged and once itself. The 0.4 is kWakeCounter.
            EXPECT_EQ(wakes.back(), "Actor.wakeUp 0.4");
        }
    }
    EXPECT_FLOAT_EQ(wheel.GetShape()->desc().wheel.longitudalTireForceFunction.extremumValue, 3.0f);
    EXPECT_FLOAT_EQ(wheel.GetShape()->desc().wheel.suspension.spring, 50.0f);
    // The pose is relative to the body, so the car's own height of 2 plays no part and z is just
    // the center's 1.
    EXPECT_FLOAT_EQ(wheel.GetShape()->getLocalPose().p.z, 1.0f);
}

TEST_F(WheelColliderTest, MassNeverFallsBelowTheMinimum)
{
    GameObject* go = nullptr;
    WheelCollider& wheel = MakeWheel(go);
    // Zero differs from the current mass of 1, so it is raised to 1e-5 and stored, and the kit
    // receives 1 / 1e-5 = 100000.
    wheel.SetMass(0.0f);
    EXPECT_FLOAT_EQ(wheel.GetMass(), 1e-5f);
    const std::vector<std::string> masses = KitCallTexts("Shape.setInverseWheelMass");
    ASSERT_EQ(masses.size(), 1u);
    EXPECT_EQ(masses[0], "Shape.setInverseWheelMass 100000");
    wheel.SetMass(-3.0f);
    EXPECT_FLOAT_EQ(wheel.GetMass(), 1e-5f);
}

TEST_F(WheelColliderTest, WithoutABodyThereIsNoShape)
{
    // The capture must exist before the wheel is added, because the error is logged during that
    // call.
    LogCapture log;
    GameObject& go = MakeGameObject("Loose");
    WheelCollider& wheel = AddComponent<WheelCollider>(go);
    EXPECT_EQ(wheel.GetShape(), nullptr);
    EXPECT_TRUE(log.Contains("WheelCollider requires an attached Rigidbody to function."));
    // The queries must stay callable without a shape: the speed reads 0 and there is no ground
    // hit.
    EXPECT_EQ(wheel.GetRpm(), 0.0f);
    WheelHit hit;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
}

TEST_F(WheelColliderTest, AWheelOnAChildSitsOnTheParentBodyInItsFrame)
{
    GameObject& car = MakeGameObject("Car", Vector3f(10.0f, 1.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(car);
    // The hub's position is given in world space even though it has a parent. Relative to the car
    // at (10, 1, 0) it lies at (1, -0.5, 2), and the wheel's center adds 1 to z, which gives the
    // (1, -0.5, 3) expected below.
    GameObject& hub = MakeGameObject("Hub", Vector3f(11.0f, 0.5f, 2.0f), Quaternionf::identity(), &TransformOf(car));
    WheelCollider& wheel = AddComponent<WheelCollider>(hub);
    wheel.SetCenter(Vector3f(0.0f, 0.0f, 1.0f));
    ASSERT_NE(wheel.GetShape(), nullptr);
    EXPECT_EQ(wheel.GetAttachedRigidbody(), &body);
    const physics3d::Pose local = wheel.GetShape()->getLocalPose();
    EXPECT_NEAR(local.p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.p.y, -0.5f, 1e-5f);
    EXPECT_NEAR(local.p.z, 3.0f, 1e-5f);
}

TEST_F(WheelColliderTest, IllegalParametersLeaveNoShape)
{
    LogCapture log;
    GameObject& go = MakeGameObject("Car");
    AddComponent<Rigidbody>(go);
    // Made unattached so that the bad curve is in place before the shape is first created;
    // AddComponent would create the shape with legal values.
    WheelCollider* wheel = CreateObjectFromCode<WheelCollider>();
    WheelFrictionCurve bad;
    // The asymptote slip keeps its default of 2, so 3 puts the extremum beyond it.
    bad.extremumSlip = 3.0f;  // not below the asymptote slip
    wheel->m_ForwardFriction = bad;
    go.AttachComponent(*wheel);
    EXPECT_EQ(wheel->GetShape(), nullptr);
    EXPECT_TRUE(log.Contains("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."));
}

TEST_F(WheelColliderTest, TheWheelSerializesNoMaterialAndNoTrigger)
{
    WheelCollider& component = MakeObject<WheelCollider>();
    // The comparison is exact, so the order must match WheelCollider::Transfer. The last number is
    // not simply the raw flag: m_Center passes 0x200000 and m_Enabled 257, yet both rows show 0.
    const std::vector<std::string> expected = {
        "m_Center Vector3f 0", "m_Radius float 2048", "m_SuspensionDistance float 2048",
        "m_SuspensionSpring JointSpring 2048", "m_Mass float 2048", "m_ForwardFriction WheelFrictionCurve 0",
        "m_SidewaysFriction WheelFrictionCurve 0", "m_Enabled bool 0"
    };
    EXPECT_EQ(physicstest::FieldRows(component), expected);
}

TEST_F(WheelColliderTest, FourWheelsRestOnTheGroundAndADrivenOneTurns)
{
    // The box is 1 high and centered at -0.5, which puts the ground's surface at y = 0.
    GameObject& ground = MakeGameObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    BoxCollider* floor = CreateObjectFromCode<BoxCollider>();
    floor->m_Size = Vector3f(40.0f, 1.0f, 40.0f);
    ground.AttachComponent(*floor);
    GameObject& car = MakeGameObject("Car", Vector3f(0.0f, 1.0f, 0.0f));
    AddComponent<Rigidbody>(car).SetMass(1000.0f);
    std::vector<WheelCollider*> wheels;
    for (const Vector3f& corner : {Vector3f(-1.0f, 0.0f, -1.5f), Vector3f(1.0f, 0.0f, -1.5f),
                                   Vector3f(-1.0f, 0.0f, 1.5f), Vector3f(1.0f, 0.0f, 1.5f)})
    {
        // Adding 1 to y sets the hub at the car's own height in world space. That is more than
        // radius 0.4 plus travel 0.3 above the ground, so the car first drops onto its wheels.
        GameObject& hub = MakeGameObject("Hub", corner + Vector3f(0.0f, 1.0f, 0.0f), Quaternionf::identity(),
                                         &TransformOf(car));
        WheelCollider& wheel = AddComponent<WheelCollider>(hub);
        wheel.SetRadius(0.4f);
        wheel.SetSuspensionDistance(0.3f);
        JointSpring spring;
        spring.spring = 40000.0f;
        spring.damper = 4000.0f;
        wheel.SetSuspensionSpring(spring);
        wheels.push_back(&wheel);
    }
    // Gives the drop and the spring's swing time to die down before the height is taken. The car
    // has no collider besides its wheels, so a wheel without contact would show as a falling car
    // in the next check.
    RunFixedSteps(100);
    const float restingY = TransformOf(car).GetPosition().y;
    RunFixedSteps(10);
    EXPECT_NEAR(TransformOf(car).GetPosition().y, restingY, 0.01f);  // held by the suspensions
    for (WheelCollider* wheel : wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        // Proves that the shape touched by the wheel leads back to the very collider component
        // that made it.
        EXPECT_EQ(hit.collider, floor);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
        EXPECT_GT(hit.force, 0.0f);
    }
    for (WheelCollider* wheel : wheels)
        wheel->SetMotorTorque(50.0f);
    // Read back from the shape, as the component has no torque field of its own.
    EXPECT_FLOAT_EQ(wheels[0]->GetMotorTorque(), 50.0f);
    RunFixedSteps(50);
    // The absolute value leaves the sense of rotation open, and the check on z below does the same
    // for the travel direction.
    EXPECT_GT(std::fabs(wheels[0]->GetRpm()), 1.0f);
    EXPECT_GT(std::fabs(TransformOf(car).GetPosition().z), 0.05f);
}
} // namespace wheelcollidertests
