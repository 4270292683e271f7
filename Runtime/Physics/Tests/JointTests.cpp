// The joint components: what the kit layer receives from them (descriptors
// read back from the live kit joint, the recorded calls), their messages,
// serialized layouts, and a motor turning a hinge and a joint breaking with
// real dynamics.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Physics3D/Physics3DJoint.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SpringJoint.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace JointTests
{
using namespace Velmo;

// Records the "OnJointBreak" messages its game object receives.
class JointBreakProbe : public Component
{
    DECLARE_OBJECT_CLASS(JointBreakProbe, Component, 203)
public:
    JointBreakProbe(MemLabelId label, int mode) : Component(label, mode) {}
    // Ties the static handler to this class ID, so the joint break message reaches OnJointBreak on
    // a game object that carries a probe. Without this the probe would compile and attach but
    // record nothing.
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnJointBreak, &OnJointBreak, 0); }
    // The receiver is ignored: breaks from different probes land in one list. The message is kept
    // by its registered name rather than its ID, so a test also sees that the ID is bound to the
    // right name. The payload is read as a float, the break force.
    static void OnJointBreak(Object& receiver, int messageID, MessageData& data)
    {
        Breaks().push_back({GetMessageHandlers().GetMessageName(messageID), data.GetFloat()});
    }
    struct Break
    {
        std::string message;
        float force;
    };
    // The list is a function-local static: it is built on first use and lives until the process
    // ends, across tests. A test that counts breaks therefore has to clear it first, and should
    // leave it empty for the next one.
    static std::vector<Break>& Breaks()
    {
        static std::vector<Break> breaks;
        return breaks;
    }
};
IMPLEMENT_OBJECT_CLASS_INLINE(JointBreakProbe)
scenetest::SceneTestClass<JointBreakProbe> s_JointBreakProbe;

// Objects at namespace scope in one source file are constructed in the order of their definitions,
// so the entry for Joint is made before the entries of the five types derived from it. Keep a base
// ahead of its derived types when adding one.
scenetest::SceneTestClass<Rigidbody> s_Rigidbody;
scenetest::SceneTestClass<BoxCollider> s_BoxCollider;
scenetest::SceneTestClass<Joint> s_Joint;
scenetest::SceneTestClass<FixedJoint> s_FixedJoint;
scenetest::SceneTestClass<HingeJoint> s_HingeJoint;
scenetest::SceneTestClass<CharacterJoint> s_CharacterJoint;
scenetest::SceneTestClass<ConfigurableJoint> s_ConfigurableJoint;
scenetest::SceneTestClass<SpringJoint> s_SpringJoint;

constexpr float kPi = 3.1415927f;
// Infinity is the component's way to say "cannot break"; the kit descriptor holds the largest
// finite float in its place, as BreakLimitsReachTheKit checks.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// For unit lengths, right angles and converted angles. Positions and directions go through
// ExpectVec, which allows ten times as much, 1e-4.
constexpr float kTol = 1e-5f;
// Searched for as a substring of the logged messages, so text added around it does no harm, but a
// change to the wording itself makes the hinge limit test count zero errors.
const char* const kHingeLimitError =
    "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.";

// Compares an engine vector with a kit vector, each component within an absolute 1e-4. The checks
// are non-fatal, so one call can report all three components. To compare two kit vectors, the
// expected one is first rebuilt as a Vector3f.
void ExpectVec(const Vector3f& expected, const physics3d::Vec3& actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}
// For kit vectors: a vector with itself gives the squared length, and a normal with its axis gives
// 0 when they are perpendicular.
float Dot(const physics3d::Vec3& a, const physics3d::Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Most tests follow one path: MakeBody or MakeBoxBody, then AddJoint with a lambda that sets the
// fields, then KitDesc to read back what the kit really holds. Comparing against the live kit
// joint rather than the component's fields catches conversions that were skipped or applied twice.
class JointTest : public physicstest::PhysicsTest
{
protected:
    // The body has no collider, which is enough for tests that just read descriptors. Tests that
    // look at rotation or load under simulation use MakeBoxBody.
    Rigidbody& MakeBody(const char* name, const Vector3f& position,
                        const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& go = MakeGameObject(name, position, rotation);
        return AddComponent<Rigidbody>(go);
    }
    // A body with a unit box, so it has a real inertia.
    Rigidbody& MakeBoxBody(const char* name, const Vector3f& position)
    {
        Rigidbody& body = MakeBody(name, position);
        AddComponent<BoxCollider>(*body.GetGameObject());
        return body;
    }

    // A joint of T after Reset and configure, then attached to the active
    // game object (which makes its kit joint as loading does).
    template<class T>
    T& AddJoint(Rigidbody& body, const std::function<void(T&)>& configure = {})
    {
        // The order matters: Reset would overwrite values set by configure, and attaching makes
        // the kit joint from whatever the fields hold then. Setters called inside configure thus
        // run on a joint without a kit joint and just store their values. A wrong value here shows
        // up as a missing kit joint, not as an error from this helper.
        T* joint = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, 0));
        joint->Reset();
        // The default argument is an empty std::function, which tests false here; calling it would
        // throw std::bad_function_call.
        if (configure)
            configure(*joint);
        body.GetGameObject()->AttachComponent(*joint);
        return *joint;
    }

    // What the live kit joint holds.
    template<class D>
    static D KitDesc(const Joint& joint)
    {
        // D has to match the kind of kit joint: RevoluteJointDesc for the hinge, DistanceJointDesc
        // for the spring, D6JointDesc for the fixed, character and configurable joints. The checks
        // are EXPECT because ASSERT needs a function returning void. After a failure the caller
        // gets a descriptor with its default values and carries on, so further mismatches may
        // follow from the first one.
        D desc;
        EXPECT_NE(joint.GetKitJoint(), nullptr);
        if (joint.GetKitJoint() != nullptr)
        {
            EXPECT_TRUE(joint.GetKitJoint()->saveToDesc(desc));
        }
        return desc;
    }
    // Counts what was logged since recording was started, so call StartRecording first; the moment
    // it is called decides whether the making of a joint is included.
    static size_t CountCalls(const char* op) { return KitCalls(op).size(); }

    // Toggling collision on a live joint reloads it with joint flag 1
    // changed and nothing else.
    template<class T, class D>
    void ExpectCollisionToggle(Rigidbody& body, Rigidbody& connected)
    {
        // The connected body is set so that the joint has two actors and the check on actor[1]
        // below compares a real actor instead of null.
        T& joint = AddJoint<T>(body, [&](T& j) { j.SetConnectedBody(&connected); });
        const char* name = joint.GetClassName();
        // ASSERT leaves just this helper, not the test that called it, so the remaining joint
        // types are still tried.
        ASSERT_NE(nullptr, joint.GetKitJoint()) << name;
        const physics3d::Joint* kit = joint.GetKitJoint();
        const D before = KitDesc<D>(joint);
        EXPECT_EQ(0u, before.jointFlags & physics3d::kJointCollisionEnabled) << name;
        // Started after the joint exists, so its own creation is not logged and the counts below
        // can be expected to be exactly zero.
        StartRecording();
        for (bool on : {true, false})
        {
            joint.SetEnableCollision(on);
            EXPECT_EQ(on, joint.GetEnableCollision()) << name;
            const D after = KitDesc<D>(joint);
            // The bit was checked to be clear in the first descriptor. OR with the flag therefore
            // gives the value for "on", and OR with 0 gives the untouched flags for "off", so the
            // second pass also proves that switching off restores the first state.
            EXPECT_EQ(before.jointFlags | (on ? physics3d::kJointCollisionEnabled : 0u), after.jointFlags) << name;
            EXPECT_EQ(before.actor[1], after.actor[1]) << name;
            EXPECT_EQ(before.localAnchor[0].y, after.localAnchor[0].y) << name;
        }
        // The same pointer alone would not prove that the joint survived, since a new joint can be
        // given the address of a released one. The two call counts close that gap.
        EXPECT_EQ(kit, joint.GetKitJoint()) << name;
        EXPECT_EQ(0u, CountCalls("Scene.createJoint")) << name;
        EXPECT_EQ(0u, CountCalls("Scene.releaseJoint")) << name;
        // The joint is destroyed at the end so that the caller can use the same two bodies for the
        // next joint type without a second joint between them.
        GetPhysicsSDK()->setRecording(false);
        DestroyObjectChecked(&joint);
    }
};

