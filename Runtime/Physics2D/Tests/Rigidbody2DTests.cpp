// Rigidbody2D: its Box2D body's life, the mass rule, the setters' clamps and
// guards, velocity overrides, transform changes, the pose write-back and
// interpolation, and root motion.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Scene/AnimatorMoveData.h"
#include "Runtime/Scene/ComponentRules.h"

namespace rigidbody2dtests
{
// Drives Rigidbody2D through its component interface and compares the outcome with the b2Body
// behind it. Most tests call the parts of a physics step by hand (SavePose, the velocity
// overrides, the world step, the pose write-back, the restore calls, InterpolatePose), so that
// each part and its place in the order can be checked alone. Bodies are usually made by AddBody,
// which configures the component before attaching it, and bare fixtures are added by AddBox and
// AddCircle. Where the full step matters, as for joining the interpolation list, the tests use
// RunFixedSteps or RunFrame instead.
scenetest::SceneTestClass<Rigidbody2D> s_Rigidbody2DClass;
scenetest::SceneTestClass<HingeJoint2D> s_HingeJoint2DClass;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kPi = 3.14159265f;

// Takes radians, as the body's angle does; angular velocities set through the component are in
// degrees per second.
Quaternionf AboutZ(float radians) { return EulerToQuaternion(Vector3f(0.0f, 0.0f, radians)); }

// Sine and cosine fed to atan2 wrap the angle into -pi to pi, so 5 comes back as about -1.283.
// Compare it with expectations in that range.
float ZOf(const Quaternionf& q)
{
    Vector3f euler;
    QuaternionToEuler(q, euler);
    return std::atan2(std::sin(euler.z), std::cos(euler.z));
}

// A box (half extents hx, hy, centre c) or circle fixture put on the body
// directly, with the mass rule applied again as the colliders do.
b2Fixture* AddBox(Rigidbody2D& rb, float hx, float hy, b2Vec2 centre, bool sensor = false)
{
    b2PolygonShape shape;
    // SetAsBox takes half extents, so 1 and 0.5 make a box of 2 by 1.
    shape.SetAsBox(hx, hy, centre, 0.0f);
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 1.0f;
    def.isSensor = sensor;
    // Box2D clones the shape, so the local one may go out of scope. With a density above 0 it also
    // recomputes the body's mass from the fixtures, which is why UpdateMassData has to follow.
    b2Fixture* fixture = rb.GetBody()->CreateFixture(&def);
    rb.UpdateMassData();
    return fixture;
}

b2Fixture* AddCircle(Rigidbody2D& rb, float radius, b2Vec2 centre, bool sensor = false)
{
    b2CircleShape shape;
    shape.m_radius = radius;
    shape.m_p = centre;
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 1.0f;
    // A sensor still has density 1 here, so it is the mass rule, not a missing density, that must
    // leave it out.
    def.isSensor = sensor;
    b2Fixture* fixture = rb.GetBody()->CreateFixture(&def);
    rb.UpdateMassData();
    return fixture;
}

// Inertia about the centre of mass (Box2D reports it about the origin).
float CentreInertia(const b2Body& body)
{
    // Parallel-axis theorem: a mass of 3 centred at (1, 0) has 3 * 1 taken off the inertia about
    // the origin.
    return body.GetInertia() - body.GetMass() * b2Dot(body.GetLocalCenter(), body.GetLocalCenter());
}

class Rigidbody2DTest : public physics2dtest::Physics2DTest
{
protected:
    // A rigid body made from code, configured, then attached (its body is
    // made at the attachment, as on load).
    Rigidbody2D& AddBody(GameObject& go, const std::function<void(Rigidbody2D&)>& configure = nullptr)
    {
        Rigidbody2D* rb = CreateObjectFromCode<Rigidbody2D>();
        // Runs before the attachment, so the fields are already in place when the body is created
        // from them.
        if (configure)
            configure(*rb);
        go.AttachComponent(*rb);
        return *rb;
    }
    GameObject& MakeWith(const char* name, Vector3f at, float angle = 0.0f, Transform* parent = nullptr)
    {
        return MakeGameObject(name, at, AboutZ(angle), parent);
    }
    // What the step does around its writes: the module's transform messages off.
    void WriteAsStep(Rigidbody2D& rb)
    {
        // With the messages on, the write-back would reach the module as an outside move of the
        // transform, which is what teleports a body. They go back on afterwards so that later
        // moves by the test are noticed.
        GetPhysics2DManager()->SetColliderTransformMessages(false);
        rb.WriteBodyPoseToTransform();
        GetPhysics2DManager()->SetColliderTransformMessages(true);
    }
    // Steps just the Box2D world. Nothing is written to transforms and no override is restored, so
    // tests that use it do those parts themselves.
    void StepWorld(float dt = 0.02f) { GetPhysics2DWorld()->Step(dt, 8, 3); }
};

TEST_F(Rigidbody2DTest, DefaultsAndBinaryLayout)
{
    Rigidbody2D* rb = CreateObjectFromCode<Rigidbody2D>();
    EXPECT_EQ(rb->m_Mass, 1.0f);
    EXPECT_EQ(rb->m_LinearDrag, 0.0f);
    EXPECT_EQ(rb->m_AngularDrag, 0.05f);
    EXPECT_EQ(rb->m_GravityScale, 1.0f);
    EXPECT_FALSE(rb->m_FixedAngle);
    EXPECT_FALSE(rb->m_IsKinematic);
    EXPECT_EQ(rb->m_Interpolate, 0);
    EXPECT_EQ(rb->m_SleepingMode, 1);
    EXPECT_EQ(rb->m_CollisionDetection, 0);

    // Each of the nine values differs from its default, so a field left out of the transfer shows
    // up in the copy.
    rb->m_Mass = 2.5f;
    rb->m_LinearDrag = 0.5f;
    rb->m_AngularDrag = 3.0f;
    rb->m_GravityScale = -2.0f;
    rb->m_FixedAngle = true;
    rb->m_IsKinematic = true;
    rb->m_Interpolate = 2;
    rb->m_SleepingMode = 0;
    rb->m_CollisionDetection = 1;
    // Four floats, five bytes, aligned to 4.
    dynamic_array<UInt8> bytes = WriteObjectToBytes(*rb, kTransferCloningOption);
    // 4 * 4 + 5 = 21 bytes, padded to 24.
    EXPECT_EQ(bytes.size(), 24u);
    Rigidbody2D* copy = CreateObjectFromCode<Rigidbody2D>();
    ReadObjectFromBytes(*copy, bytes, kTransferCloningOption);
    EXPECT_EQ(copy->m_Mass, 2.5f);
    EXPECT_EQ(copy->m_LinearDrag, 0.5f);
    EXPECT_EQ(copy->m_AngularDrag, 3.0f);
    EXPECT_EQ(copy->m_GravityScale, -2.0f);
    EXPECT_TRUE(copy->m_FixedAngle);
    EXPECT_TRUE(copy->m_IsKinematic);
    EXPECT_EQ(copy->m_Interpolate, 2);
    EXPECT_EQ(copy->m_SleepingMode, 0);
    EXPECT_EQ(copy->m_CollisionDetection, 1);
    // These components were not attached to a game object, so the test destroys them itself.
    DestroyObjectChecked(rb);
    DestroyObjectChecked(copy);
}

TEST_F(Rigidbody2DTest, CheckConsistencyClampsAndFallsBack)
{
    struct Case
    {
        const char* name;
        std::function<void(Rigidbody2D&)> set;
        std::function<bool(const Rigidbody2D&)> expect;
    };
    // Three outcomes are covered. A finite value out of range goes to the nearest limit, a
    // non-finite one goes to the field's default, and an unknown mode goes to the default mode.
    // The infinite drag shows the difference: it becomes 0, not the upper limit of 1e6.
    const Case cases[] = {
        {"mass below", [](Rigidbody2D& r) { r.m_Mass = 0.0f; }, [](const Rigidbody2D& r) { return r.m_Mass == 0.0001f; }},
        {"mass above", [](Rigidbody2D& r) { r.m_Mass = 5e6f; }, [](const Rigidbody2D& r) { return r.m_Mass == 1e6f; }},
        {"mass NaN", [](Rigidbody2D& r) { r.m_Mass = kNaN; }, [](const Rigidbody2D& r) { return r.m_Mass == 1.0f; }},
        {"drag below", [](Rigidbody2D& r) { r.m_LinearDrag = -1.0f; }, [](const Rigidbody2D& r) { return r.m_LinearDrag == 0.0f; }},
        {"drag inf", [](Rigidbody2D& r) { r.m_LinearDrag = kInf; }, [](const Rigidbody2D& r) { return r.m_LinearDrag == 0.0f; }},
        {"angular drag above", [](Rigidbody2D& r) { r.m_AngularDrag = 2e6f; }, [](const Rigidbody2D& r) { return r.m_AngularDrag == 1e6f; }},
        {"gravity scale below", [](Rigidbody2D& r) { r.m_GravityScale = -3e6f; }, [](const Rigidbody2D& r) { return r.m_GravityScale == -1e6f; }},
        {"gravity scale negative kept", [](Rigidbody2D& r) { r.m_GravityScale = -2.0f; }, [](const Rigidbody2D& r) { return r.m_GravityScale == -2.0f; }},
        {"interpolate 3", [](Rigidbody2D& r) { r.m_Interpolate = 3; }, [](const Rigidbody2D& r) { return r.m_Interpolate == 0; }},
        {"interpolate 2 kept", [](Rigidbody2D& r) { r.m_Interpolate = 2; }, [](const Rigidbody2D& r) { return r.m_Interpolate == 2; }},
        {"sleeping 3", [](Rigidbody2D& r) { r.m_SleepingMode = 3; }, [](const Rigidbody2D& r) { return r.m_SleepingMode == 1; }},
        {"sleeping 0 kept", [](Rigidbody2D& r) { r.m_SleepingMode = 0; }, [](const Rigidbody2D& r) { return r.m_SleepingMode == 0; }},
        {"detection 2", [](Rigidbody2D& r) { r.m_CollisionDetection = 2; }, [](const Rigidbody2D& r) { return r.m_CollisionDetection == 0; }},
    };
    Rigidbody2D* rb = CreateObjectFromCode<Rigidbody2D>();
    for (const Case& c : cases)
    {
        // Restores the defaults so that a case sees just its own change.
        rb->Reset();
        c.set(*rb);
        rb->CheckConsistency();
        EXPECT_TRUE(c.expect(*rb)) << c.name;
    }
    DestroyObjectChecked(rb);
}

TEST_F(Rigidbody2DTest, BodyFollowsTheSettingsAndTheTransform)
{
    GameObject& go = MakeWith("Body", Vector3f(1.0f, 2.0f, 3.0f), 0.5f);
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) {
        r.m_LinearDrag = 0.25f;
        r.m_AngularDrag = 0.75f;
        r.m_GravityScale = 2.0f;
        r.m_FixedAngle = true;
        r.m_CollisionDetection = 1;
    });
    b2Body* body = rb.GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_NEAR(body->GetPosition().x, 1.0f, 1e-6f);
    EXPECT_NEAR(body->GetPosition().y, 2.0f, 1e-6f);
    EXPECT_NEAR(body->GetAngle(), 0.5f, 1e-5f);
    EXPECT_EQ(body->GetLinearDamping(), 0.25f);
    EXPECT_EQ(body->GetAngularDamping(), 0.75f);
    EXPECT_EQ(body->GetGravityScale(), 2.0f);
    EXPECT_TRUE(body->IsFixedRotation());
    // Collision detection mode 1 becomes Box2D's bullet flag.
    EXPECT_TRUE(body->IsBullet());
    EXPECT_TRUE(body->IsEnabled());
    // The body points back to its component, which lets code that holds a b2Body find the
    // Rigidbody2D.
    EXPECT_EQ(body->GetUserData().pointer, reinterpret_cast<uintptr_t>(&rb));
    EXPECT_TRUE(rb.GetDepthNode().IsInList());
    // GetBodyPosition keeps the transform's z.
    EXPECT_EQ(rb.GetBodyPosition().z, 3.0f);
    EXPECT_NEAR(ZOf(rb.GetBodyRotation()), 0.5f, 1e-5f);
    EXPECT_TRUE(rb.IsActive());

    const int bodies = GetPhysics2DWorld()->GetBodyCount();
    // Deactivating the object destroys the Box2D body and unlinks the component, while the
    // component itself lives on. Any b2Body pointer taken before this, such as the local one
    // above, is dead from here.
    go.Deactivate(0);
    EXPECT_EQ(rb.GetBody(), nullptr);
    EXPECT_FALSE(rb.GetDepthNode().IsInList());
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), bodies - 1);
    // Without a body the getter answers zero instead of reading through a null pointer.
    EXPECT_EQ(rb.GetVelocity(), Vector2f(0.0f, 0.0f));
    go.Activate();
    ASSERT_NE(rb.GetBody(), nullptr);
    DestroyObjectChecked(&rb);
    // Activation had made a new body, so the count falls by one from the full number again, not by
    // two.
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), bodies - 1);
}

