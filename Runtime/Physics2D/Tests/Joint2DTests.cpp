/*
 * Checks the 2D joint components from their settings down to the Box2D joints made from them. Some
 * tests stay with the component alone: they produce a joint by class name, change its fields and
 * look at what CheckConsistency, Reset, the type tree or a write and read of its bytes makes of
 * them. The others need a live world and follow one order: make a body, attach a joint that is
 * still disabled, write the settings, then enable it, which is when the Box2D joint is made and
 * GetJoint stops returning null. From there they read the values Box2D holds, step the simulation,
 * or change the bodies and see whether the joint is kept, made anew or released.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <box2d/box2d.h>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Physics2D/WheelJoint2D.h"

namespace Joint2DTests
{
scenetest::SceneTestClass<Rigidbody2D> s_Rigidbody2D;
scenetest::SceneTestClass<Joint2D> s_Joint2D;
scenetest::SceneTestClass<AnchoredJoint2D> s_AnchoredJoint2D;
scenetest::SceneTestClass<SpringJoint2D> s_SpringJoint2D;
scenetest::SceneTestClass<DistanceJoint2D> s_DistanceJoint2D;
scenetest::SceneTestClass<HingeJoint2D> s_HingeJoint2D;
scenetest::SceneTestClass<SliderJoint2D> s_SliderJoint2D;
scenetest::SceneTestClass<WheelJoint2D> s_WheelJoint2D;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Pi / 180. Angles and motor speeds are set in degrees on the components while Box2D works in
// radians, so expected values are multiplied by this: 180 degrees becomes about 3.14159.
constexpr float kDegToRad = 0.017453292f;

// The strings are passed to StringToClassID, so they must be the exact class names. The
// self-connection test also uses them as game object names and expects them back in the warning
// text.
const char* const kJointClasses[] = {"SpringJoint2D", "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D",
                                     "WheelJoint2D"};

// Helpers for building bodies and joints. Each test that uses AddJoint has to enable the joint
// itself; until then GetJoint has nothing to return.
class Joint2DTest : public physics2dtest::Physics2DTest
{
protected:
    // A game object with a Rigidbody2D at position.
    Rigidbody2D& MakeBody(const char* name, const Vector3f& position, bool kinematic = false)
    {
        GameObject& go = MakeGameObject(name, position);
        Rigidbody2D& body = AddComponent<Rigidbody2D>(go);
        if (kinematic)
            body.SetIsKinematic(true);
        return body;
    }

    // A joint of className, disabled while it is attached (so settings can
    // be made first); Enable creates the Box2D joint.
    AnchoredJoint2D& AddJoint(Rigidbody2D& body, const char* className)
    {
        // The cast is unchecked, so className must name a class derived from AnchoredJoint2D.
        // Callers rely on the same rule when they cast the result further down to the concrete
        // joint class.
        AnchoredJoint2D* joint = static_cast<AnchoredJoint2D*>(ProduceObject(StringToClassID(className), 0, kMemBaseObject, 0));
        joint->Reset();
        // This has to come before AttachComponent. An enabled joint on an active object with a
        // body would be created from the defaults, before the test has written its own values.
        joint->SetEnabled(false);
        body.GetGameObject()->AttachComponent(*joint);
        return *joint;
    }

    // Where Box2D has the body, read from the b2Body and not from the Transform, so tests see the
    // solver's result directly.
    static b2Vec2 Position(Rigidbody2D& body) { return body.GetBody()->GetPosition(); }
};

// A value a joint's settings hold, and what CheckConsistency makes of it.
struct ClampCase
{
    const char* className;
    // Used just for the failure message; the value itself is reached through get and set.
    const char* field;
    // Plain function pointers taking the base class let fields of different joint classes share
    // one table. Each function casts down to the class named in className, so the two must agree.
    float (*get)(Joint2D&);
    void (*set)(Joint2D&, float);
    float input;
    // Compared exactly, without a tolerance, so it must be the very float that CheckConsistency
    // stores.
    float expected;
};

// Expands to the first four members of a ClampCase: class name, field name, getter and setter. The
// member may be a path such as m_Motor.m_MotorSpeed, which is both turned into text and used as an
// expression. The lambdas capture nothing, which is what lets them convert to function pointers.
#define JOINT_FIELD(Class, member)                                                    \
    #Class, #member, [](Joint2D& j) { return static_cast<Class&>(j).member; },         \
        [](Joint2D& j, float v) { static_cast<Class&>(j).member = v; }

// Two rules show in these rows. A value outside the range, infinities included, goes to the
// nearest bound: 2e6 becomes 1e6 and -kInf becomes -1e6. NaN has no nearest bound, so it is
// replaced by a fixed value for that field: 1 for a distance or spring frequency, 10000 for the
// maximum motor force, 90 for the suspension angle. Distances stop at 0.005 and not at zero, so
// both 0 and -3 end there.
const ClampCase kClampCases[] = {
    {JOINT_FIELD(DistanceJoint2D, m_Distance), 0.0f, 0.005f},
    {JOINT_FIELD(DistanceJoint2D, m_Distance), 2e6f, 1e6f},
    {JOINT_FIELD(DistanceJoint2D, m_Distance), kNaN, 1.0f},
    {JOINT_FIELD(SpringJoint2D, m_Distance), -3.0f, 0.005f},
    {JOINT_FIELD(SpringJoint2D, m_DampingRatio), 1.5f, 1.0f},
    {JOINT_FIELD(SpringJoint2D, m_DampingRatio), -0.5f, 0.0f},
    {JOINT_FIELD(SpringJoint2D, m_Frequency), -1.0f, 0.0f},
    {JOINT_FIELD(SpringJoint2D, m_Frequency), kInf, 1e6f},
    {JOINT_FIELD(SpringJoint2D, m_Frequency), kNaN, 1.0f},
    {JOINT_FIELD(HingeJoint2D, m_Motor.m_MotorSpeed), -2e6f, -1e6f},
    {JOINT_FIELD(HingeJoint2D, m_Motor.m_MaximumMotorForce), -1.0f, 0.0f},
    {JOINT_FIELD(HingeJoint2D, m_Motor.m_MaximumMotorForce), kNaN, 10000.0f},
    {JOINT_FIELD(HingeJoint2D, m_AngleLimits.m_LowerAngle), -kInf, -1e6f},
    {JOINT_FIELD(HingeJoint2D, m_AngleLimits.m_UpperAngle), 3e6f, 1e6f},
    {JOINT_FIELD(HingeJoint2D, m_AngleLimits.m_UpperAngle), -90.0f, -90.0f}, // order is the hinge's business
    {JOINT_FIELD(SliderJoint2D, m_Angle), 5e6f, 1e6f},
    {JOINT_FIELD(SliderJoint2D, m_Motor.m_MotorSpeed), 2e6f, 1e6f},
    {JOINT_FIELD(SliderJoint2D, m_TranslationLimits.m_LowerTranslation), -2e6f, -1e6f},
    {JOINT_FIELD(SliderJoint2D, m_TranslationLimits.m_UpperTranslation), -4.0f, 0.0f}, // below lower 0
    {JOINT_FIELD(SliderJoint2D, m_TranslationLimits.m_UpperTranslation), 2e6f, 1e6f},
    {JOINT_FIELD(WheelJoint2D, m_Suspension.m_DampingRatio), 2.0f, 1.0f},
    {JOINT_FIELD(WheelJoint2D, m_Suspension.m_Frequency), -2.0f, 0.0f},
    {JOINT_FIELD(WheelJoint2D, m_Suspension.m_Angle), -2e6f, -1e6f},
    {JOINT_FIELD(WheelJoint2D, m_Suspension.m_Angle), kNaN, 90.0f},
    {JOINT_FIELD(WheelJoint2D, m_Motor.m_MaximumMotorForce), 2e6f, 1e6f},
};
} // namespace Joint2DTests

using namespace Joint2DTests;

// Each row gets a fresh object with a single field changed, so a wrong result points at that field
// and not at something left by an earlier row.
TEST_F(Joint2DTest, CheckConsistencyClamps)
{
    for (const ClampCase& c : kClampCases)
    {
        // Reset is not called here, so the other fields hold whatever a newly produced object has.
        // The slider row that turns an upper translation of -4 into 0 depends on the lower one
        // being 0 at this point.
        Joint2D* joint = static_cast<Joint2D*>(ProduceObject(StringToClassID(c.className), 0, kMemBaseObject, 0));
        // Stops the test before a null joint would be used; an EXPECT would carry on into the
        // setter.
        ASSERT_NE(nullptr, joint) << c.className;
        c.set(*joint, c.input);
        joint->CheckConsistency();
        // NaN compares unequal to everything, itself included, so the NaN rows can pass only if
        // the value was really replaced.
        EXPECT_EQ(c.expected, c.get(*joint)) << c.className << "." << c.field << " from " << c.input;
        // The joint was never attached to a game object, so the test deletes it itself.
        DeleteObject(joint);
    }
}

// The lower limit wins: with 3 and -2 the upper one is raised to 3, and the pair is not swapped.
// For an anchor, one bad component discards the whole vector, so (NaN, 1) becomes (0, 0) and not
// (0, 1).
TEST_F(Joint2DTest, SliderUpperBelowLowerBecomesEqualAndAnchorsBecomeFinite)
{
    SliderJoint2D* slider = CreateObjectFromCode<SliderJoint2D>();
    slider->m_TranslationLimits.m_LowerTranslation = 3.0f;
    slider->m_TranslationLimits.m_UpperTranslation = -2.0f;
    slider->SetAnchor(Vector2f(kNaN, 1.0f));
    slider->SetConnectedAnchor(Vector2f(2.0f, -kInf));
    slider->CheckConsistency();
    EXPECT_EQ(3.0f, slider->m_TranslationLimits.m_LowerTranslation);
    EXPECT_EQ(3.0f, slider->m_TranslationLimits.m_UpperTranslation);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), slider->GetAnchor());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), slider->GetConnectedAnchor());
    DeleteObject(slider);
}

TEST_F(Joint2DTest, ResetValues)
{
    // Change every setting, then Reset: each class's table of defaults.
    Rigidbody2D& other = MakeBody("Other", Vector3f(0, 0, 0));
    HingeJoint2D* hinge = CreateObjectFromCode<HingeJoint2D>();
    // A live body is connected so that the null check after Reset shows the reference was dropped,
    // not merely that it had never been set.
    hinge->SetConnectedRigidBody(&other);
    hinge->SetCollideConnected(true);
    hinge->SetAnchor(Vector2f(1, 2));
    hinge->m_UseMotor = hinge->m_UseLimits = true;
    hinge->m_Motor.m_MotorSpeed = 5;
    hinge->m_AngleLimits.m_UpperAngle = 10;
    hinge->Reset();
    EXPECT_EQ(nullptr, hinge->GetConnectedRigidBody());
    EXPECT_FALSE(hinge->GetCollideConnected());
    EXPECT_EQ(Vector2f(0, 0), hinge->GetAnchor());
    EXPECT_FALSE(hinge->m_UseMotor);
    EXPECT_FALSE(hinge->m_UseLimits);
    EXPECT_EQ(0.0f, hinge->m_Motor.m_MotorSpeed);
    EXPECT_EQ(10000.0f, hinge->m_Motor.m_MaximumMotorForce);
    EXPECT_EQ(0.0f, hinge->m_AngleLimits.m_LowerAngle);
    // With the lower angle at 0 this is the full default range of the hinge, and it is in force
    // only when m_UseLimits is set, which Reset turns off.
    EXPECT_EQ(359.0f, hinge->m_AngleLimits.m_UpperAngle);
    DeleteObject(hinge);

    WheelJoint2D* wheel = CreateObjectFromCode<WheelJoint2D>();
    wheel->m_Suspension.m_Angle = 3;
    wheel->Reset();
    // Exact comparison is fine for 0.7 although it has no exact binary form: nothing is computed
    // on the way, so both sides are the same rounded float.
    EXPECT_EQ(0.7f, wheel->m_Suspension.m_DampingRatio);
    EXPECT_EQ(2.0f, wheel->m_Suspension.m_Frequency);
    EXPECT_EQ(90.0f, wheel->m_Suspension.m_Angle);
    DeleteObject(wheel);

    SpringJoint2D* spring = CreateObjectFromCode<SpringJoint2D>();
    spring->m_Frequency = 9;
    spring->Reset();
    EXPECT_EQ(1.0f, spring->m_Distance);
    EXPECT_EQ(0.0f, spring->m_DampingRatio);
    EXPECT_EQ(1.0f, spring->m_Frequency);
    DeleteObject(spring);
}

// The order of the fields matters as much as their names, since the binary form written by the
// transfer functions carries no names: the suspension test below gets 12 bytes for three floats.
TEST_F(Joint2DTest, TypeTreesNameEveryFieldInOrder)
{
    struct Expect { const char* className; int version; std::vector<std::string> fields; };
    // These come first in each joint's tree, before the fields of the concrete class. A new field
    // in a shared base class has to be added here, and it then applies to all five expectations.
    const std::vector<std::string> base = {"m_GameObject", "m_Enabled", "m_CollideConnected", "m_ConnectedRigidBody",
                                           "m_Anchor", "m_ConnectedAnchor"};
    // Copies the shared list and appends the class's own fields, leaving base unchanged for the
    // next call.
    auto with = [&](std::vector<std::string> own) {
        std::vector<std::string> all = base;
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
    // The number is the version of the class's own layout. The slider is at 2 while the others are
    // at 1; nested structs carry their own version, checked further down.
    const Expect expects[] = {
        {"SpringJoint2D", 1, with({"m_Distance", "m_DampingRatio", "m_Frequency"})},
        {"DistanceJoint2D", 1, with({"m_Distance", "m_MaxDistanceOnly"})},
        {"HingeJoint2D", 1, with({"m_UseMotor", "m_Motor", "m_UseLimits", "m_AngleLimits"})},
        {"SliderJoint2D", 2, with({"m_Angle", "m_UseMotor", "m_Motor", "m_UseLimits", "m_TranslationLimits"})},
        {"WheelJoint2D", 1, with({"m_Suspension", "m_UseMotor", "m_Motor"})},
    };
    for (const Expect& e : expects)
    {
        Object* joint = ProduceObject(StringToClassID(e.className), 0, kMemBaseObject, 0);
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        // The builder records into tree what the joint's transfer function visits, so the joint
        // needs no game object for this.
        joint->TransferTypeTree(builder);
        EXPECT_EQ(e.className, tree.m_Type);
        EXPECT_EQ(e.version, tree.m_Version) << e.className;
        std::vector<std::string> names;
        for (const TypeTree& child : tree.m_Children)
            names.push_back(child.m_Name.c_str());
        // The lists are compared as a whole, so a missing, extra or swapped field fails, not just
        // a misspelt one.
        EXPECT_EQ(e.fields, names) << e.className;
        // A second pass for the types. The conditions skip fields a class does not have; as the
        // names were compared above, a field that vanished is reported there and not silently
        // passed over here.
        for (const TypeTree& child : tree.m_Children)
        {
            if (child.m_Name == "m_ConnectedRigidBody")
                EXPECT_EQ("PPtr<Rigidbody2D>", child.m_Type);
            if (child.m_Name == "m_Motor")
                EXPECT_EQ("JointMotor2D", child.m_Type);
            if (child.m_Name == "m_AngleLimits")
                EXPECT_EQ("JointAngleLimit2D", child.m_Type);
            if (child.m_Name == "m_TranslationLimits")
                EXPECT_EQ("JointTranslationLimits2D", child.m_Type);
            if (child.m_Name == "m_Suspension")
            {
                EXPECT_EQ("JointSuspension2D", child.m_Type);
                // The version of the suspension struct, separate from the WheelJoint2D that holds
                // it, which is at 1.
                EXPECT_EQ(2, child.m_Version);
                std::vector<std::string> suspension;
                for (const TypeTree& field : child.m_Children)
                    suspension.push_back(field.m_Name.c_str());
                EXPECT_EQ((std::vector<std::string>{"m_DampingRatio", "m_Frequency", "m_Angle"}), suspension);
            }
        }
        DeleteObject(joint);
    }
}

// Writes a changed joint, reads the bytes into a second joint of the same class and writes that
// one again. Equal bytes mean that whatever was written was also read back into the right place.
TEST_F(Joint2DTest, TransferRoundTrips)
{
    Rigidbody2D& connected = MakeBody("Connected", Vector3f(0, 0, 0));
    struct Case { const char* className; void (*change)(Joint2D&); };
    // The values differ from the defaults that Reset gives, and they lie inside the ranges of
    // CheckConsistency, so clamping during the transfer would not alter them.
    const Case cases[] = {
        {"SpringJoint2D", [](Joint2D& j) { auto& s = static_cast<SpringJoint2D&>(j); s.m_Distance = 2.5f; s.m_DampingRatio = 0.25f; s.m_Frequency = 7.0f; }},
        {"DistanceJoint2D", [](Joint2D& j) { auto& d = static_cast<DistanceJoint2D&>(j); d.m_Distance = 4.0f; d.m_MaxDistanceOnly = true; }},
        {"HingeJoint2D", [](Joint2D& j) { auto& h = static_cast<HingeJoint2D&>(j); h.m_UseMotor = true; h.m_Motor = {30.0f, 5.0f}; h.m_UseLimits = true; h.m_AngleLimits = {-20.0f, 45.0f}; }},
        {"SliderJoint2D", [](Joint2D& j) { auto& s = static_cast<SliderJoint2D&>(j); s.m_Angle = 33.0f; s.m_UseMotor = true; s.m_Motor = {-3.0f, 8.0f}; s.m_UseLimits = true; s.m_TranslationLimits = {-1.0f, 6.0f}; }},
        {"WheelJoint2D", [](Joint2D& j) { auto& w = static_cast<WheelJoint2D&>(j); w.m_Suspension = {0.3f, 5.0f, 45.0f}; w.m_UseMotor = true; w.m_Motor = {12.0f, 40.0f}; }},
    };
    for (const Case& c : cases)
    {
        const int classID = StringToClassID(c.className);
        AnchoredJoint2D* source = static_cast<AnchoredJoint2D*>(ProduceObject(classID, 0, kMemBaseObject, 0));
        AnchoredJoint2D* target = static_cast<AnchoredJoint2D*>(ProduceObject(classID, 0, kMemBaseObject, 0));
        source->Reset();
        target->Reset();
        // Taken before any change, as proof that the later bytes differ from those of a joint that
        // was just reset. The target starts from the same defaults, so it cannot match the source
        // without reading something.
        const dynamic_array<UInt8> defaults = WriteObjectToBytes(*source);
        source->SetConnectedRigidBody(&connected);
        source->SetCollideConnected(true);
        source->SetAnchor(Vector2f(1.5f, -2.0f));
        source->SetConnectedAnchor(Vector2f(-0.5f, 3.0f));
        c.change(*source);
        const dynamic_array<UInt8> bytes = WriteObjectToBytes(*source);
        // The arrays are copied into vectors so that gtest compares and prints their contents.
        EXPECT_NE(std::vector<UInt8>(defaults.begin(), defaults.end()), std::vector<UInt8>(bytes.begin(), bytes.end()))
            << c.className;
        // The size has to be a multiple of 4 even for the classes with bool fields among the
        // floats.
        EXPECT_EQ(0u, bytes.size() % 4) << c.className;
        ReadObjectFromBytes(*target, bytes);
        const dynamic_array<UInt8> again = WriteObjectToBytes(*target);
        EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.end()), std::vector<UInt8>(again.begin(), again.end()))
            << c.className;
        // The reference must lead to the very same component, not to an equal one. The checks from
        // here on are needed besides the byte comparison, because a field left out of both writing
        // and reading would keep the bytes equal.
        EXPECT_EQ(&connected, target->GetConnectedRigidBody()) << c.className;
        EXPECT_TRUE(target->GetCollideConnected()) << c.className;
        EXPECT_EQ(Vector2f(1.5f, -2.0f), target->GetAnchor()) << c.className;
        EXPECT_EQ(Vector2f(-0.5f, 3.0f), target->GetConnectedAnchor()) << c.className;
        DeleteObject(source);
        DeleteObject(target);
    }
}

TEST_F(Joint2DTest, SuspensionRoundTripsOnItsOwn)
{
    // The three values have exact binary forms, so they can be compared without a tolerance
    // afterwards.
    JointSuspension2D source{0.125f, 3.5f, -60.0f};
    JointSuspension2D target;
    dynamic_array<UInt8> bytes = WriteToBytes(source);
    // Three floats of 4 bytes each, with no padding and no names. The read must then use up
    // exactly the same 12 bytes.
    EXPECT_EQ(12u, bytes.size());
    EXPECT_EQ(12u, ReadFromBytes(bytes, target, 4));
    EXPECT_EQ(0.125f, target.m_DampingRatio);
    EXPECT_EQ(3.5f, target.m_Frequency);
    EXPECT_EQ(-60.0f, target.m_Angle);
}

TEST_F(Joint2DTest, HingeWithoutConnectedBodyPinsItsBodyToTheConnectedAnchor)
{
    // Anchor 1 left of the body, pinned at the world point (0, 0): the body
    // swings about it and its anchor never leaves it.
    Rigidbody2D& body = MakeBody("Pendulum", Vector3f(1, 0, 0));
    AnchoredJoint2D& hinge = AddJoint(body, "HingeJoint2D");
    // The anchor is in the body's own space: (-1, 0) on a body at (1, 0) is the world point (0,
    // 0). That is also the connected anchor, so the joint starts out satisfied and the solver has
    // nothing to pull together in the first step.
    hinge.SetAnchor(Vector2f(-1, 0));
    hinge.SetConnectedAnchor(Vector2f(0, 0));
    hinge.SetEnabled(true);
    ASSERT_NE(nullptr, hinge.GetJoint());
    // Without a connected body the shared static body takes its place as body B, which is why the
    // connected anchor can be read as a world point.
    EXPECT_EQ(GetPhysics2DStaticBody(), hinge.GetJoint()->GetBodyB());
    RunFixedSteps(50);
    // Turns the local anchor into world space with the body's present position and angle. It would
    // drift away from the origin if the hinge did not hold.
    const b2Vec2 anchor = body.GetBody()->GetWorldPoint(b2Vec2(-1, 0));
    EXPECT_NEAR(0.0f, anchor.x, 0.01f);
    EXPECT_NEAR(0.0f, anchor.y, 0.01f);
    EXPECT_LT(Position(body).y, -0.5f); // it did swing down
}

TEST_F(Joint2DTest, AJointConnectedToItsOwnBodyWarnsOnEveryAttempt)
{
    for (const char* className : kJointClasses)
    {
        // The object is named after the class, so the expected warning can be put together from
        // className.
        Rigidbody2D& body = MakeBody(className, Vector3f(0, 0, 0));
        AnchoredJoint2D& joint = AddJoint(body, className);
        joint.SetConnectedRigidBody(&body);
        // Started after the setup, so the entries come from the two attempts below and not from
        // making the body or the joint.
        LogCapture log;
        // Enabling is the first attempt and Recreate the second. Both must fail and both must
        // warn, which gives the count of 2 below; a warning given once per joint would leave it at
        // 1.
        joint.SetEnabled(true);
        joint.Recreate();
        EXPECT_EQ(nullptr, joint.GetJoint()) << className;
        int warnings = 0;
        for (const LogCapture::Entry& entry : log.Entries())
        {
            EXPECT_EQ(kLogTypeWarning, entry.type);
            EXPECT_EQ(std::string("Cannot create 2D joint on '") + className + "' as it connects to itself.\n",
                      entry.message);
            ++warnings;
        }
        EXPECT_EQ(2, warnings) << className;
    }
}

// The reference angle is the angle between the two bodies that the joint treats as rest. It is
// measured when a joint is enabled, survives a re-creation while it stays enabled, and is
// forgotten when it is disabled.
TEST_F(Joint2DTest, ReferenceAngleIsKeptByRecreationAndMeasuredAfterDisabling)
{
    struct Case { const char* className; float (*reference)(b2Joint&); };
    const Case cases[] = {
        {"HingeJoint2D", [](b2Joint& j) { return static_cast<b2RevoluteJoint&>(j).GetReferenceAngle(); }},
        {"SliderJoint2D", [](b2Joint& j) { return static_cast<b2PrismaticJoint&>(j).GetReferenceAngle(); }},
    };
    for (const Case& c : cases)
    {
        Rigidbody2D& body = MakeBody("A", Vector3f(0, 0, 0), true);
        Rigidbody2D& other = MakeBody("B", Vector3f(2, 0, 0), true);
        // Turns the Box2D body directly, before the joint exists, so the joint has an angle other
        // than zero to measure: 30 degrees for B minus 0 for A.
        other.GetBody()->SetTransform(Position(other), 30.0f * kDegToRad);
        AnchoredJoint2D& joint = AddJoint(body, c.className);
        joint.SetConnectedRigidBody(&other);
        joint.SetConnectedAnchor(Vector2f(1, 0));
        joint.SetEnabled(true);
        ASSERT_NE(nullptr, joint.GetJoint()) << c.className;
        EXPECT_NEAR(30.0f * kDegToRad, c.reference(*joint.GetJoint()), 1e-5f) << c.className;

        // The connected body's transform turned further re-creates the joint
        // with the rest angle it had; an anchor change does too.
        // (The scale shows the re-creation: the connected anchor doubles.)
        Transform& otherTransform = TransformOf(*other.GetGameObject());
        otherTransform.SetRotation(EulerToQuaternion(Vector3f(0, 0, 80.0f * kDegToRad)));
        otherTransform.SetLocalScale(Vector3f(2, 2, 1));
        // The body takes the new angle at once, without a simulation step. Without this check, a
        // reference angle still at 30 could simply mean that the body had not turned.
        EXPECT_NEAR(80.0f * kDegToRad, other.GetBody()->GetAngle(), 1e-5f);
        ASSERT_NE(nullptr, joint.GetJoint());
        // GetAnchorB gives a world point, so it is taken back into the body's space. The connected
        // anchor (1, 0) times the new scale of 2 gives 2, which can only come from a joint made
        // after the scaling.
        const b2Vec2 anchorB = other.GetBody()->GetLocalPoint(joint.GetJoint()->GetAnchorB());
        EXPECT_NEAR(2.0f, anchorB.x, 1e-5f) << c.className;
        // Still 30 although the bodies are now 80 apart: measuring again here would move the rest
        // position each time a transform is edited.
        EXPECT_NEAR(30.0f * kDegToRad, c.reference(*joint.GetJoint()), 1e-5f) << c.className;
        joint.SetAnchor(Vector2f(0.5f, 0));
        EXPECT_NEAR(30.0f * kDegToRad, c.reference(*joint.GetJoint()), 1e-5f) << c.className;

        joint.SetEnabled(false);
        EXPECT_EQ(nullptr, joint.GetJoint());
        joint.SetEnabled(true);
        ASSERT_NE(nullptr, joint.GetJoint());
        // Enabling starts afresh, so the present difference of 80 - 0 degrees is measured in place
        // of the old 30.
        EXPECT_NEAR(80.0f * kDegToRad, c.reference(*joint.GetJoint()), 1e-5f) << c.className;
    }
}

// Compares the settings with what Box2D reports for the hinge, the slider and the wheel. No step
// is run, so the joints sharing one body do not disturb each other.
TEST_F(Joint2DTest, DefinitionsReachBox2DConvertedAndSorted)
{
    Rigidbody2D& body = MakeBody("A", Vector3f(0, 0, 0));
    Rigidbody2D& other = MakeBody("B", Vector3f(0, -2, 0));

    HingeJoint2D& hinge = static_cast<HingeJoint2D&>(AddJoint(body, "HingeJoint2D"));
    hinge.m_UseLimits = hinge.m_UseMotor = true;
    hinge.m_AngleLimits = {90.0f, -45.0f}; // upper below lower: swapped for the solver
    hinge.m_Motor = {180.0f, 7.0f};
    hinge.SetEnabled(true);
    b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(hinge.GetJoint());
    ASSERT_NE(nullptr, revolute);
    // The limits arrive as -45 and 90 degrees in radians. Box2D expects the lower limit not to be
    // above the upper one, and CheckConsistency leaves the order alone for a hinge, so the sorting
    // has to happen on the way to the definition.
    EXPECT_FLOAT_EQ(-45.0f * kDegToRad, revolute->GetLowerLimit());
    EXPECT_FLOAT_EQ(90.0f * kDegToRad, revolute->GetUpperLimit());
    EXPECT_TRUE(revolute->IsLimitEnabled());
    EXPECT_FLOAT_EQ(180.0f * kDegToRad, revolute->GetMotorSpeed());
    // The maximum motor force is handed over unconverted, as a torque in the case of a hinge.
    EXPECT_FLOAT_EQ(7.0f, revolute->GetMaxMotorTorque());

    SliderJoint2D& slider = static_cast<SliderJoint2D&>(AddJoint(body, "SliderJoint2D"));
    slider.SetConnectedRigidBody(&other);
    // The angle gives the direction of the sliding axis in the body's space: 90 degrees is (cos
    // 90, sin 90) = (0, 1).
    slider.m_Angle = 90.0f;
    slider.m_UseLimits = true;
    // Unlike the hinge's angles these are not swapped. The upper limit is raised to the lower one,
    // so Box2D gets 2 and 2.
    slider.m_TranslationLimits = {2.0f, -1.0f};
    slider.m_Motor = {90.0f, 3.0f};
    slider.SetEnabled(true);
    b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(slider.GetJoint());
    ASSERT_NE(nullptr, prismatic);
    // A tolerance is needed because the cosine of 90 degrees computed in floats is not exactly
    // zero.
    EXPECT_NEAR(0.0f, prismatic->GetLocalAxisA().x, 1e-6f);
    EXPECT_NEAR(1.0f, prismatic->GetLocalAxisA().y, 1e-6f);
    EXPECT_FLOAT_EQ(2.0f, prismatic->GetLowerLimit());
    EXPECT_FLOAT_EQ(2.0f, prismatic->GetUpperLimit());
    EXPECT_FLOAT_EQ(90.0f * kDegToRad, prismatic->GetMotorSpeed());
    EXPECT_FLOAT_EQ(3.0f, prismatic->GetMaxMotorForce());

    WheelJoint2D& wheel = static_cast<WheelJoint2D&>(AddJoint(body, "WheelJoint2D"));
    wheel.SetConnectedRigidBody(&other);
    // The wheel's axis is derived in the same way: 180 degrees gives (-1, 0).
    wheel.m_Suspension.m_Angle = 180.0f;
    wheel.SetEnabled(true);
    b2WheelJoint* wheelJoint = static_cast<b2WheelJoint*>(wheel.GetJoint());
    ASSERT_NE(nullptr, wheelJoint);
    EXPECT_NEAR(-1.0f, wheelJoint->GetLocalAxisA().x, 1e-6f);
    EXPECT_NEAR(0.0f, wheelJoint->GetLocalAxisA().y, 1e-6f);
}

// The same distance of 3 gives two kinds of Box2D joint. The rigid form has minimum, length and
// maximum all at 3. The max-distance-only form lowers the minimum to b2_linearSlop, so the bodies
// may come almost together.
TEST_F(Joint2DTest, DistanceJointForms)
{
    struct Case { bool maxDistanceOnly; float minLength; };
    for (Case c : {Case{false, 3.0f}, Case{true, b2_linearSlop}})
    {
        Rigidbody2D& body = MakeBody("A", Vector3f(0, 0, 0));
        DistanceJoint2D& joint = static_cast<DistanceJoint2D&>(AddJoint(body, "DistanceJoint2D"));
        joint.m_Distance = 3.0f;
        joint.m_MaxDistanceOnly = c.maxDistanceOnly;
        joint.SetEnabled(true);
        b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint.GetJoint());
        ASSERT_NE(nullptr, distance);
        EXPECT_FLOAT_EQ(3.0f, distance->GetLength());
        EXPECT_FLOAT_EQ(3.0f, distance->GetMaxLength());
        EXPECT_FLOAT_EQ(c.minLength, distance->GetMinLength());
        // Zero stiffness means that no spring acts in either form; the length limits alone do the
        // work.
        EXPECT_EQ(0.0f, distance->GetStiffness());
    }
}

TEST_F(Joint2DTest, MaxDistanceOnlyLetsTheBodyComeCloserButNotGoFarther)
{
    // Without gravity, a body 2 from the world anchor moves toward it and
    // then away from it. The max-distance-only joint lets it in and stops it
    // at 2 on the way out; the rigid joint keeps it at 2 throughout.
    GetPhysics2DWorld()->SetGravity(b2Vec2(0, 0));
    // The bounds apply to the smallest distance seen on the way in. The rope must come within 1 of
    // the anchor, while the rigid joint must stay between 1.99 and 2.01.
    struct Case { bool maxDistanceOnly; float closestAtMost; float closestAtLeast; };
    for (Case c : {Case{true, 1.0f, 0.0f}, Case{false, 2.01f, 1.99f}})
    {
        Rigidbody2D& body = MakeBody("Rope", Vector3f(2, 0, 0));
        DistanceJoint2D& joint = static_cast<DistanceJoint2D&>(AddJoint(body, "DistanceJoint2D"));
        joint.m_Distance = 2.0f;
        joint.m_MaxDistanceOnly = c.maxDistanceOnly;
        joint.SetEnabled(true);
        ASSERT_NE(nullptr, joint.GetJoint());
        // Straight toward the anchor at the origin. For the rigid joint this velocity lies along
        // the joint, so the solver takes it away and the body stays where it is.
        body.GetBody()->SetLinearVelocity(b2Vec2(-5, 0));
        float closest = 2.0f;
        for (int i = 0; i < 15; ++i)
        {
            // One step at a time, so that the smallest distance is found even if it is not the
            // last one.
            RunFixedSteps(1);
            closest = std::min(closest, Position(body).Length());
        }
        EXPECT_LE(closest, c.closestAtMost) << c.maxDistanceOnly;
        EXPECT_GE(closest, c.closestAtLeast) << c.maxDistanceOnly;
        // Now outward. The speed is set anew, so this half does not depend on what the first one
        // left.
        body.GetBody()->SetLinearVelocity(b2Vec2(8, 0));
        float farthest = 0.0f;
        for (int i = 0; i < 50; ++i)
        {
            RunFixedSteps(1);
            farthest = std::max(farthest, Position(body).Length());
        }
        // The two bounds belong together: below 2.02 the joint has stopped the body, and above
        // 1.98 the body really got as far as the limit and did not just stay inside it.
        EXPECT_LT(farthest, 2.02f) << c.maxDistanceOnly;
        EXPECT_GT(farthest, 1.98f) << c.maxDistanceOnly;
        // Removes the body and its joint before the next case places another body at the same
        // spot.
        DestroyObjectChecked(body.GetGameObject());
    }
}

TEST_F(Joint2DTest, AScaledTransformScalesTheAnchors)
{
    Rigidbody2D& body = MakeBody("Scaled", Vector3f(0, 0, 0));
    TransformOf(*body.GetGameObject()).SetLocalScale(Vector3f(2, 2, 1));
    Rigidbody2D& other = MakeBody("Other", Vector3f(5, 0, 0));
    // A different scale on each axis, so a joint that used one factor for both would be caught.
    TransformOf(*other.GetGameObject()).SetLocalScale(Vector3f(3, 0.5f, 1));
    for (const char* className : kJointClasses)
    {
        AnchoredJoint2D& joint = AddJoint(body, className);
        joint.SetConnectedRigidBody(&other);
        joint.SetAnchor(Vector2f(1, -0.5f));
        joint.SetConnectedAnchor(Vector2f(1, 2));
        joint.SetEnabled(true);
        b2Joint* created = joint.GetJoint();
        ASSERT_NE(nullptr, created) << className;
        // Both anchors come back as world points. The first body sits at the origin without
        // rotation, so its anchor is just the scaled one: (1 × 2, -0.5 × 2) = (2, -1). The second
        // is scaled to (1 × 3, 2 × 0.5) = (3, 1) and moved by the body's (5, 0) to (8, 1).
        const b2Vec2 a = created->GetAnchorA();
        const b2Vec2 b = created->GetAnchorB();
        EXPECT_NEAR(2.0f, a.x, 1e-5f) << className;
        EXPECT_NEAR(-1.0f, a.y, 1e-5f) << className;
        EXPECT_NEAR(8.0f, b.x, 1e-5f) << className;
        EXPECT_NEAR(1.0f, b.y, 1e-5f) << className;
    }
}

TEST_F(Joint2DTest, JointsThatWaitForTheirConnectedBody)
{
    // No connected body for a wheel, or an inactive connected body: no joint
    // and nothing logged; it comes once the body is there.
    Rigidbody2D& body = MakeBody("Car", Vector3f(0, 0, 0));
    AnchoredJoint2D& wheel = AddJoint(body, "WheelJoint2D");
    Rigidbody2D& other = MakeBody("Wheel", Vector3f(0, -1, 0));
    other.GetGameObject()->Deactivate(0);
    AnchoredJoint2D& hinge = AddJoint(body, "HingeJoint2D");
    hinge.SetConnectedRigidBody(&other);
    LogCapture log;
    wheel.SetEnabled(true);
    hinge.SetEnabled(true);
    // The two wait for different reasons. The wheel has no connected body and, unlike a hinge, is
    // not tied to the static body instead. The hinge has one, but it is inactive.
    EXPECT_EQ(nullptr, wheel.GetJoint());
    EXPECT_EQ(nullptr, hinge.GetJoint());
    EXPECT_EQ(0u, log.Count());
    other.GetGameObject()->Activate();
    // The wheel is already enabled, so setting its connected body is enough to create the joint.
    // The hinge's reference was set before, so its creation is asked for explicitly.
    wheel.SetConnectedRigidBody(&other);
    hinge.Recreate();
    EXPECT_NE(nullptr, wheel.GetJoint());
    EXPECT_NE(nullptr, hinge.GetJoint());

    // A connected body that is destroyed takes the joints with it; the
    // reference left behind makes none (not one to the world).
    DestroyObjectChecked(other.GetGameObject());
    EXPECT_EQ(nullptr, wheel.GetJoint());
    EXPECT_EQ(nullptr, hinge.GetJoint());
    hinge.Recreate();
    EXPECT_EQ(nullptr, hinge.GetJoint());
    // The log has been running since before the first attempt, so waiting and losing the body both
    // stay silent, in contrast to a joint connected to its own body.
    EXPECT_EQ(0u, log.Count());
}

TEST_F(Joint2DTest, StiffnessFollowsTheBodysMass)
{
    // Spring and wheel stiffness is mass × (2π f)²: the rigid body's new
    // mass data sets it again.
    struct Case { const char* className; float (*stiffness)(b2Joint&); };
    const Case cases[] = {
        {"SpringJoint2D", [](b2Joint& j) { return static_cast<b2DistanceJoint&>(j).GetStiffness(); }},
        {"WheelJoint2D", [](b2Joint& j) { return static_cast<b2WheelJoint&>(j).GetStiffness(); }},
    };
    for (const Case& c : cases)
    {
        Rigidbody2D& body = MakeBody("Sprung", Vector3f(0, 0, 0));
        // The kinematic body counts as having no mass in Box2D, so the mass in the formula is that
        // of the sprung body alone. With two dynamic bodies it would be their combined, smaller
        // effective mass.
        Rigidbody2D& ground = MakeBody("Ground", Vector3f(0, -1, 0), true);
        AnchoredJoint2D& joint = AddJoint(body, c.className);
        joint.SetConnectedRigidBody(&ground);
        // A wheel's suspension already has a frequency of 2 after Reset, while a spring has 1.
        // Raising the spring to 2 lets one omega serve both cases.
        if (c.className == std::string("SpringJoint2D"))
            static_cast<SpringJoint2D&>(joint).m_Frequency = 2.0f;
        joint.SetEnabled(true);
        ASSERT_NE(nullptr, joint.GetJoint()) << c.className;
        // About 12.566, or 157.9 when squared. With the mass of 4 set below, the expected
        // stiffness is about 631.7.
        const float omega = 2.0f * b2_pi * 2.0f;
        EXPECT_NEAR(body.GetBody()->GetMass() * omega * omega, c.stiffness(*joint.GetJoint()), 1e-2f) << c.className;

        body.SetMass(4.0f);
        ASSERT_EQ(4.0f, body.GetBody()->GetMass());
        // GetJoint is asked again after the mass change, so no pointer from before is used should
        // the joint have been made anew.
        EXPECT_NEAR(4.0f * omega * omega, c.stiffness(*joint.GetJoint()), 1e-2f) << c.className;
    }
}

TEST_F(Joint2DTest, ASpringOfFrequencyZeroIsRigid)
{
    // A frequency of zero would give zero stiffness, which is no spring at all, so the joint must
    // hold the distance by its length limits instead.
    for (float frequency : {0.0f, 3.0f})
    {
        Rigidbody2D& body = MakeBody("Spring", Vector3f(0, 0, 0));
        SpringJoint2D& spring = static_cast<SpringJoint2D&>(AddJoint(body, "SpringJoint2D"));
        spring.m_Distance = 1.5f;
        spring.m_Frequency = frequency;
        spring.SetEnabled(true);
        b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(spring.GetJoint());
        ASSERT_NE(nullptr, joint);
        EXPECT_FLOAT_EQ(1.5f, joint->GetLength());
        if (frequency == 0.0f)
        {
            // Minimum and maximum both equal the length, which makes Box2D keep the distance
            // rigidly.
            EXPECT_FLOAT_EQ(1.5f, joint->GetMinLength());
            EXPECT_FLOAT_EQ(1.5f, joint->GetMaxLength());
            EXPECT_EQ(0.0f, joint->GetStiffness());
        }
        else
        {
            // With a real frequency the limits are opened wide, from the slop to more than 10000,
            // so the spring alone decides the distance.
            EXPECT_LE(joint->GetMinLength(), b2_linearSlop);
            EXPECT_GT(joint->GetMaxLength(), 1e4f);
            EXPECT_GT(joint->GetStiffness(), 0.0f);
        }
    }
}

TEST_F(Joint2DTest, NonFiniteSettingsNeverReachBox2D)
{
    Rigidbody2D& body = MakeBody("A", Vector3f(0, 0, 0));
    DistanceJoint2D& joint = static_cast<DistanceJoint2D&>(AddJoint(body, "DistanceJoint2D"));
    // Written straight into the field, and the test does not call CheckConsistency, so the value
    // has to be replaced on the way to the Box2D definition.
    joint.m_Distance = kNaN;
    joint.SetAnchor(Vector2f(kInf, 1));
    joint.SetConnectedAnchor(Vector2f(kNaN, kNaN));
    joint.SetEnabled(true);
    b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint.GetJoint());
    ASSERT_NE(nullptr, distance);
    // A NaN distance becomes 1, as in the clamp table. The anchors become (0, 0) as whole vectors,
    // so the good y of 1 is lost as well.
    EXPECT_EQ(1.0f, distance->GetLength());
    EXPECT_TRUE(distance->GetLocalAnchorA().IsValid());
    EXPECT_EQ(0.0f, distance->GetLocalAnchorA().x);
    EXPECT_EQ(0.0f, distance->GetLocalAnchorB().x);
}

TEST_F(Joint2DTest, LifeCycleCreatesAndReleases)
{
    Rigidbody2D& body = MakeBody("A", Vector3f(0, 0, 0));
    AnchoredJoint2D& joint = AddJoint(body, "HingeJoint2D");
    // The checks are made relative to this count, so joints already in the world do not matter.
    const int before = GetPhysics2DWorld()->GetJointCount();
    joint.SetEnabled(true);
    ASSERT_NE(nullptr, joint.GetJoint());
    // Box2D's user data leads back to the component. The pointer is stored as an integer, so it
    // must be read as the same type it was stored from, Joint2D.
    EXPECT_EQ(&joint, reinterpret_cast<Joint2D*>(joint.GetJoint()->GetUserData().pointer));
    EXPECT_EQ(before + 1, GetPhysics2DWorld()->GetJointCount());

    // The component itself stays enabled, so activating the object again is enough to bring back a
    // joint.
    body.GetGameObject()->Deactivate(0);
    EXPECT_EQ(nullptr, joint.GetJoint());
    EXPECT_EQ(before, GetPhysics2DWorld()->GetJointCount());
    body.GetGameObject()->Activate();
    ASSERT_NE(nullptr, joint.GetJoint());

    // Releases the joints from the body's side. The component's pointer must be cleared too, or
    // GetJoint would return a joint that no longer exists. The component can still make a new one,
    // as Recreate shows.
    Joint2D::DestroyJoints(*body.GetBody());
    EXPECT_EQ(nullptr, joint.GetJoint());
    joint.Recreate();
    ASSERT_NE(nullptr, joint.GetJoint());
    // Reset gives up the Box2D joint as well as the settings, and the count returns to where it
    // started.
    joint.Reset();
    EXPECT_EQ(nullptr, joint.GetJoint());
    EXPECT_EQ(before, GetPhysics2DWorld()->GetJointCount());
}