// ---- the base: frames, connection, break limits, lifecycle ----

TEST_F(JointTest, FramesComeFromAxisAndAnchor)
{
    // The body turned 90 degrees about y: world = (z, y, -x) of local.
    const Quaternionf turn = EulerToQuaternion(Vector3f(0.0f, kPi / 2.0f, 0.0f));
    struct Case
    {
        Vector3f axis, anchor, localAxis;
    };
    // Each axis is expected at unit length: (0, 0, 2) becomes (0, 0, 1) and (0, 3, 0) becomes (0,
    // 1, 0). In the second case axis x anchor is the zero vector and gives no direction, so the
    // normal has to come from elsewhere; the loop demands just a unit normal at right angles to
    // the axis.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0)},  // a zero axis is (1, 0, 0)
        {Vector3f(0, 0, 2), Vector3f(0, 0, 1), Vector3f(0, 0, 1)},  // an anchor on the axis
        {Vector3f(0, 3, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        // The body is both moved and turned, so an error in either part shows. For the second case
        // the local anchor (0, 0, 1) turns to (1, 0, 0) and lands at (2, 2, 3) in the world; for
        // the third, (1, 0, 0) turns to (0, 0, -1) and lands at (1, 2, 2).
        Rigidbody& body = MakeBody("Body", Vector3f(1, 2, 3), turn);
        HingeJoint& joint = AddJoint<HingeJoint>(body, [&](HingeJoint& j) {
            j.m_Axis = c.axis;
            j.m_Anchor = c.anchor;
        });
        const auto desc = KitDesc<physics3d::RevoluteJointDesc>(joint);
        const std::string what = "axis " + std::to_string(c.axis.x) + " " + std::to_string(c.axis.y);
        ExpectVec(c.localAxis, desc.localAxis[0], what);
        EXPECT_NEAR(1.0f, Dot(desc.localNormal[0], desc.localNormal[0]), kTol) << what;
        EXPECT_NEAR(0.0f, Dot(desc.localNormal[0], desc.localAxis[0]), kTol) << what;
        ExpectVec(c.anchor, desc.localAnchor[0], what);
        // The world side: the world anchor and the turned axis.
        ExpectVec(Vector3f(1, 2, 3) + RotateVectorByQuat(turn, c.anchor), desc.localAnchor[1], what);
        // The turn alone applies to a direction; the body's position must not be added. The axis
        // (0, 0, 1) becomes (1, 0, 0), while (0, 1, 0) lies along the turning axis and stays as it
        // is.
        ExpectVec(RotateVectorByQuat(turn, c.localAxis), desc.localAxis[1], what);
        EXPECT_EQ(body.GetActor(), desc.actor[0]);
        // No connected body means that slot 1 is the world, a null actor, and the frame in that
        // slot is in world coordinates. The user data leads from the kit joint back to its
        // component.
        EXPECT_EQ(nullptr, desc.actor[1]);
        EXPECT_EQ(&joint, desc.userData);
    }
    // The normal of an axis with an anchor off it is axis x anchor.
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    HingeJoint& joint = AddJoint<HingeJoint>(body, [](HingeJoint& j) {
        j.m_Axis = Vector3f(0, 1, 0);
        j.m_Anchor = Vector3f(1, 0, 0);
    });
    // (0, 1, 0) x (1, 0, 0) = (0, 0, -1). The sign fixes the order of the product: anchor x axis
    // would give (0, 0, 1).
    ExpectVec(Vector3f(0, 0, -1), KitDesc<physics3d::RevoluteJointDesc>(joint).localNormal[0], "normal");
}

// With automatic configuration the stored connected anchor is overwritten by the joint's own
// anchor as seen from the connected body. Without it the stored value passes to the kit unchanged.
TEST_F(JointTest, AutoConfigurationFollowsTheWorldAnchor)
{
    struct Case
    {
        bool autoConfigure;
        Vector3f storedAfter, localConnected;
    };
    const Case cases[] = {
        // The world anchor (0, 1, 0) seen from the connected body at (2, 5, 0).
        {true, Vector3f(-2, -4, 0), Vector3f(-2, -4, 0)},
        {false, Vector3f(0, 0, 7), Vector3f(0, 0, 7)},
    };
    for (const Case& c : cases)
    {
        Rigidbody& connected = MakeBody("Connected", Vector3f(0, 5, 0));
        // The anchor has to come from where the connected object is when the joint is made. Worked
        // out from its first position (0, 5, 0) it would be (0, -4, 0) instead of (-2, -4, 0).
        TransformOf(*connected.GetGameObject()).SetPosition(Vector3f(2, 5, 0)); // moved before Create
        Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
        HingeJoint& joint = AddJoint<HingeJoint>(body, [&](HingeJoint& j) {
            j.m_Anchor = Vector3f(0, 1, 0);
            // A value that no calculation in this test can produce, so it shows clearly whether
            // the stored anchor was kept or replaced.
            j.m_ConnectedAnchor = Vector3f(0, 0, 7);
            j.m_AutoConfigureConnectedAnchor = c.autoConfigure;
            j.SetConnectedBody(&connected);
        });
        const auto desc = KitDesc<physics3d::RevoluteJointDesc>(joint);
        // Both the component's field and the kit descriptor are checked: the computed anchor is
        // written back to the component, not just handed to the kit.
        ExpectVec(c.storedAfter, physics3d::Vec3{joint.GetConnectedAnchor().x, joint.GetConnectedAnchor().y,
                                                 joint.GetConnectedAnchor().z}, "stored");
        ExpectVec(c.localConnected, desc.localAnchor[1], "kit");
        EXPECT_EQ(connected.GetActor(), desc.actor[1]);
    }
}

// The actors of a kit joint are replaced by making a new joint, unlike limits, motors or the
// collision flag, which are changed on the live one.
TEST_F(JointTest, AnotherConnectedBodyMakesANewKitJointWithFreshFrames)
{
    Rigidbody& first = MakeBody("First", Vector3f(0, 3, 0));
    Rigidbody& second = MakeBody("Second", Vector3f(4, 0, 0));
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    HingeJoint& joint = AddJoint<HingeJoint>(body, [&](HingeJoint& j) { j.SetConnectedBody(&first); });
    const physics3d::Joint* old = joint.GetKitJoint();
    ASSERT_NE(nullptr, old);
    StartRecording();
    joint.SetConnectedBody(&second);
    // All logged calls are filtered down to releases and creations, and their order is compared as
    // well. The old joint must go before the new one comes, and each happens once. The log is the
    // evidence because the new joint might reuse the old address.
    EXPECT_EQ((std::vector<std::string>{"Scene.releaseJoint", "Scene.createJoint"}),
              [] {
                  std::vector<std::string> ops;
                  for (const physics3d::LogEntry& e : KitCalls())
                      if (e.op == "Scene.releaseJoint" || e.op == "Scene.createJoint")
                          ops.push_back(e.op);
                  return ops;
              }());
    const auto desc = KitDesc<physics3d::RevoluteJointDesc>(joint);
    EXPECT_EQ(second.GetActor(), desc.actor[1]);
    // The joint's anchor is at the origin, so seen from (4, 0, 0) it is (-4, 0, 0). A frame left
    // over from the first body would read (0, -3, 0).
    ExpectVec(Vector3f(-4, 0, 0), desc.localAnchor[1], "anchor seen from the second body");
}

TEST_F(JointTest, BreakLimitsReachTheKit)
{
    struct Case
    {
        float force, torque, kitForce, kitTorque;
    };
    // Force and torque are converted independently: an infinite one becomes 3.4028235e38, the
    // largest finite float, while a finite one passes through exactly, which is why the checks use
    // EXPECT_EQ.
    const Case cases[] = {
        {kInf, kInf, 3.4028235e38f, 3.4028235e38f},
        {50.0f, kInf, 50.0f, 3.4028235e38f},
        {kInf, 2.5f, 3.4028235e38f, 2.5f},
    };
    for (const Case& c : cases)
    {
        Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
        FixedJoint& joint = AddJoint<FixedJoint>(body, [&](FixedJoint& j) {
            j.m_BreakForce = c.force;
            j.m_BreakTorque = c.torque;
        });
        const auto desc = KitDesc<physics3d::D6JointDesc>(joint);
        EXPECT_EQ(c.kitForce, desc.maxForce);
        EXPECT_EQ(c.kitTorque, desc.maxTorque);
    }
    // A live joint takes a new limit without being made again.
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    FixedJoint& joint = AddJoint<FixedJoint>(body);
    const physics3d::Joint* kit = joint.GetKitJoint();
    // The new limit has to be visible in the descriptor of the same kit joint; the pointer check
    // rules out a rebuild at another address.
    joint.SetBreakForce(7.0f);
    EXPECT_EQ(kit, joint.GetKitJoint());
    EXPECT_EQ(7.0f, KitDesc<physics3d::D6JointDesc>(joint).maxForce);
}

TEST_F(JointTest, KitJointLivesWhileTheObjectIsActive)
{
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    FixedJoint& joint = AddJoint<FixedJoint>(body);
    ASSERT_NE(nullptr, joint.GetKitJoint());
    // The scene's count is checked next to the component's pointer: a pointer set to null without
    // a release would leave the count at 1 after deactivation.
    EXPECT_EQ(1u, GetPhysicsScene()->getNbJoints());
    GameObject& go = *body.GetGameObject();
    go.Deactivate(0);
    EXPECT_EQ(nullptr, joint.GetKitJoint());
    EXPECT_EQ(0u, GetPhysicsScene()->getNbJoints());
    // Setters on an inactive object only store.
    joint.SetAnchor(Vector3f(0, 2, 0));
    joint.SetEnableCollision(true);
    EXPECT_EQ(nullptr, joint.GetKitJoint());
    // Activation makes a fresh kit joint from the stored fields, so the collision switch set while
    // the object was inactive has to appear in the new descriptor.
    go.Activate();
    ASSERT_NE(nullptr, joint.GetKitJoint());
    EXPECT_EQ(physics3d::kJointCollisionEnabled,
              KitDesc<physics3d::D6JointDesc>(joint).jointFlags & physics3d::kJointCollisionEnabled);
}

// Two views of one reference: the kit gets a null second actor because the connected object is
// inactive, yet the component still returns the body it was given. The fallback to the world must
// not erase the stored reference.
TEST_F(JointTest, ConnectedBodyOnAnInactiveObjectIsTheWorld)
{
    Rigidbody& connected = MakeBody("Connected", Vector3f(0, 3, 0));
    connected.GetGameObject()->Deactivate(0);
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    HingeJoint& joint = AddJoint<HingeJoint>(body, [&](HingeJoint& j) { j.SetConnectedBody(&connected); });
    EXPECT_EQ(nullptr, KitDesc<physics3d::RevoluteJointDesc>(joint).actor[1]);
    EXPECT_EQ(&connected, joint.GetConnectedBody());
}

TEST_F(JointTest, ConnectedBodyGoingAwayLeavesABrokenJointToTheComponent)
{
    Rigidbody& connected = MakeBody("Connected", Vector3f(0, 3, 0));
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    HingeJoint& joint = AddJoint<HingeJoint>(body, [&](HingeJoint& j) { j.SetConnectedBody(&connected); });
    ASSERT_NE(nullptr, joint.GetKitJoint());
    // The whole game object goes, and its body with it, while the joint's own object stays alive.
    DestroyObjectChecked(connected.GetGameObject());
    RunFixedSteps(2);
    // The component keeps a readable kit joint in the broken state, and is itself still alive
    // after the steps. This differs from JointBreaksUnderLoad, where the component is destroyed
    // once the break has been handled.
    ASSERT_NE(nullptr, joint.GetKitJoint());
    EXPECT_EQ(physics3d::kJointBroken, joint.GetKitJoint()->getState());
    // Made again, it holds the body to the world.
    joint.Create();
    ASSERT_NE(nullptr, joint.GetKitJoint());
    EXPECT_EQ(physics3d::kJointSimulating, joint.GetKitJoint()->getState());
    EXPECT_EQ(nullptr, KitDesc<physics3d::RevoluteJointDesc>(joint).actor[1]);
    // One joint, not two: making it again must also get rid of the broken one.
    EXPECT_EQ(1u, GetPhysicsScene()->getNbJoints());
}

TEST_F(JointTest, ResetAndConsistency)
{
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    HingeJoint& joint = AddJoint<HingeJoint>(body, [](HingeJoint& j) {
        j.m_BreakForce = 3.0f;
        j.m_EnableCollision = true;
    });
    // These fields are changed so that Reset has something to undo. The break force and the
    // collision switch were set above and are expected to survive.
    joint.m_Anchor = Vector3f(1, 2, 3);
    joint.m_Axis = Vector3f(0, 0, 1);
    joint.m_AutoConfigureConnectedAnchor = false;
    joint.Reset();
    // No renderer or mesh: the anchor is zero; break limits and collision stay.
    EXPECT_EQ(Vector3f(0, 0, 0), joint.GetAnchor());
    EXPECT_EQ(Vector3f(1, 0, 0), joint.GetAxis());
    EXPECT_TRUE(joint.GetAutoConfigureConnectedAnchor());
    EXPECT_EQ(3.0f, joint.GetBreakForce());
    EXPECT_TRUE(joint.GetEnableCollision());
    // The own body is no connected body.
    joint.SetConnectedBody(&body);
    // A joint from a body to itself makes no sense, so CheckConsistency drops the reference and
    // the body is then held to the world.
    joint.CheckConsistency();
    EXPECT_EQ(nullptr, joint.GetConnectedBody());
    // With a renderer's or mesh's bounds the anchor sits on their top.
    SetRendererOrMeshBoundsFunction([](GameObject&, AABB& bounds) {
        // The box is given by centre and extent: its top is at y = 1 + 2 = 3. The centre's x and z
        // of 5 are there to show that they are not used; the anchor is (0, 3, 0), not (5, 3, 5).
        bounds = AABB(Vector3f(5, 1, 5), Vector3f(1, 2, 1));
        return true;
    });
    joint.Reset();
    // The bounds function is shared by all joints, so it is taken out again straight after the
    // Reset that needs it. Left in place it would move the default anchors in later tests.
    SetRendererOrMeshBoundsFunction(nullptr);
    EXPECT_EQ(Vector3f(0, 3, 0), joint.GetAnchor());
}

// ---- hinge ----

TEST_F(JointTest, HingeSettingsReachTheKitInRadians)
{
    // The first two fields are degrees as stored, the next two the radians expected in the kit.
    // The flags are the sum of 1 for limits, 2 for the motor and 4 for the spring, so 7 means that
    // all three are on.
    struct Case
    {
        float min, max;
        bool useLimits, useMotor, useSpring;
        float lowKit, highKit;
        uint32_t flags;
        int errors;
    };
    // In the first case 90 > -90, so the low kit value is -90 degrees, or -kPi / 2. In the third
    // both ends are out of range, giving two errors and a range of -2 * kPi to 2 * kPi. The second
    // and third cases have limits switched off, yet the values are still checked, reported and
    // passed on.
    const Case cases[] = {
        {90, -90, true, false, false, -kPi / 2, kPi / 2, 1, 0},  // records exchanged
        {-30, 400, false, true, false, -kPi / 6, 2 * kPi, 2, 1}, // 400 reported, used as 360
        {-500, 500, false, false, true, -2 * kPi, 2 * kPi, 4, 2},
        {0, 45, true, true, true, 0, kPi / 4, 7, 0},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case and before the joint, so that it holds the messages of this one
        // joint.
        LogCapture log;
        Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
        HingeJoint& joint = AddJoint<HingeJoint>(body, [&](HingeJoint& j) {
            j.m_Limits.min = c.min;
            j.m_Limits.max = c.max;
            j.m_Limits.minBounce = 0.25f;
            j.m_Limits.maxBounce = 0.5f;
            j.m_UseLimits = c.useLimits;
            j.m_UseMotor = c.useMotor;
            j.m_UseSpring = c.useSpring;
        });
        const auto desc = KitDesc<physics3d::RevoluteJointDesc>(joint);
        const std::string what = std::to_string(c.min) + " " + std::to_string(c.max);
        EXPECT_NEAR(c.lowKit, desc.limit.low.value, kTol) << what;
        EXPECT_NEAR(c.highKit, desc.limit.high.value, kTol) << what;
        // The bounces travel with their records.
        EXPECT_EQ(c.min > c.max ? 0.5f : 0.25f, desc.limit.low.restitution) << what;
        EXPECT_EQ(c.flags, desc.flags) << what;
        // Exchange and clamping happen on the way to the kit. In the first case the stored minimum
        // is still 90, in the third still -500, so what the user entered is not changed behind
        // their back.
        EXPECT_EQ(c.min, joint.GetLimits().min) << what; // the stored limits keep their values
        int errors = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            errors += entry.message.find(kHingeLimitError) != std::string::npos;
        EXPECT_EQ(c.errors, errors) << what;
        // The loop counts the messages with the limit text; this compares the total. Together they
        // show that nothing else was logged, and that the first and last cases log nothing.
        EXPECT_EQ(size_t(c.errors), log.Count()) << what;
    }
}

TEST_F(JointTest, HingeMotorAndSpring)
{
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    HingeJoint& joint = AddJoint<HingeJoint>(body, [](HingeJoint& j) {
        // The motor record is target velocity in degrees per second, force and free spin: 180
        // becomes kPi. The spring record is spring, damper and target position in degrees: 90
        // becomes kPi / 2. Forces, spring and damper are not converted.
        j.m_Motor = {180.0f, 5.0f, 1};
        j.m_Spring = {3.0f, 0.5f, 90.0f};
    });
    auto desc = KitDesc<physics3d::RevoluteJointDesc>(joint);
    EXPECT_NEAR(kPi, desc.motor.velTarget, kTol);
    EXPECT_EQ(5.0f, desc.motor.maxForce);
    EXPECT_TRUE(desc.motor.freeSpin);
    EXPECT_EQ(3.0f, desc.spring.spring);
    EXPECT_EQ(0.5f, desc.spring.damper);
    EXPECT_NEAR(kPi / 2, desc.spring.targetValue, kTol);
    // Neither switch was set, so no flag is on, although the motor and spring values above did
    // reach the descriptor. The switches alone decide what acts.
    EXPECT_EQ(0u, desc.flags);
    // A live joint is reloaded, not made again.
    const physics3d::Joint* kit = joint.GetKitJoint();
    joint.SetUseMotor(true);
    EXPECT_EQ(kit, joint.GetKitJoint());
    EXPECT_EQ(physics3d::kRevoluteMotorEnabled, KitDesc<physics3d::RevoluteJointDesc>(joint).flags);
}

TEST_F(JointTest, RefusedDescriptorsLeaveNoKitJointAndNoMessage)
{
    // Each case spoils one value and leaves the rest as Reset made them. The motor, spring and
    // limits are all switched off here, so a bad value leads to refusal even when the part it
    // belongs to is not in use.
    const std::function<void(HingeJoint&)> cases[] = {
        [](HingeJoint& j) { j.m_Spring.spring = -1; },
        [](HingeJoint& j) { j.m_Spring.damper = -1; },
        [](HingeJoint& j) { j.m_Motor.force = -1; },
        [](HingeJoint& j) { j.m_Limits.minBounce = 2; },
    };
    for (const auto& change : cases)
    {
        LogCapture log;
        Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
        HingeJoint& joint = AddJoint<HingeJoint>(body, change);
        // A refused descriptor is not an error for the component: it simply has no kit joint, and
        // the log stays empty. Code that uses GetKitJoint must therefore be ready for null on an
        // active object too.
        EXPECT_EQ(nullptr, joint.GetKitJoint());
        EXPECT_EQ(0u, log.Count()) << log.Console();
    }
    // Checked once after all cases, so a joint left in the scene by any of them is found.
    EXPECT_EQ(0u, GetPhysicsScene()->getNbJoints());
}

TEST_F(JointTest, CollisionSwitchChangesOnlyJointFlagOne)
{
    // One pair of bodies serves all five joint types, because the helper destroys each joint
    // before it returns.
    Rigidbody& connected = MakeBody("Connected", Vector3f(0, 2, 0));
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    ExpectCollisionToggle<HingeJoint, physics3d::RevoluteJointDesc>(body, connected);
    ExpectCollisionToggle<FixedJoint, physics3d::D6JointDesc>(body, connected);
    ExpectCollisionToggle<SpringJoint, physics3d::DistanceJointDesc>(body, connected);
    ExpectCollisionToggle<CharacterJoint, physics3d::D6JointDesc>(body, connected);
    ExpectCollisionToggle<ConfigurableJoint, physics3d::D6JointDesc>(body, connected);
}

// ---- character and configurable ----

TEST_F(JointTest, CharacterJointLimitsAndMotions)
{
    struct Case
    {
        float low, high, swing1;
        float lowKit, highKit, swing1Kit;
    };
    // In the second case the low twist 30 is above the high twist -30, so the kit gets -30 as low
    // and 30 as high. The expected values are written in degrees and turned into radians in the
    // checks.
    const Case cases[] = {
        {-20, 70, 40, -20, 70, 40}, // the Reset values
        {30, -30, 10, -30, 30, 10}, // twist records exchanged
    };
    for (const Case& c : cases)
    {
        Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
        CharacterJoint& joint = AddJoint<CharacterJoint>(body, [&](CharacterJoint& j) {
            j.m_LowTwistLimit.limit = c.low;
            j.m_LowTwistLimit.bounciness = 0.1f;
            j.m_HighTwistLimit.limit = c.high;
            j.m_Swing1Limit.limit = c.swing1;
        });
        const auto desc = KitDesc<physics3d::D6JointDesc>(joint);
        EXPECT_EQ(physics3d::kMotionLocked, desc.xMotion);
        EXPECT_EQ(physics3d::kMotionLocked, desc.yMotion);
        EXPECT_EQ(physics3d::kMotionLocked, desc.zMotion);
        EXPECT_EQ(physics3d::kMotionLimited, desc.twistMotion);
        EXPECT_EQ(physics3d::kMotionLimited, desc.swing1Motion);
        EXPECT_EQ(physics3d::kMotionLimited, desc.swing2Motion);
        EXPECT_NEAR(c.lowKit * kPi / 180, desc.twistLimit.low.value, kTol);
        EXPECT_NEAR(c.highKit * kPi / 180, desc.twistLimit.high.value, kTol);
        // Bounciness was set on the component's low record. When the records change places it must
        // move along, so in the second case it is found on the kit's high limit. Exchanging just
        // the angles would leave it on the wrong side.
        EXPECT_EQ(0.1f, (c.low > c.high ? desc.twistLimit.high : desc.twistLimit.low).restitution);
        EXPECT_NEAR(c.swing1Kit * kPi / 180, desc.swing1Limit.value, kTol);
        // The second swing limit is not set by the test and is 0 after Reset. Its motion is still
        // limited, not locked.
        EXPECT_EQ(0.0f, desc.swing2Limit.value);
        // Masked, so this checks that the one flag is on and says nothing about the others.
        EXPECT_EQ(physics3d::kD6SlerpDrive, desc.flags & physics3d::kD6SlerpDrive);
        // The rotation drive is off (type 0).
        EXPECT_EQ(0u, desc.slerpDrive.driveType);
        // The spring value is filled in even though the drive type is 0: the type switches the
        // drive off, not the spring.
        EXPECT_EQ(50.0f, desc.slerpDrive.spring);
    }
}

TEST_F(JointTest, CharacterJointDriveFollowsTheReferenceRotation)
{
    // Axis and swing axis along the body's x and y: the configuration is the
    // inverse body rotation, and the drive orientation config (x) conj(ref)
    // (x) conj(config) comes to the inverse rotation about one axis.
    for (float angle : {0.0f, kPi / 2, -kPi / 3})
    {
        const Quaternionf turn = EulerToQuaternion(Vector3f(0.0f, angle, 0.0f));
        Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0), turn);
        // Started before the joint is made, because the call of interest happens during its
        // creation. Each pass expects exactly one call, so recording is stopped at the end and
        // begun again for the next angle.
        StartRecording();
        CharacterJoint& joint = AddJoint<CharacterJoint>(body);
        const auto calls = KitCalls("Joint.setDriveOrientation");
        ASSERT_EQ(1u, calls.size()) << angle;
        const Quaternionf expected = Conjugate(turn);
        const Quaternionf kit = physicsbody::FromKit(KitDesc<physics3d::D6JointDesc>(joint).driveOrientation);
        // A quaternion and its negative describe the same rotation. If the two point to opposite
        // sides, the kit's is negated before the comparison by components, which would otherwise
        // fail for an equal rotation.
        const float sign = Dot(kit, expected) < 0 ? -1.0f : 1.0f;
        EXPECT_TRUE(CompareApproximately(expected, kit * sign, 1e-4f)) << angle;
        // The reference is the body's rotation at the time the joint was made; for kPi / 2 about y
        // it is about (0, 0.707, 0, 0.707), and the expected drive orientation has y = -0.707.
        EXPECT_TRUE(CompareApproximately(turn, joint.m_ReferenceRotation, 1e-5f)) << angle;
        GetPhysicsSDK()->setRecording(false);
    }
}