TEST_F(Rigidbody2DTest, SleepingModeDecidesRestAtCreationAndLater)
{
    // Without gravity the body stands still, so whether it sleeps depends on the mode alone.
    GetPhysics2DSettings().m_Gravity = Vector2f(0.0f, 0.0f);
    GetPhysics2DSettings().ApplyGravity();
    struct Case
    {
        UInt8 mode;
        bool awakeAtStart;
        bool awakeAfterRest;
    };
    // Mode 0 stays awake for good, mode 1 starts awake and falls asleep once at rest, and mode 2
    // starts asleep.
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, false}};
    for (const Case& c : cases)
    {
        GameObject& go = MakeWith("Sleeper", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& rb = AddBody(go, [&](Rigidbody2D& r) { r.m_SleepingMode = c.mode; });
        EXPECT_EQ(rb.GetBody()->IsAwake(), c.awakeAtStart) << int(c.mode);
        EXPECT_EQ(rb.IsResting(), !c.awakeAtStart) << int(c.mode);
        // Box2D puts a body to sleep after half a second at rest, so 60 steps of 0.02 s leave a
        // wide margin.
        for (int i = 0; i < 60; ++i) // 1.2 s of standing still
            StepWorld();
        EXPECT_EQ(rb.GetBody()->IsAwake(), c.awakeAfterRest) << int(c.mode);
        DestroyObjectChecked(&go);
    }
}

