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
constexpr float kDegToRad = 0.017453292f;

const char* const kJointClasses[] = {"SpringJoint2D", "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D",
                                     "WheelJoint2D"};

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
        AnchoredJoint2D* joint = static_cast<AnchoredJoint2D*>(ProduceObject(StringToClassID(className), 0, kMemBaseObject, 0));
        joint->Reset();
        joint->SetEnabled(false);
        body.GetGameObject()->AttachComponent(*joint);
        return *joint;
    }

    static b2Vec2 Position(Rigidbody2D& body) { return body.GetBody()->GetPosition(); }
};

// A value a joint's settings hold, and what CheckConsistency makes of it.
struct ClampCase
{
    const char* className;
    const char* field;
    float (*get)(Joint2D&);
    void (*set)(Joint2D&, float);
    float input;
    float expected;
};

#define JOINT_FIELD(Class, member)                                                    \
    #Class, #member, [](Joint2D& j) { return static_cast<Class&>(j).member; },         \
        [](Joint2D& j, float v) { static_cast<Class&>(j).member = v; }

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

TEST_F(Joint2DTest, ClassesIDsAndBases)
{
    struct Expect { const char* name; int classID; int base; bool isAbstract; };
    for (Expect e : {Expect{"Joint2D", 230, 8, true}, Expect{"AnchoredJoint2D", 229, 230, true},
                     Expect{"SpringJoint2D", 231, 229, false}, Expect{"DistanceJoint2D", 232, 229, false},
                     Expect{"HingeJoint2D", 233, 229, false}, Expect{"SliderJoint2D", 234, 229, false},
                     Expect{"WheelJoint2D", 235, 229, false}})
    {
        EXPECT_EQ(e.classID, StringToClassID(e.name)) << e.name;
        EXPECT_EQ(e.base, GetSuperClassID(e.classID)) << e.name;
        const ClassInfo* info = FindClassInfo(e.classID);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(e.isAbstract, info->isAbstract) << e.name;
    }
}

TEST_F(Joint2DTest, CheckConsistencyClamps)
{
    for (const ClampCase& c : kClampCases)
    {
        Joint2D* joint = static_cast<Joint2D*>(ProduceObject(StringToClassID(c.className), 0, kMemBaseObject, 0));
        ASSERT_NE(nullptr, joint) << c.className;
        c.set(*joint, c.input);
        joint->CheckConsistency();
        EXPECT_EQ(c.expected, c.get(*joint)) << c.className << "." << c.field << " from " << c.input;
        DeleteObject(joint);
    }
}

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
    EXPECT_EQ(359.0f, hinge->m_AngleLimits.m_UpperAngle);
    DeleteObject(hinge);

    WheelJoint2D* wheel = CreateObjectFromCode<WheelJoint2D>();
    wheel->m_Suspension.m_Angle = 3;
    wheel->Reset();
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

TEST_F(Joint2DTest, TypeTreesNameEveryFieldInOrder)
{
    struct Expect { const char* className; int version; std::vector<std::string> fields; };
    const std::vector<std::string> base = {"m_GameObject", "m_Enabled", "m_CollideConnected", "m_ConnectedRigidBody",
                                           "m_Anchor", "m_ConnectedAnchor"};
    auto with = [&](std::vector<std::string> own) {
        std::vector<std::string> all = base;
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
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
        joint->TransferTypeTree(builder);
        EXPECT_EQ(e.className, tree.m_Type);
        EXPECT_EQ(e.version, tree.m_Version) << e.className;
        std::vector<std::string> names;
        for (const TypeTree& child : tree.m_Children)
            names.push_back(child.m_Name.c_str());
        EXPECT_EQ(e.fields, names) << e.className;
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

TEST_F(Joint2DTest, TransferRoundTrips)
{
    Rigidbody2D& connected = MakeBody("Connected", Vector3f(0, 0, 0));
    struct Case { const char* className; void (*change)(Joint2D&); };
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
        const dynamic_array<UInt8> defaults = WriteObjectToBytes(*source);
        source->SetConnectedRigidBody(&connected);
        source->SetCollideConnected(true);
        source->SetAnchor(Vector2f(1.5f, -2.0f));
        source->SetConnectedAnchor(Vector2f(-0.5f, 3.0f));
        c.change(*source);
        const dynamic_array<UInt8> bytes = WriteObjectToBytes(*source);
        EXPECT_NE(std::vector<UInt8>(defaults.begin(), defaults.end()), std::vector<UInt8>(bytes.begin(), bytes.end()))
            << c.className;
        EXPECT_EQ(0u, bytes.size() % 4) << c.className;
        ReadObjectFromBytes(*target, bytes);
        const dynamic_array<UInt8> again = WriteObjectToBytes(*target);
        EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.end()), std::vector<UInt8>(again.begin(), again.end()))
            << c.className;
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
    JointSuspension2D source{0.125f, 3.5f, -60.0f};
    JointSuspension2D target;
    dynamic_array<UInt8> bytes = WriteToBytes(source);
    EXPECT_EQ(12u, bytes.size());
    EXPECT_EQ(12u, ReadFromBytes(bytes, target, 4));
    EXPECT_EQ(0.125f, target.m_DampingRatio);
    EXPECT_EQ(3.5f, target.m_Frequency);
    EXPECT_EQ(-60.0f, target.m_Angle);
}