TEST_F(JointTest, CharacterJointConsistencyClampsLimits)
{
    struct Case
    {
        float low, high, swing1, swing2;
        float lowAfter, highAfter, swing1After, swing2After;
    };
    // Twist limits are held to -180..180 and swing limits to 0..180: 200 becomes 180 and -5
    // becomes 0. NaN ends at the lower bound of its range. Comparisons with NaN are false, so a
    // clamp that just asks "below?" and then "above?" would let it through; keep this in mind when
    // changing the clamp.
    const Case cases[] = {
        {-20, 70, 200, 40, -20, 70, 180, 40},
        {-300, 300, -5, 90, -180, 180, 0, 90},
        {kNaN, kNaN, kNaN, kNaN, -180, -180, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Just the stored fields are of interest here, so the joint does not go through AddJoint
        // and no kit joint is read.
        CharacterJoint& joint = MakeObject<CharacterJoint>();
        joint.m_LowTwistLimit.limit = c.low;
        joint.m_HighTwistLimit.limit = c.high;
        joint.m_Swing1Limit.limit = c.swing1;
        joint.m_Swing2Limit.limit = c.swing2;
        joint.CheckConsistency();
        EXPECT_EQ(c.lowAfter, joint.m_LowTwistLimit.limit);
        EXPECT_EQ(c.highAfter, joint.m_HighTwistLimit.limit);
        EXPECT_EQ(c.swing1After, joint.m_Swing1Limit.limit);
        EXPECT_EQ(c.swing2After, joint.m_Swing2Limit.limit);
    }
}

TEST_F(JointTest, ConfigurableJointFillsEveryKitSetting)
{
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    ConfigurableJoint& joint = AddJoint<ConfigurableJoint>(body, [](ConfigurableJoint& j) {
        // Motions pass to the kit as the same numbers. Z and angular Z are left alone and are
        // expected as 2, their value after Reset.
        j.m_XMotion = 0;
        j.m_YMotion = 1;
        j.m_AngularXMotion = 1;
        j.m_AngularYMotion = 1;
        j.m_LinearLimit = {2.0f, 0.5f, 0, 0};
        // Low above high again: 45 and -45 are exchanged, giving -kPi / 4 and kPi / 4 in the kit.
        j.m_LowAngularXLimit.limit = 45;
        j.m_HighAngularXLimit.limit = -45;
        j.m_AngularYLimit.limit = 90;
        // The drive record is mode, spring, damper and maximum force. Four different numbers make
        // a mix-up of two fields visible.
        j.m_XDrive = {1, 10, 2, 100};
        j.m_SlerpDrive = {2, 3, 4, 5};
        j.m_ProjectionMode = 1;
        j.m_ProjectionAngle = 180;
        j.m_RotationDriveMode = 1;
        j.m_TargetPosition = Vector3f(1, 2, 3);
        j.m_TargetRotation = Quaternionf(0, 0, 1, 0);
        j.m_TargetVelocity = Vector3f(4, 5, 6);
        j.m_TargetAngularVelocity = Vector3f(7, 8, 9);
    });
    const auto desc = KitDesc<physics3d::D6JointDesc>(joint);
    EXPECT_EQ(0, desc.xMotion);
    EXPECT_EQ(1, desc.yMotion);
    EXPECT_EQ(2, desc.zMotion);
    EXPECT_EQ(1, desc.twistMotion);
    EXPECT_EQ(1, desc.swing1Motion);
    EXPECT_EQ(2, desc.swing2Motion);
    EXPECT_EQ(2.0f, desc.linearLimit.value); // linear: as it is
    EXPECT_EQ(0.5f, desc.linearLimit.restitution);
    EXPECT_NEAR(-kPi / 4, desc.twistLimit.low.value, kTol);
    EXPECT_NEAR(kPi / 4, desc.twistLimit.high.value, kTol);
    EXPECT_NEAR(kPi / 2, desc.swing1Limit.value, kTol);
    EXPECT_EQ(1u, desc.xDrive.driveType);
    EXPECT_EQ(10.0f, desc.xDrive.spring);
    EXPECT_EQ(2.0f, desc.xDrive.damping);
    EXPECT_EQ(100.0f, desc.xDrive.forceLimit);
    EXPECT_EQ(2u, desc.slerpDrive.driveType);
    // The Y drive was not touched: by default its force limit is the largest finite float, so the
    // drive is practically unlimited once it is switched on.
    EXPECT_EQ(3.4028235e38f, desc.yDrive.forceLimit);
    EXPECT_EQ(1, desc.projectionMode);
    EXPECT_EQ(0.1f, desc.projectionDistance);
    EXPECT_NEAR(kPi, desc.projectionAngle, kTol);
    // Compared without a mask: the rotation drive mode of 1 sets this flag, and none of the other
    // settings above may add another.
    EXPECT_EQ(physics3d::kD6SlerpDrive, desc.flags);
    ExpectVec(Vector3f(1, 2, 3), desc.drivePosition, "target position");
    // The target rotation is passed on with its components in place; the 1 was given as the third
    // component, which is z.
    EXPECT_EQ(1.0f, desc.driveOrientation.z);
    ExpectVec(Vector3f(4, 5, 6), desc.driveLinearVelocity, "target velocity");
    ExpectVec(Vector3f(7, 8, 9), desc.driveAngularVelocity, "target angular velocity");
}

TEST_F(JointTest, SwappedBodiesExchangeSlotsAndFrames)
{
    Rigidbody& connected = MakeBody("Connected", Vector3f(0, 4, 0));
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    // Plain copies of the kit's data, so they stay valid after the joints they were read from are
    // destroyed in the loop.
    physics3d::D6JointDesc plain, swapped;
    for (bool swap : {false, true})
    {
        ConfigurableJoint& joint = AddJoint<ConfigurableJoint>(body, [&](ConfigurableJoint& j) {
            j.m_Anchor = Vector3f(0, 1, 0);
            j.m_Axis = Vector3f(0, 0, 1);
            j.m_SwapBodies = swap;
            j.SetConnectedBody(&connected);
        });
        (swap ? swapped : plain) = KitDesc<physics3d::D6JointDesc>(joint);
        DestroyObjectChecked(&joint);
    }
    EXPECT_EQ(body.GetActor(), plain.actor[0]);
    EXPECT_EQ(connected.GetActor(), swapped.actor[0]);
    EXPECT_EQ(body.GetActor(), swapped.actor[1]);
    // Whatever plain has in slot i, swapped must have in slot 1 - i. Anchor, axis and normal have
    // to move together with the actors; exchanging the actors alone would apply each frame to the
    // wrong body.
    for (int i = 0; i < 2; ++i)
    {
        ExpectVec(Vector3f(plain.localAnchor[i].x, plain.localAnchor[i].y, plain.localAnchor[i].z),
                  swapped.localAnchor[1 - i], "anchor");
        ExpectVec(Vector3f(plain.localAxis[i].x, plain.localAxis[i].y, plain.localAxis[i].z), swapped.localAxis[1 - i],
                  "axis");
        ExpectVec(Vector3f(plain.localNormal[i].x, plain.localNormal[i].y, plain.localNormal[i].z),
                  swapped.localNormal[1 - i], "normal");
    }
    // The world anchor is (0, 1, 0) and the connected body is at (0, 4, 0), so the difference is
    // (0, -3, 0). After the swap it belongs to slot 0.
    ExpectVec(Vector3f(0, -3, 0), swapped.localAnchor[0], "anchor seen from the connected body");
}

TEST_F(JointTest, WorldSpaceConfigurationIgnoresTheRotation)
{
    const Quaternionf turn = EulerToQuaternion(Vector3f(0.0f, 0.0f, kPi / 2.0f)); // x -> y
    for (bool inWorld : {false, true})
    {
        // The body is turned in both passes, so the switch is the sole difference. Read in body
        // space, the default axis x becomes world y; read in world space it stays (1, 0, 0).
        Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0), turn);
        ConfigurableJoint& joint = AddJoint<ConfigurableJoint>(body, [&](ConfigurableJoint& j) {
            j.m_ConfiguredInWorldSpace = inWorld;
        });
        const auto desc = KitDesc<physics3d::D6JointDesc>(joint);
        // The world side holds the world axis.
        ExpectVec(inWorld ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0), desc.localAxis[1], "world axis");
        // The secondary axis follows the same rule: y turned by 90 degrees about z points to -x,
        // while in world space it stays y.
        ExpectVec(inWorld ? Vector3f(0, 1, 0) : Vector3f(-1, 0, 0), desc.localNormal[1], "world normal");
    }
}