TEST_F(Rigidbody2DTest, MassRuleCountsSolidFixturesOnly)
{
    GameObject& go = MakeWith("Mass", Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_Mass = 3.0f; });
    // The reference stays valid to the end of the test because the changes below alter the body in
    // place, including the switches to kinematic and back.
    b2Body& body = *rb.GetBody();

    // Without fixtures: the mass, inertia 1, centre at the origin.
    EXPECT_FLOAT_EQ(body.GetMass(), 3.0f);
    // A dynamic body needs some inertia to turn, and with no solid fixture to derive it from the
    // rule uses 1.
    EXPECT_FLOAT_EQ(CentreInertia(body), 1.0f);
    EXPECT_EQ(body.GetLocalCenter(), b2Vec2(0.0f, 0.0f));

    // A 2 x 1 box centred at (1, 0) and a trigger circle elsewhere: the
    // trigger neither moves the centre nor adds inertia.
    AddBox(rb, 1.0f, 0.5f, b2Vec2(1.0f, 0.0f));
    AddCircle(rb, 2.0f, b2Vec2(-4.0f, 0.0f), true);
    EXPECT_FLOAT_EQ(body.GetMass(), 3.0f);
    EXPECT_NEAR(body.GetLocalCenter().x, 1.0f, 1e-5f);
    EXPECT_NEAR(body.GetLocalCenter().y, 0.0f, 1e-5f);
    // 3 * 5 / 12 = 1.25. The mass set on the component is spread over the shape, whatever its
    // density and area come to.
    const float boxInertia = 3.0f * (4.0f + 1.0f) / 12.0f; // m (w^2 + h^2) / 12
    EXPECT_NEAR(CentreInertia(body), boxInertia, 1e-4f);

    // A second equal box at (-1, 0): centre back at the origin, inertia of
    // both about it scaled to the same mass.
    AddBox(rb, 1.0f, 0.5f, b2Vec2(-1.0f, 0.0f));
    EXPECT_NEAR(body.GetLocalCenter().x, 0.0f, 1e-5f);
    // Each box centre is 1 away from the common centre, so 1 is added to the 5 / 12 per unit mass:
    // 3 * 1.4167 = 4.25.
    const float pairInertia = 3.0f * ((4.0f + 1.0f) / 12.0f + 1.0f); // plus the parallel-axis term
    EXPECT_NEAR(CentreInertia(body), pairInertia, 1e-4f);

    // Box2D resets mass data on these changes; the rule must come back.
    rb.SetMass(6.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 6.0f);
    // Box2D recomputes mass from density and area when fixed rotation changes, which would lose
    // the 6 that was set. Inertia is 0 while the angle is fixed.
    rb.SetFixedAngle(true);
    EXPECT_FLOAT_EQ(body.GetMass(), 6.0f);
    EXPECT_EQ(body.GetInertia(), 0.0f);
    rb.SetFixedAngle(false);
    EXPECT_FLOAT_EQ(body.GetMass(), 6.0f);
    // The inertia scales with the mass: doubling 3 to 6 turns 4.25 into 8.5.
    EXPECT_NEAR(CentreInertia(body), 2.0f * pairInertia, 1e-4f);
    rb.SetIsKinematic(true);
    EXPECT_EQ(body.GetType(), b2_kinematicBody);
    // A kinematic body has no mass in Box2D, so the return to dynamic has to rebuild mass, centre
    // and inertia, not just the type.
    rb.SetIsKinematic(false);
    EXPECT_FLOAT_EQ(body.GetMass(), 6.0f);
    EXPECT_NEAR(CentreInertia(body), 2.0f * pairInertia, 1e-4f);
}

// Fixtures that are all triggers give the same result as no fixtures. The centre is the origin, so
// the inertia can be compared without the parallel-axis correction.
TEST_F(Rigidbody2DTest, AllTriggerBodyHasOriginCentreAndUnitInertia)
{
    GameObject& go = MakeWith("Triggers", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_Mass = 4.0f; });
    AddBox(rb, 1.0f, 1.0f, b2Vec2(3.0f, 3.0f), true);
    AddCircle(rb, 1.0f, b2Vec2(-2.0f, 1.0f), true);
    const b2Body& body = *rb.GetBody();
    EXPECT_FLOAT_EQ(body.GetMass(), 4.0f);
    EXPECT_EQ(body.GetLocalCenter(), b2Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(body.GetInertia(), 1.0f);
}

// Box2D stores the linear velocity of the centre of mass. When the centre moves to (2, 0) on a
// body turning at 2 rad/s, that velocity must become (0, 4), or the point at the origin, which
// stood still, would suddenly move.
TEST_F(Rigidbody2DTest, MovingCentreKeepsPointVelocities)
{
    GetPhysics2DSettings().m_Gravity = Vector2f(0.0f, 0.0f);
    GetPhysics2DSettings().ApplyGravity();
    GameObject& go = MakeWith("Spinner", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go);
    AddBox(rb, 0.5f, 0.5f, b2Vec2(0.0f, 0.0f));
    rb.GetBody()->SetAngularVelocity(2.0f);
    const b2Vec2 origin = rb.GetBody()->GetLinearVelocityFromLocalPoint(b2Vec2(0.0f, 0.0f));
    AddBox(rb, 0.5f, 0.5f, b2Vec2(4.0f, 0.0f)); // centre moves to (2, 0)
    const b2Vec2 after = rb.GetBody()->GetLinearVelocityFromLocalPoint(b2Vec2(0.0f, 0.0f));
    EXPECT_NEAR(after.x, origin.x, 1e-5f);
    EXPECT_NEAR(after.y, origin.y, 1e-5f);
}