// ---- spring ----

TEST_F(JointTest, SpringJointDistances)
{
    struct Case
    {
        float min, max, kitMin, kitMax;
    };
    const Case cases[] = {
        {0, 0.5f, 0, 0.5f}, // the Reset values
        {1, 0.5f, 1, 0.5f}, // 0.5 is above the new descriptor's 0
        {2, 0, 0, 2},       // exchanged
    };
    for (const Case& c : cases)
    {
        Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
        SpringJoint& joint = AddJoint<SpringJoint>(body, [&](SpringJoint& j) {
            j.m_MinDistance = c.min;
            j.m_MaxDistance = c.max;
        });
        const auto desc = KitDesc<physics3d::DistanceJointDesc>(joint);
        EXPECT_EQ(c.kitMin, desc.minDistance);
        EXPECT_EQ(c.kitMax, desc.maxDistance);
        // The lowest three flag bits are on in each case, whatever the distances are; the mask
        // leaves higher bits out of the check.
        EXPECT_EQ(7u, desc.flags & 7u);
        EXPECT_EQ(2.0f, desc.spring.spring);
        EXPECT_EQ(0.2f, desc.spring.damper);
    }
    // A rebuild tests the maximum against the live joint's minimum (kept so).
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    SpringJoint& joint = AddJoint<SpringJoint>(body, [](SpringJoint& j) {
        j.m_MinDistance = 1;
        j.m_MaxDistance = 0.5f;
    });
    joint.SetMaxDistance(0.8f); // 0.8 is not above the kit's minimum 1
    const auto desc = KitDesc<physics3d::DistanceJointDesc>(joint);
    EXPECT_EQ(0.8f, desc.minDistance);
    EXPECT_EQ(1.0f, desc.maxDistance);
}