TEST_F(Rigidbody2DTest, SettersClampAndRefuseNonFiniteValues)
{
    GameObject& go = MakeWith("Setters", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go);
    b2Body& body = *rb.GetBody();

    // Finite values out of range are clamped. These calls also move the mass, the angular drag and
    // the gravity scale away from their defaults, which gives the fallback checks at the end
    // something to detect.
    rb.SetMass(0.0f);
    EXPECT_EQ(rb.GetMass(), 0.0001f);
    rb.SetGravityScale(-5e6f);
    EXPECT_EQ(body.GetGravityScale(), -1e6f);
    rb.SetDrag(-2.0f);
    EXPECT_EQ(body.GetLinearDamping(), 0.0f);
    rb.SetAngularDrag(3e6f);
    EXPECT_EQ(body.GetAngularDamping(), 1e6f);

    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // Covers NaN and both infinities through the public calls. Box2D would carry such a value on
    // into the pose and velocity of the body.
    const Case cases[] = {
        {"mass", [&] { rb.SetMass(kNaN); }},
        {"drag", [&] { rb.SetDrag(kInf); }},
        {"angular drag", [&] { rb.SetAngularDrag(kNaN); }},
        {"gravity scale", [&] { rb.SetGravityScale(-kInf); }},
        {"velocity", [&] { rb.SetVelocity(Vector2f(kNaN, 0.0f)); }},
        {"angular velocity", [&] { rb.SetAngularVelocity(kInf); }},
        {"force", [&] { rb.AddForce(Vector2f(0.0f, kInf), Rigidbody2D::kImpulse); }},
        {"move rotation", [&] { rb.MoveRotation(kNaN); }},
        {"move position", [&] { rb.MovePosition(Vector2f(kNaN, 1.0f)); }},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so the count of exactly one message belongs to that call.
        LogCapture log;
        c.call();
        EXPECT_EQ(log.Count(), 1u) << c.name;
        const b2Vec2 p = body.GetPosition();
        const b2Vec2 v = body.GetLinearVelocity();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y)) << c.name;
        EXPECT_TRUE(std::isfinite(body.GetAngularVelocity()) && std::isfinite(body.GetMass()) &&
                    std::isfinite(body.GetLinearDamping()) && std::isfinite(body.GetAngularDamping()) &&
                    std::isfinite(body.GetGravityScale()))
            << c.name;
    }
    // Non-finite values fall back to the defaults.
    EXPECT_EQ(rb.GetMass(), 1.0f);
    EXPECT_EQ(rb.GetDrag(), 0.0f);
    EXPECT_EQ(rb.GetAngularDrag(), 0.05f);
    EXPECT_EQ(rb.GetGravityScale(), 1.0f);
    // The refused moves must not leave an override behind, or a later restore would put back a
    // velocity for a move that did not happen.
    EXPECT_FALSE(rb.IsAngularOverridePending());
    EXPECT_FALSE(rb.IsLinearOverridePending());
}

TEST_F(Rigidbody2DTest, VelocitiesAndForces)
{
    GetPhysics2DSettings().m_Gravity = Vector2f(0.0f, 0.0f);
    GetPhysics2DSettings().ApplyGravity();
    GameObject& go = MakeWith("Forces", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_Mass = 2.0f; });
    rb.SetAngularVelocity(90.0f);
    // The component works in degrees per second and Box2D in radians: 90 becomes pi / 2.
    EXPECT_NEAR(rb.GetBody()->GetAngularVelocity(), kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(rb.GetAngularVelocity(), 90.0f, 1e-3f);

    rb.AddForce(Vector2f(4.0f, 0.0f), Rigidbody2D::kImpulse); // 4 / 2 at once
    EXPECT_NEAR(rb.GetVelocity().x, 2.0f, 1e-6f);
    // A force is gathered until the next world step, so the velocity has not changed yet. An
    // impulse acts at once.
    rb.AddForce(Vector2f(0.0f, 100.0f), Rigidbody2D::kForce);
    EXPECT_EQ(rb.GetVelocity().y, 0.0f);
    StepWorld(0.02f); // 100 / 2 x 0.02
    EXPECT_NEAR(rb.GetVelocity().y, 1.0f, 1e-4f);

    // A resting or kinematic body takes no force.
    rb.GetBody()->SetAwake(false);
    // Putting the body to sleep already cleared its velocity. The impulse would make it 2 if it
    // were let through or woke the body.
    rb.AddForce(Vector2f(4.0f, 0.0f), Rigidbody2D::kImpulse);
    EXPECT_EQ(rb.GetVelocity(), Vector2f(0.0f, 0.0f));
    rb.SetIsKinematic(true);
    // The same impulse, now refused because of the body type.
    rb.AddForce(Vector2f(4.0f, 0.0f), Rigidbody2D::kImpulse);
    EXPECT_EQ(rb.GetVelocity(), Vector2f(0.0f, 0.0f));
}

TEST_F(Rigidbody2DTest, MoveRotationOverridesUntilRestored)
{
    GameObject& go = MakeWith("Turner", Vector3f(0.0f, 0.0f, 0.0f), 0.1f);
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_AngularDrag = 0.5f; });
    rb.SetAngularVelocity(10.0f);
    // 0.1 to 2pi - 0.1 is a turn of -0.2 the short way.
    rb.MoveRotation(2.0f * kPi - 0.1f);
    EXPECT_TRUE(rb.IsAngularOverridePending());
    // The override spins the body so that one step of 0.02 s covers the turn: -0.2 / 0.02 = -10
    // rad/s. The long way round would give a large positive speed.
    EXPECT_NEAR(rb.GetBody()->GetAngularVelocity(), -0.2f / 0.02f, 1e-3f);
    // Damping is switched off during the override, since it would slow the turn and leave the body
    // short of the target angle.
    EXPECT_EQ(rb.GetBody()->GetAngularDamping(), 0.0f);
    EXPECT_NEAR(rb.GetAngularVelocity(), 10.0f, 1e-3f); // the saved value
    rb.MoveRotation(0.3f); // a second call keeps the first saved value
    // If the second MoveRotation had saved the body's velocity again, this would bring back the
    // override's own -10 rad/s instead of 10 degrees per second.
    rb.RestoreAngularVelocity();
    EXPECT_FALSE(rb.IsAngularOverridePending());
    EXPECT_NEAR(rb.GetAngularVelocity(), 10.0f, 1e-3f);
    EXPECT_EQ(rb.GetBody()->GetAngularDamping(), 0.5f);

    rb.SetVelocity(Vector2f(1.0f, 0.0f));
    // Moving 0.2 within 0.02 s takes a speed of 10.
    rb.MovePosition(Vector2f(0.2f, 0.0f));
    EXPECT_TRUE(rb.IsLinearOverridePending());
    EXPECT_NEAR(rb.GetBody()->GetLinearVelocity().x, 10.0f, 1e-4f);
    // Gravity is suspended for the same reason as the damping: it would pull the body off the
    // target. The component goes on reporting the saved velocity of (1, 0) meanwhile.
    EXPECT_EQ(rb.GetBody()->GetGravityScale(), 0.0f);
    EXPECT_EQ(rb.GetVelocity(), Vector2f(1.0f, 0.0f));
    rb.RestoreVelocity();
    EXPECT_EQ(rb.GetBody()->GetLinearVelocity(), b2Vec2(1.0f, 0.0f));
    EXPECT_EQ(rb.GetBody()->GetGravityScale(), 1.0f);
}