TEST_F(JointTest, MovingTheAnchorUpdatesTheLiveKitJoint)
{
    Rigidbody& body = MakeBody("Body", Vector3f(0, 0, 0));
    SpringJoint& joint = AddJoint<SpringJoint>(body);
    const physics3d::Joint* kit = joint.GetKitJoint();
    const auto before = KitDesc<physics3d::DistanceJointDesc>(joint);
    // Recording starts after the joint was made, so a creation or release in the log can only come
    // from the two setters below.
    StartRecording();
    joint.SetEnableCollision(true);
    joint.SetAnchor(Vector3f(0, 2, 0));
    EXPECT_EQ(kit, joint.GetKitJoint());
    EXPECT_EQ(0u, CountCalls("Scene.createJoint"));
    EXPECT_EQ(0u, CountCalls("Scene.releaseJoint"));
    const auto after = KitDesc<physics3d::DistanceJointDesc>(joint);
    ExpectVec(Vector3f(0, 2, 0), after.localAnchor[0], "own anchor");
    ExpectVec(Vector3f(0, 2, 0), after.localAnchor[1], "world anchor (auto-configured)");
    EXPECT_EQ(before.jointFlags | physics3d::kJointCollisionEnabled, after.jointFlags);
    // Changing the anchor and the collision switch reloads the descriptor of the live joint. The
    // distances and the remaining flags have to come through that reload as they were.
    EXPECT_EQ(before.minDistance, after.minDistance);
    EXPECT_EQ(before.maxDistance, after.maxDistance);
    EXPECT_EQ(before.flags, after.flags);
}

// ---- serialized layouts ----

TEST_F(JointTest, TypeTreesNameEveryFieldInOrder)
{
    struct Expect
    {
        int classID;
        const char* className;
        std::vector<std::string> fields;
    };
    const std::vector<std::string> head = {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_Axis",
                                           "m_AutoConfigureConnectedAnchor", "m_ConnectedAnchor"};
    const std::vector<std::string> tail = {"m_BreakForce", "m_BreakTorque", "m_EnableCollision"};
    // Puts a type's own fields between the base's leading fields and the break limits. A field
    // added to a derived joint belongs in its own list; one added to the base goes in head or tail
    // and shifts the layouts built from it.
    auto with = [&](std::vector<std::string> own) {
        std::vector<std::string> all = head;
        all.insert(all.end(), own.begin(), own.end());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // The fixed joint and the spring joint are written out in full because they do not have all
    // the base's fields: the fixed joint leaves out anchors and axis, the spring joint leaves out
    // the axis.
    const Expect expects[] = {
        {FixedJoint::kClassID, "FixedJoint",
         {"m_GameObject", "m_ConnectedBody", "m_BreakForce", "m_BreakTorque", "m_EnableCollision"}},
        {HingeJoint::kClassID, "HingeJoint",
         with({"m_UseSpring", "m_Spring", "m_UseMotor", "m_Motor", "m_UseLimits", "m_Limits"})},
        {CharacterJoint::kClassID, "CharacterJoint",
         with({"m_SwingAxis", "m_LowTwistLimit", "m_HighTwistLimit", "m_Swing1Limit", "m_Swing2Limit"})},
        {ConfigurableJoint::kClassID, "ConfigurableJoint",
         with({"m_SecondaryAxis", "m_XMotion", "m_YMotion", "m_ZMotion", "m_AngularXMotion", "m_AngularYMotion",
               "m_AngularZMotion", "m_LinearLimit", "m_LowAngularXLimit", "m_HighAngularXLimit", "m_AngularYLimit",
               "m_AngularZLimit", "m_TargetPosition", "m_TargetVelocity", "m_XDrive", "m_YDrive", "m_ZDrive",
               "m_TargetRotation", "m_TargetAngularVelocity", "m_RotationDriveMode", "m_AngularXDrive",
               "m_AngularYZDrive", "m_SlerpDrive", "m_ProjectionMode", "m_ProjectionDistance",
               "m_ProjectionAngle", "m_ConfiguredInWorldSpace", "m_SwapBodies"})},
        {SpringJoint::kClassID, "SpringJoint",
         {"m_GameObject", "m_ConnectedBody", "m_Anchor", "m_AutoConfigureConnectedAnchor", "m_ConnectedAnchor",
          "m_Spring", "m_Damper", "m_MinDistance", "m_MaxDistance", "m_BreakForce", "m_BreakTorque",
          "m_EnableCollision"}},
    };
    for (const Expect& e : expects)
    {
        Object* joint = ProduceObject(e.classID, 0, kMemBaseObject, 0);
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        joint->TransferTypeTree(builder);
        EXPECT_EQ(e.className, tree.m_Type);
        std::vector<std::string> names;
        for (const TypeTree& child : tree.m_Children)
        {
            names.push_back(child.m_Name.c_str());
            // The checks on single children run when a child of that name turns up. A missing one
            // is not noticed here but by the comparison of the whole name list after the loop.
            if (child.m_Name == "m_ConnectedBody")
            {
                EXPECT_EQ("PPtr<Rigidbody>", child.m_Type);
                EXPECT_EQ(2048, child.m_MetaFlag & 2048) << e.className;
            }
            if (child.m_Name == "m_Limits")
            {
                std::vector<std::string> limits;
                for (const TypeTree& field : child.m_Children)
                    limits.push_back(field.m_Name.c_str());
                EXPECT_EQ((std::vector<std::string>{"min", "max", "minBounce", "maxBounce"}), limits);
            }
            if (child.m_Name == "m_Motor")
            {
                EXPECT_EQ("JointMotor", child.m_Type);
                // Fatal, because back() on an empty vector in the next lines would be undefined
                // behaviour.
                ASSERT_EQ(3u, child.m_Children.size());
                EXPECT_EQ("int", child.m_Children.back().m_Type);
                EXPECT_EQ(256, child.m_Children.back().m_MetaFlag & 256);
            }
            if (child.m_Name == "m_XDrive")
            {
                EXPECT_EQ("JointDrive", child.m_Type);
                EXPECT_EQ(2, child.m_Version);
            }
            if (child.m_Name == "m_LowTwistLimit")
            {
                EXPECT_EQ("SoftJointLimit", child.m_Type);
            }
        }
        // Compares names and order at once, so a renamed, moved, missing or extra field fails.
        // Such a change alters what is written to serialized data.
        EXPECT_EQ(e.fields, names) << e.className;
        DeleteObject(joint);
    }
}

TEST_F(JointTest, TransferRoundTrips)
{
    Rigidbody& connected = MakeBody("Connected", Vector3f(0, 3, 0));
    // The functions take the base type and cast down inside, so classID must name the very type
    // that a row's functions cast to.
    struct Case
    {
        int classID;
        std::function<void(Joint&)> change;
        std::function<void(const Joint&)> check;
    };
    const Case cases[] = {
        {FixedJoint::kClassID, [](Joint&) {}, [](const Joint&) {}},
        {HingeJoint::kClassID,
         [](Joint& j) {
             auto& h = static_cast<HingeJoint&>(j);
             h.m_UseMotor = true;
             h.m_Motor = {30, 5, 1};
             h.m_Limits.min = -10;
             h.m_Limits.maxBounce = 0.5f;
             h.m_Spring.targetPosition = 12;
         },
         [](const Joint& j) {
             auto& h = static_cast<const HingeJoint&>(j);
             EXPECT_TRUE(h.m_UseMotor);
             EXPECT_EQ(1, h.m_Motor.freeSpin);
             EXPECT_EQ(-10.0f, h.m_Limits.min);
             EXPECT_EQ(0.5f, h.m_Limits.maxBounce);
             EXPECT_EQ(12.0f, h.m_Spring.targetPosition);
         }},
        {CharacterJoint::kClassID,
         [](Joint& j) { static_cast<CharacterJoint&>(j).m_Swing2Limit = {15, 0.1f, 2, 3}; },
         [](const Joint& j) { EXPECT_EQ(3.0f, static_cast<const CharacterJoint&>(j).m_Swing2Limit.damper); }},
        {ConfigurableJoint::kClassID,
         [](Joint& j) {
             auto& c = static_cast<ConfigurableJoint&>(j);
             c.m_SwapBodies = true;
             c.m_SlerpDrive = {1, 2, 3, 4};
             c.m_TargetRotation = Quaternionf(0, 1, 0, 0);
         },
         [](const Joint& j) {
             auto& c = static_cast<const ConfigurableJoint&>(j);
             EXPECT_TRUE(c.m_SwapBodies);
             EXPECT_EQ(4.0f, c.m_SlerpDrive.maximumForce);
             EXPECT_EQ(1.0f, c.m_TargetRotation.y);
         }},
        {SpringJoint::kClassID,
         [](Joint& j) { static_cast<SpringJoint&>(j).m_MaxDistance = 9; },
         [](const Joint& j) { EXPECT_EQ(9.0f, static_cast<const SpringJoint&>(j).m_MaxDistance); }},
    };
    for (const Case& c : cases)
    {
        Joint* source = static_cast<Joint*>(ProduceObject(c.classID, 0, kMemBaseObject, 0));
        Joint* target = static_cast<Joint*>(ProduceObject(c.classID, 0, kMemBaseObject, 0));
        // Both objects start from the same defaults, so a changed value found in the target can
        // only have come through the bytes.
        source->Reset();
        target->Reset();
        source->m_ConnectedBody = &connected;
        source->m_BreakForce = 40;
        source->m_EnableCollision = true;
        c.change(*source);
        const dynamic_array<UInt8> bytes = WriteObjectToBytes(*source);
        ReadObjectFromBytes(*target, bytes);
        const dynamic_array<UInt8> again = WriteObjectToBytes(*target);
        // Writing the target again covers the transferred fields that no check looks at. It cannot
        // find a field that is left out of the transfer altogether, since both byte strings would
        // lack it; the check functions do that for the values they test.
        EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.end()), std::vector<UInt8>(again.begin(), again.end()));
        // The reference must resolve to the same live body, which is why the connected body exists
        // for the whole test.
        EXPECT_EQ(&connected, target->GetConnectedBody());
        EXPECT_EQ(40.0f, target->GetBreakForce());
        EXPECT_TRUE(target->GetEnableCollision());
        c.check(*target);
        DeleteObject(source);
        DeleteObject(target);
    }
}