TEST_F(Rigidbody2DTest, SwitchingToKinematicClearsTheVelocitiesThatWillBeRestored)
{
    struct Case
    {
        const char* name;
        bool linearOverride;
        bool angularOverride;
    };
    // The linear and angular overrides are independent, so the four combinations are run.
    const Case cases[] = {{"none", false, false}, {"linear", true, false}, {"angular", false, true}, {"both", true, true}};
    for (const Case& c : cases)
    {
        GameObject& go = MakeWith("Switch", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& rb = AddBody(go);
        rb.SetVelocity(Vector2f(3.0f, 4.0f));
        rb.SetAngularVelocity(45.0f);
        if (c.linearOverride)
            rb.MovePosition(Vector2f(1.0f, 0.0f));
        if (c.angularOverride)
            rb.MoveRotation(1.0f);
        // Read before the switch, since for an overridden part the switch has to leave exactly
        // this velocity on the body.
        const b2Vec2 overrideVelocity = rb.GetBody()->GetLinearVelocity();
        const float overrideSpin = rb.GetBody()->GetAngularVelocity();
        rb.SetIsKinematic(true);
        EXPECT_EQ(rb.GetBody()->GetType(), b2_kinematicBody) << c.name;
        // The body keeps an override's velocity for its step; what comes back after it is 0.
        EXPECT_EQ(rb.GetBody()->GetLinearVelocity(), c.linearOverride ? overrideVelocity : b2Vec2(0.0f, 0.0f)) << c.name;
        EXPECT_EQ(rb.GetBody()->GetAngularVelocity(), c.angularOverride ? overrideSpin : 0.0f) << c.name;
        // Called in the cases without an override too, where they must change nothing. With one,
        // they must bring back 0 and not the (3, 4) or 45 saved earlier.
        rb.RestoreVelocity();
        rb.RestoreAngularVelocity();
        EXPECT_EQ(rb.GetBody()->GetLinearVelocity(), b2Vec2(0.0f, 0.0f)) << c.name;
        EXPECT_EQ(rb.GetBody()->GetAngularVelocity(), 0.0f) << c.name;
        DestroyObjectChecked(&go);
    }
}

TEST_F(Rigidbody2DTest, ScriptMoveTeleportsAndInvalidatesTheStartPose)
{
    GameObject& go = MakeWith("Moved", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_Interpolate = Rigidbody2D::kInterpolate; });
    rb.SetVelocity(Vector2f(0.0f, 2.0f));
    // Puts a velocity of (50, 50) on the body, which the move of the transform below has to take
    // off again.
    rb.MovePosition(Vector2f(1.0f, 1.0f));
    rb.SavePose();
    // A transform change from outside goes to the body at once, without a step, and z is left out.
    // The start pose is dropped because interpolating from it would slide the object from the old
    // place to the new one.
    TransformOf(go).SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(rb.GetBody()->GetPosition(), b2Vec2(4.0f, 5.0f));
    EXPECT_FALSE(rb.IsStartPoseValid());
    // The move ends the override: the saved velocity is back.
    EXPECT_FALSE(rb.IsLinearOverridePending());
    EXPECT_EQ(rb.GetBody()->GetLinearVelocity(), b2Vec2(0.0f, 2.0f));

    TransformOf(go).SetRotation(AboutZ(1.0f));
    EXPECT_NEAR(rb.GetBody()->GetAngle(), 1.0f, 1e-5f);
    // Turning the transform leaves the body's position as it was.
    EXPECT_EQ(rb.GetBody()->GetPosition(), b2Vec2(4.0f, 5.0f));

    LogCapture log;
    // The body keeps its last good pose and a message is logged, so the NaN does not reach Box2D.
    TransformOf(go).SetPosition(Vector3f(kNaN, 0.0f, 0.0f));
    EXPECT_EQ(rb.GetBody()->GetPosition(), b2Vec2(4.0f, 5.0f));
    EXPECT_TRUE(log.Contains("not finite"));
}

// A transform change is taken for the body's own write when interpolation is on, the start pose is
// valid and the new position lies close to the last written one. If any of the three fails, the
// body is teleported.
TEST_F(Rigidbody2DTest, OwnWritesWithinToleranceAreNoTeleport)
{
    struct Case
    {
        UInt8 interpolate;
        bool startPoseValid;
        float offset;
        bool teleported;
    };
    // The first two cases bracket the tolerance between 0.00005 and 0.0002. The other three use
    // the small offset and break one of the other conditions.
    const Case cases[] = {
        {Rigidbody2D::kInterpolate, true, 0.00005f, false},
        {Rigidbody2D::kInterpolate, true, 0.0002f, true},
        {Rigidbody2D::kInterpolate, false, 0.00005f, true},
        {Rigidbody2D::kExtrapolate, true, 0.00005f, true},
        {Rigidbody2D::kNoInterpolation, true, 0.00005f, true},
    };
    for (const Case& c : cases)
    {
        GameObject& go = MakeWith("Near", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& rb = AddBody(go, [&](Rigidbody2D& r) { r.m_Interpolate = c.interpolate; });
        rb.GetBody()->SetTransform(b2Vec2(1.0f, 1.0f), 0.0f);
        WriteAsStep(rb); // last written (1, 1)
        // Puts the body away from the last written position without writing it. An ignored change
        // leaves x at 2, and a teleport brings it to about 1, so the two outcomes cannot be
        // confused.
        rb.GetBody()->SetTransform(b2Vec2(2.0f, 0.0f), 0.0f);
        if (c.startPoseValid)
            rb.SavePose();
        else
            rb.InvalidateStartPose();
        TransformOf(go).SetPosition(Vector3f(1.0f + c.offset, 1.0f, 0.0f));
        const bool moved = rb.GetBody()->GetPosition().x != 2.0f;
        EXPECT_EQ(moved, c.teleported) << int(c.interpolate) << " " << c.startPoseValid << " " << c.offset;
        // A teleport drops the start pose, while an ignored change leaves it as it was.
        EXPECT_EQ(rb.IsStartPoseValid(), c.startPoseValid && !c.teleported);
        DestroyObjectChecked(&go);
    }
}

// When a parent's pose is written, the child transforms move along, but an awake dynamic child
// body keeps the pose the simulation gave it. A kinematic or resting child has no motion of its
// own to keep and follows the transform.
TEST_F(Rigidbody2DTest, ParentWriteCarriesKinematicAndRestingChildrenOnly)
{
    struct Case
    {
        const char* name;
        bool kinematic;
        bool resting;
        bool carried;
    };
    const Case cases[] = {
        {"dynamic awake", false, false, false},
        {"dynamic resting", false, true, true},
        {"kinematic", true, false, true},
    };
    for (const Case& c : cases)
    {
        GameObject& parent = MakeWith("Parent", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& parentBody = AddBody(parent);
        GameObject& child = MakeWith("Child", Vector3f(1.0f, 0.0f, 0.0f), 0.0f, &TransformOf(parent));
        Rigidbody2D& childBody = AddBody(child, [&](Rigidbody2D& r) { r.m_IsKinematic = c.kinematic; });
        if (c.resting)
            childBody.GetBody()->SetAwake(false);

        // Moves the Box2D body directly, as a step would, so the transform learns of it through
        // the write-back.
        parentBody.GetBody()->SetTransform(b2Vec2(0.0f, 3.0f), 0.0f);
        WriteAsStep(parentBody);
        EXPECT_EQ(TransformOf(parent).GetPosition().y, 3.0f) << c.name;
        EXPECT_EQ(parentBody.GetLastWrittenPosition().y, 3.0f) << c.name;
        EXPECT_EQ(TransformOf(child).GetPosition().y, 3.0f) << c.name; // the transform moves along
        // For the awake dynamic child the transform is now at y = 3 and the body still at 0; its
        // own write-back settles that later.
        EXPECT_EQ(childBody.GetBody()->GetPosition().y, c.carried ? 3.0f : 0.0f) << c.name;
        DestroyObjectChecked(&parent);
    }
}

TEST_F(Rigidbody2DTest, WriteBackKeepsDepthAndOtherAnglesAndResetsNonFiniteBodies)
{
    // Depth 7 and a tilt of 0.3 about x are things a 2D body knows nothing of, so the write-back
    // has to carry them over from the transform.
    GameObject& go = MakeGameObject("Writer", Vector3f(0.0f, 0.0f, 7.0f), EulerToQuaternion(Vector3f(0.3f, 0.0f, 0.0f)));
    Rigidbody2D& rb = AddBody(go);
    rb.GetBody()->SetTransform(b2Vec2(1.0f, 2.0f), 0.5f);
    WriteAsStep(rb);
    Transform& t = TransformOf(go);
    EXPECT_NEAR(t.GetPosition().x, 1.0f, 1e-6f);
    EXPECT_NEAR(t.GetPosition().y, 2.0f, 1e-6f);
    EXPECT_EQ(t.GetPosition().z, 7.0f);
    Vector3f euler;
    QuaternionToEuler(t.GetRotation(), euler);
    EXPECT_NEAR(euler.x, 0.3f, 1e-4f);
    EXPECT_NEAR(euler.z, 0.5f, 1e-4f);

    // A resting body is not written.
    rb.GetBody()->SetTransform(b2Vec2(9.0f, 9.0f), 0.0f);
    rb.GetBody()->SetAwake(false);
    WriteAsStep(rb);
    EXPECT_NEAR(t.GetPosition().x, 1.0f, 1e-6f);

    // A body (without fixtures) pushed to a non-finite pose comes back at the origin.
    rb.GetBody()->SetAwake(true);
    // Gives the reset a velocity to clear, as well as a pose. The body was woken first because a
    // resting one is skipped by the write-back.
    rb.GetBody()->SetLinearVelocity(b2Vec2(5.0f, 5.0f));
    rb.GetBody()->SetTransform(b2Vec2(kNaN, 1.0f), 0.0f);
    WriteAsStep(rb);
    EXPECT_EQ(rb.GetBody()->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(rb.GetBody()->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    // The repaired pose reaches the transform in the same write, so the NaN is not seen there.
    EXPECT_EQ(t.GetPosition().x, 0.0f);
}

// A transform turned about z alone takes the body's angle as the Euler
// round trip would give it, bit for bit.
TEST_F(Rigidbody2DTest, FlatWriteBackMatchesTheEulerRotation)
{
    struct Case
    {
        float start, angle;
    };
    // The start angles differ from the written ones to show that the old rotation leaves no trace.
    // 40 and -100.25 are several turns, where a shortcut that wrapped the angle first could differ
    // in the last bits.
    const Case cases[] = {{0.0f, 0.0f}, {0.0f, 0.5f}, {1.2f, -2.5f}, {-3.0f, 3.5f}, {5.0f, 40.0f}, {0.3f, -100.25f}};
    for (const Case& c : cases)
    {
        GameObject& go = MakeWith("Flat", Vector3f(0.0f, 0.0f, 2.0f), c.start);
        Rigidbody2D& rb = AddBody(go);
        rb.GetBody()->SetTransform(b2Vec2(1.0f, -1.0f), c.angle);
        WriteAsStep(rb);
        // The same write through the Euler path (the transform normalises both alike).
        GameObject& reference = MakeWith("Reference", Vector3f(0.0f, 0.0f, 0.0f));
        TransformOf(reference).SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, c.angle)));
        // Read back from a transform and not taken straight from EulerToQuaternion, so both sides
        // have gone through the same normalisation.
        const Quaternionf expected = TransformOf(reference).GetRotation();
        const Quaternionf written = TransformOf(go).GetRotation();
        // Compared exactly on purpose, with no tolerance: the two ways of writing the rotation
        // must be interchangeable.
        EXPECT_EQ(written.x, expected.x) << c.start << " " << c.angle;
        EXPECT_EQ(written.y, expected.y) << c.start << " " << c.angle;
        EXPECT_EQ(written.z, expected.z) << c.start << " " << c.angle;
        EXPECT_EQ(written.w, expected.w) << c.start << " " << c.angle;
        EXPECT_EQ(TransformOf(go).GetPosition(), Vector3f(1.0f, -1.0f, 2.0f));
        DestroyObjectChecked(&go);
        DestroyObjectChecked(&reference);
    }
}

TEST_F(Rigidbody2DTest, InterpolationAndExtrapolationBetweenSteps)
{
    struct Case
    {
        UInt8 mode;
        bool startPoseValid;
        float elapsed;
        float t;
        float expectX;
        float expectAngle;
    };
    // Start pose (0, 0) angle 0; body at (2, 0) angle 0.4 moving (4, 0) turning 1 rad/s.
    const Case cases[] = {
        {Rigidbody2D::kInterpolate, true, 0.01f, 0.5f, 1.0f, 0.2f},
        {Rigidbody2D::kInterpolate, true, 0.032f, 1.6f, 2.0f, 0.4f},
        {Rigidbody2D::kInterpolate, true, -0.01f, -0.5f, 0.0f, 0.0f},
        {Rigidbody2D::kExtrapolate, true, 0.032f, 1.6f, 2.0f + 4.0f * 0.032f, 0.4f + 0.032f},
        {Rigidbody2D::kInterpolate, false, 0.01f, 0.5f, 9.0f, 0.0f},
        {Rigidbody2D::kNoInterpolation, true, 0.01f, 0.5f, 9.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // x = 9 is neither the start pose nor the body's, so it marks a transform that was not
        // written.
        GameObject& go = MakeWith("Smooth", Vector3f(9.0f, 0.0f, 1.0f));
        Rigidbody2D& rb = AddBody(go, [&](Rigidbody2D& r) { r.m_Interpolate = c.mode; });
        // SavePose stores the pose the body has at that moment, so the body is put at the start
        // pose first and at its end pose afterwards.
        rb.GetBody()->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
        if (c.startPoseValid)
            rb.SavePose();
        rb.GetBody()->SetTransform(b2Vec2(2.0f, 0.0f), 0.4f);
        rb.GetBody()->SetLinearVelocity(b2Vec2(4.0f, 0.0f));
        rb.GetBody()->SetAngularVelocity(1.0f);
        rb.InterpolatePose(c.elapsed, c.t);
        const Transform& t = TransformOf(go);
        EXPECT_NEAR(t.GetPosition().x, c.expectX, 1e-4f) << int(c.mode) << " t " << c.t;
        // Depth comes from the transform here too.
        EXPECT_EQ(t.GetPosition().z, 1.0f);
        EXPECT_NEAR(ZOf(t.GetRotation()), c.expectAngle, 1e-4f) << int(c.mode) << " t " << c.t;
        DestroyObjectChecked(&go);
    }
}

// Switching interpolation on between steps does not link the body right away. The next step adds
// it to the list, and the one after that is the first to store a start pose, so it takes two steps
// until there are two poses to blend.
TEST_F(Rigidbody2DTest, InterpolationSwitchedOnJoinsAtTheNextStep)
{
    GameObject& go = MakeWith("Late", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go);
    RunFixedSteps(1);
    rb.SetInterpolation(Rigidbody2D::kInterpolate);
    EXPECT_FALSE(rb.GetInterpolationNode().IsInList());
    RunFixedSteps(1); // joins the list; no start pose stored yet
    EXPECT_TRUE(rb.GetInterpolationNode().IsInList());
    EXPECT_FALSE(rb.IsStartPoseValid());
    RunFixedSteps(1);
    EXPECT_TRUE(rb.IsStartPoseValid());
    rb.SetInterpolation(7); // out of range: off
    EXPECT_EQ(rb.GetInterpolation(), Rigidbody2D::kNoInterpolation);
}

TEST_F(Rigidbody2DTest, KinematicRootMotionMovesTheBodyAndIsConsumed)
{
    GameObject& go = MakeWith("Walker", Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_IsKinematic = true; });
    AnimatorMoveData record;
    // The z part of 3 has no meaning for a 2D body. The position is a delta, (1, 1) + (0.5, -0.25)
    // = (1.5, 0.75), whereas the rotation is the absolute target.
    record.deltaPosition = Vector3f(0.5f, -0.25f, 3.0f);
    record.rotation = AboutZ(0.75f);
    MessageData data = MessageData::Pointer(&record, kMessageParameterRootMotion);
    rb.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(record.handled);
    EXPECT_NEAR(rb.GetBody()->GetPosition().x, 1.5f, 1e-6f);
    EXPECT_NEAR(rb.GetBody()->GetPosition().y, 0.75f, 1e-6f);
    EXPECT_NEAR(rb.GetBody()->GetAngle(), 0.75f, 1e-5f);

    // A record someone else consumed is left alone.
    rb.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    EXPECT_NEAR(rb.GetBody()->GetPosition().x, 1.5f, 1e-6f);
}

TEST_F(Rigidbody2DTest, DynamicRootMotionSetsVelocityAndCancelsGravityShare)
{
    // Runs a frame first so that the time manager has a frame delta whose inverse can be used.
    RunFrame();
    const float inv = GetTimeManager().GetInvDeltaTime(); // the frame's: delta per second
    ASSERT_GT(inv, 1.0f);
    struct Case
    {
        float gravityWeight;
        float gravityShare; // of the velocity change over a step
    };
    // Current velocity (0, -1); the record moves (0.1, 0.2) this frame.
    const Case cases[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        GameObject& go = MakeWith("Rooted", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_Mass = 2.0f; r.m_AngularDrag = 0.0f; });
        rb.SetVelocity(Vector2f(0.0f, -1.0f));
        AnimatorMoveData record;
        record.deltaPosition = Vector3f(0.1f, 0.2f, 0.0f);
        record.rotation = AboutZ(0.2f);
        record.gravityWeight = c.gravityWeight;
        MessageData data = MessageData::Pointer(&record, kMessageParameterRootMotion);
        rb.SendMessageAny(kOnAnimatorMoveBuiltin, data);
        EXPECT_TRUE(record.handled);
        const float w = c.gravityWeight;
        // For a weight of 0.5 this is -0.5 + 0.1 * inv.
        const float expectY = w * -1.0f + (1.0f - w) * 0.2f * inv;
        EXPECT_NEAR(rb.GetVelocity().x, 0.1f * inv, 1e-4f) << w;
        EXPECT_NEAR(rb.GetVelocity().y, expectY, 1e-4f) << w;
        EXPECT_TRUE(rb.IsAngularOverridePending());
        // The turn uses the fixed step of 0.02 s and goes through the same override as
        // MoveRotation, while the linear velocity comes from the frame's delta time.
        EXPECT_NEAR(rb.GetBody()->GetAngularVelocity(), 0.2f / 0.02f, 1e-3f);
        // Gravity takes 9.81 * 0.02 = 0.196 off the vertical speed at full weight, half of that at
        // 0.5 and nothing at 0.
        StepWorld(0.02f);
        // Only the gravity weight's share of gravity acts.
        EXPECT_NEAR(rb.GetVelocity().y, expectY - c.gravityShare * 9.81f * 0.02f, 1e-4f) << w;
        DestroyObjectChecked(&go);
    }
}