// ---- dynamics ----

TEST_F(JointTest, MotorTurnsTheHinge)
{
    // A box hinged to the world about x through its centre: gravity gives no
    // torque, only the motor turns it.
    Rigidbody& body = MakeBoxBody("Wheel", Vector3f(0, 2, 0));
    HingeJoint& joint = AddJoint<HingeJoint>(body, [](HingeJoint& j) {
        j.m_Axis = Vector3f(1, 0, 0);
        j.m_UseMotor = true;
        // 90 degrees per second with a force of 100 and no free spin. The target is kPi / 2, about
        // 1.57 radians per second, for both the joint's velocity and the body's angular velocity
        // about x.
        j.m_Motor = {90.0f, 100.0f, 0};
    });
    ASSERT_NE(nullptr, joint.GetKitJoint());
    RunFixedSteps(50);
    ASSERT_NE(nullptr, joint.GetKitJoint());
    EXPECT_NEAR(kPi / 2, joint.GetKitJoint()->getVelocity(), 0.1f);
    EXPECT_NEAR(kPi / 2, body.GetAngularVelocity().x, 0.1f);
    EXPECT_NEAR(0.0f, body.GetAngularVelocity().y, 0.05f);
    EXPECT_NEAR(2.0f, body.GetPosition().y, 0.05f); // held at the anchor
    // Without the switches the hinge turns freely: it keeps its spin.
    joint.SetUseMotor(false);
    RunFixedSteps(10);
    EXPECT_NEAR(kPi / 2, body.GetAngularVelocity().x, 0.1f);
}

TEST_F(JointTest, JointBreaksUnderLoad)
{
    // A 1 kg box hanging from the world: its weight is far above the limit.
    Rigidbody& body = MakeBoxBody("Hanging", Vector3f(0, 5, 0));
    FixedJoint& joint = AddJoint<FixedJoint>(body, [](FixedJoint& j) { j.m_BreakForce = 1.0f; });
    // The probe sits on the joint's own game object, as the message is sent there. It has to be in
    // place before the frames run, or the break goes unrecorded.
    AddComponent<JointBreakProbe>(*body.GetGameObject());
    JointBreakProbe::Breaks().clear();
    ASSERT_NE(nullptr, joint.GetKitJoint());
    // The ID is taken while the component exists. Once the break is handled the component is
    // destroyed and the reference joint must not be used again, so the check below looks the
    // object up by its ID.
    const SInt32 id = joint.GetInstanceID();
    RunFrames(5);
    // The kit released its joint; the game object was told, the component destroyed.
    EXPECT_EQ(0u, GetPhysicsScene()->getNbJoints());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // Exactly one message for one break, and fatal because the next lines read element 0.
    ASSERT_EQ(1u, JointBreakProbe::Breaks().size());
    EXPECT_EQ("OnJointBreak", JointBreakProbe::Breaks()[0].message);
    EXPECT_GT(JointBreakProbe::Breaks()[0].force, 1.0f);
    JointBreakProbe::Breaks().clear();
    EXPECT_LT(body.GetPosition().y, 4.99f); // falling now
}

TEST_F(JointTest, UnbreakableJointHolds)
{
    Rigidbody& body = MakeBoxBody("Hanging", Vector3f(0, 5, 0));
    ConfigurableJoint& joint = AddJoint<ConfigurableJoint>(body, [](ConfigurableJoint& j) {
        // All six motions are locked. No break limit is set, so the joint has to carry the same
        // hanging load that breaks the one above.
        j.m_XMotion = j.m_YMotion = j.m_ZMotion = 0;
        j.m_AngularXMotion = j.m_AngularYMotion = j.m_AngularZMotion = 0;
    });
    ASSERT_NE(nullptr, joint.GetKitJoint());
    RunFixedSteps(50);
    EXPECT_NEAR(5.0f, body.GetPosition().y, 0.05f); // all motions locked: fixed
    EXPECT_NE(nullptr, joint.GetKitJoint());
}
} // namespace JointTests