TEST_F(Rigidbody2DTest, DynamicRootMotionIsTakenInTheTransformFrame)
{
    RunFrame();
    // Rotated a quarter turn: the record's local x is world y.
    GameObject& go = MakeWith("Turned", Vector3f(0.0f, 0.0f, 0.0f), kPi / 2.0f);
    // Gravity is off, so whatever velocity is found comes from the record.
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_GravityScale = 0.0f; });
    AnimatorMoveData record;
    record.deltaPosition = Vector3f(0.0f, 0.1f, 0.0f); // world +y = local +x
    record.rotation = AboutZ(kPi / 2.0f);
    // Full weight tells the frames apart: if the blend were done on world y, the movement along it
    // would be replaced by the current velocity of 0.
    record.gravityWeight = 1.0f; // local y from the current (zero) velocity
    rb.ApplyRootMotion(record);
    EXPECT_NEAR(rb.GetVelocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(rb.GetVelocity().y, 0.1f * GetTimeManager().GetInvDeltaTime(), 1e-3f);

    // Root motion without a body is not consumed.
    go.Deactivate(0);
    // A fresh record, since the first one is already marked as handled. Leaving the flag clear
    // lets another receiver still use the motion.
    AnimatorMoveData later;
    rb.ApplyRootMotion(later);
    EXPECT_FALSE(later.handled);
}

TEST_F(Rigidbody2DTest, FindAttachedRigidbodyWalksUpPastIgnoredAndInactive)
{
    GameObject& root = MakeWith("Root", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rootBody = AddBody(root);
    GameObject& middle = MakeWith("Middle", Vector3f(0.0f, 0.0f, 0.0f), 0.0f, &TransformOf(root));
    Rigidbody2D& middleBody = AddBody(middle);
    GameObject& leaf = MakeWith("Leaf", Vector3f(0.0f, 0.0f, 0.0f), 0.0f, &TransformOf(middle));
    struct Case
    {
        const char* name;
        GameObject* from;
        Rigidbody2D* ignored;
        Rigidbody2D* expect;
    };
    // The search starts at the object itself and goes up through the parents. An ignored body does
    // not end it, which is how a body about to go away can be skipped to find its successor. A
    // null start gives null.
    const Case cases[] = {
        {"own", &middle, nullptr, &middleBody},
        {"parent's", &leaf, nullptr, &middleBody},
        {"past the ignored", &leaf, &middleBody, &rootBody},
        {"all ignored", &root, &rootBody, nullptr},
        {"none", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rigidbody2D::FindAttachedRigidbody(c.from, c.ignored), c.expect) << c.name;
    // An inactive rigid body is passed over.
    middle.Deactivate(0);
    EXPECT_EQ(Rigidbody2D::FindAttachedRigidbody(&leaf, nullptr), &rootBody);
}
TEST_F(Rigidbody2DTest, JointsFollowTheBodyAndGoWithIt)
{
    GameObject& a = MakeWith("A", Vector3f(0.0f, 0.0f, 0.0f));
    AddBody(a);
    GameObject& b = MakeWith("B", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D& rbB = AddBody(b);
    HingeJoint2D& hinge = AddComponent<HingeJoint2D>(a);
    // Connects the two bodies; the joint exists at once, without a step.
    hinge.SetConnectedRigidBody(&rbB);
    ASSERT_NE(hinge.GetJoint(), nullptr);

    // Moves and resets of the connected body re-create the joint on the same bodies.
    TransformOf(b).SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    ASSERT_NE(hinge.GetJoint(), nullptr);
    // The joint may be a new b2Joint after the move, so it is fetched again through the hinge
    // rather than kept in a local.
    EXPECT_EQ(hinge.GetJoint()->GetBodyB(), rbB.GetBody());
    // Takes the body from (2, 0) to the origin.
    rbB.ResetBody();
    ASSERT_NE(hinge.GetJoint(), nullptr);
    EXPECT_EQ(rbB.GetBody()->GetPosition(), b2Vec2(0.0f, 0.0f));

    // Removing the body destroys the joint before Box2D would free it.
    DestroyObjectChecked(&rbB);
    // Box2D frees the joints of a body it destroys, which would leave the hinge with a dangling
    // pointer. The hinge therefore has to let go of its joint first, and it reports null
    // afterwards.
    EXPECT_EQ(hinge.GetJoint(), nullptr);
    EXPECT_EQ(GetPhysics2DWorld()->GetJointCount(), 0);
}
TEST_F(Rigidbody2DTest, CollidersMoveOntoAnAddedBodyAndOffARemovedOne)
{
    GameObject& parent = MakeWith("Parent", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& parentBody = AddBody(parent);
    GameObject& child = MakeWith("Child", Vector3f(2.0f, 0.0f, 0.0f), 0.0f, &TransformOf(parent));
    // The child has no rigid body yet, so its box is attached to the parent's.
    BoxCollider2D& box = AddComponent<BoxCollider2D>(child);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetAttachedRigidbody(), &parentBody);

    // Added the way scripts add it: the child's collider moves onto the new body.
    EngineString error;
    // Goes through the general entry point by class ID, not the test's helper, because attaching
    // the colliders again must also work along that way.
    Rigidbody2D* childBody = static_cast<Rigidbody2D*>(::AddComponent(child, Rigidbody2D::kClassID, nullptr, &error));
    ASSERT_NE(childBody, nullptr) << error.c_str();
    EXPECT_EQ(box.GetAttachedRigidbody(), childBody);
    // The parent has lost its last fixture, so its centre has to return to the origin; a stale one
    // would still be at (2, 0).
    EXPECT_EQ(parentBody.GetBody()->GetLocalCenter(), b2Vec2(0.0f, 0.0f));

    // Removed: back onto the ancestor's body, which now counts it for its mass data.
    DestroyObjectChecked(childBody);
    // The collider must have exactly one fixture again: none left behind on the destroyed body and
    // no second one on the parent.
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), parentBody.GetBody());
    EXPECT_NEAR(parentBody.GetBody()->GetLocalCenter().x, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(parentBody.GetBody()->GetMass(), 1.0f);

    // Without any rigid body above: the shared static body.
    DestroyObjectChecked(&parentBody);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    // The fixture survives the loss of the last rigid body and stays in the world as static
    // geometry.
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), GetPhysics2DStaticBody());
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
}

TEST_F(Rigidbody2DTest, TriggerCollidersDoNotCountForMass)
{
    GameObject& go = MakeWith("Trigger", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D& rb = AddBody(go, [](Rigidbody2D& r) { r.m_Mass = 5.0f; });
    BoxCollider2D& box = AddComponent<BoxCollider2D>(go);
    // Moving the box rebuilds its fixture, and the centre of mass follows without a separate
    // UpdateMassData call.
    box.SetCenter(Vector2f(3.0f, 0.0f));
    EXPECT_NEAR(rb.GetBody()->GetLocalCenter().x, 3.0f, 1e-5f);
    // A box of 1 by 1 with mass 5: 5 * (1 + 1) / 12 = 0.833.
    EXPECT_NEAR(CentreInertia(*rb.GetBody()), 5.0f * 2.0f / 12.0f, 1e-4f);
    // Turning the collider into a trigger must apply the mass rule again at once. The mass of 5
    // stays, but the centre returns to the origin and the inertia to 1.
    box.SetIsTrigger(true);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetMass(), 5.0f);
    EXPECT_EQ(rb.GetBody()->GetLocalCenter(), b2Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(rb.GetBody()->GetInertia(), 1.0f);
}
} // namespace rigidbody2dtests
