// Trigger, contact and joint-break reports: what the kit reports is recorded
// while it steps and delivered afterwards as messages, to the receivers and
// in the order the rules give, with immediate destruction blocked. A probe
// component on every game object involved records what it receives.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

// Records every physics message its game object receives.
class ReportsProbe : public Component
{
    DECLARE_OBJECT_CLASS(ReportsProbe, Component, 199)
public:
    // One delivery. Names are stored as strings and stay readable after the objects are gone,
    // whereas the copied collision still holds raw pointers to colliders and bodies, which may be
    // followed only while those objects exist.
    struct Event
    {
        std::string receiver;  // game object name
        std::string message;
        std::string other;     // the other collider's game object (triggers), the other side (collisions)
        bool flipped = false;
        Collision collision;   // a copy, for collisions
        float breakForce = 0.0f;
    };

    ReportsProbe(MemLabelId label, int mode) : Component(label, mode) {}
    // As a script handling the collision messages would (all of them unless a test says otherwise).
    UInt32 GetSupportedMessages() override { return s_SupportedMessages; }
    // Shared by every probe, so a test that changes it changes all of them at once; TearDown
    // restores this default.
    static inline UInt32 s_SupportedMessages = kHasCollisionStay | kHasCollisionEnterExit;
    // All seven messages go to one handler, so the journal keeps deliveries of different kinds in
    // the order they arrived.
    static void InitializeClass()
    {
        for (MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter,
                                           &kOnCollisionExit, &kOnCollisionStay, &kOnJointBreak})
            RegisterMessageHandler(kClassID, *message, &OnMessage, 0);
    }
    // A missing component or game object becomes "-", which keeps a null side visible in the
    // journal instead of crashing the handler.
    static std::string NameOf(const Component* component)
    {
        return component != nullptr && component->GetGameObjectOrNull() != nullptr
                   ? std::string(component->GetGameObjectOrNull()->GetName())
                   : std::string("-");
    }
    // The payload is chosen by data.kind, not by the message. Whatever is neither a collision nor
    // a float is read as a collider pointer, so registering a message with another payload needs a
    // branch of its own.
    static void OnMessage(Object& receiver, int messageID, MessageData& data)
    {
        Event event;
        event.receiver = NameOf(&static_cast<Component&>(receiver));
        event.message = GetMessageHandlers().GetMessageName(messageID);
        if (data.kind == kMessageParameterCollision)
        {
            const Collision& collision = *data.GetPointer<Collision>();
            event.flipped = collision.flipped;
            // An unflipped collision is seen from side 0, so the other side is index 1; a flipped
            // one is seen from side 1. With Ball on side 0 and Ground on side 1, Ground receives
            // it flipped and finds Ball at index 0.
            event.other = NameOf(collision.colliders[collision.flipped ? 0 : 1]);
            // Copied because the tests read it after delivery, when the report records have
            // already been emptied.
            event.collision = collision;
        }
        else if (data.kind == kMessageParameterFloat)
            event.breakForce = data.GetFloat();
        else
            event.other = NameOf(data.GetPointer<Collider>());
        // The event is stored before the hook runs, so the delivery is on record even if the hook
        // acts on the receiver, and the hook is given the local copy.
        Journal().push_back(event);
        if (s_OnReceive)
            s_OnReceive(static_cast<Component&>(receiver), event);
    }
    // A reference to the journal itself stays valid, but one to an element may not survive the
    // next delivery, because the vector can reallocate.
    static std::vector<Event>& Journal()
    {
        static std::vector<Event> journal;
        return journal;
    }
    // Optional hook for tests that must act in the middle of a delivery; when empty it is skipped.
    static inline std::function<void(Component&, const Event&)> s_OnReceive;
};
IMPLEMENT_OBJECT_CLASS_INLINE(ReportsProbe)

namespace physicsreportstests
{
scenetest::SceneTestClass<ReportsProbe> s_ProbeClass;

// "receiver:message:other" of every delivery.
std::vector<std::string> Deliveries()
{
    std::vector<std::string> lines;
    // A joint break carries no other object and gives just "Hinge:OnJointBreak". A collision or
    // trigger with a null other side still gets its third part, as "-".
    for (const ReportsProbe::Event& e : ReportsProbe::Journal())
        lines.push_back(e.receiver + ":" + e.message + (e.other.empty() ? "" : ":" + e.other));
    return lines;
}

// Tests feed the reports in two ways. Some run fixed steps and let the kit detect the event;
// others push a record into GetPhysicsReportRecords() and call ProcessPhysicsReports() themselves,
// which fixes the sides and flags exactly and needs no simulation.
class PhysicsReportsTest : public physicstest::PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // The journal and the hook are static and outlive a test, so each test starts by emptying
        // them.
        ReportsProbe::Journal().clear();
        ReportsProbe::s_OnReceive = nullptr;
    }
    void TearDown() override
    {
        // The hook goes first, so that no message sent while the scene is torn down can run a
        // finished test's lambda.
        ReportsProbe::s_OnReceive = nullptr;
        ReportsProbe::s_SupportedMessages = kHasCollisionStay | kHasCollisionEnterExit;
        // clear() would keep the vector's capacity; swapping with an empty temporary frees it.
        std::vector<ReportsProbe::Event>().swap(ReportsProbe::Journal());  // no memory kept past the test
        PhysicsTest::TearDown();
    }

    GameObject& MakeProbed(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                           Transform* parent = nullptr)
    {
        GameObject& go = MakeGameObject(name, position, Quaternionf::identity(), parent);
        // The probe is added before the test adds a collider or body, so no report can find the
        // object without it.
        AddComponent<ReportsProbe>(go);
        return go;
    }
};

TEST_F(PhysicsReportsTest, ASphereFallingOnABoxIsReportedToBothSides)
{
    GameObject& ground = MakeProbed("Ground");
    // The ground's top is at y = 0.5 and the ball's lowest point starts at 1.2 - 0.5 = 0.7, so the
    // two begin apart and the contact has to start during a step.
    AddComponent<BoxCollider>(ground).SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    GameObject& ball = MakeProbed("Ball", Vector3f(0.0f, 1.2f, 0.0f));
    AddComponent<SphereCollider>(ball).SetRadius(0.5f);
    Rigidbody& body = AddComponent<Rigidbody>(ball);

    // Stops at the first step that delivers anything, so the journal begins with the start of the
    // contact; the limit ends the loop if nothing is ever reported.
    for (int step = 0; step < 100 && ReportsProbe::Journal().empty(); ++step)
        RunFixedSteps(1);
    // An assertion, because the code below indexes and slices the first two entries.
    ASSERT_GE(ReportsProbe::Journal().size(), 2u);
    // Side 0 first, whichever the kit put there; then side 1, flipped.
    const std::vector<ReportsProbe::Event>& journal = ReportsProbe::Journal();
    const bool ballFirst = journal[0].receiver == "Ball";
    const std::vector<std::string> all = Deliveries();
    // Only the first two deliveries are compared, since a single report can bring stay messages
    // after the enter messages.
    const std::vector<std::string> first(all.begin(), all.begin() + 2);
    EXPECT_EQ(ballFirst ? (std::vector<std::string>{"Ball:OnCollisionEnter:Ground", "Ground:OnCollisionEnter:Ball"})
                        : (std::vector<std::string>{"Ground:OnCollisionEnter:Ball", "Ball:OnCollisionEnter:Ground"}),
              first);
    EXPECT_FALSE(journal[0].flipped);
    EXPECT_TRUE(journal[1].flipped);
    const Collision& c = journal[0].collision;
    const int ballSide = ballFirst ? 0 : 1;
    EXPECT_EQ(&body, c.rigidbodies[ballSide]);
    EXPECT_EQ(nullptr, c.rigidbodies[1 - ballSide]);  // the ground is static
    EXPECT_EQ("Ball", ReportsProbe::NameOf(c.colliders[ballSide]));
    ASSERT_FALSE(c.contacts.empty());
    // Actor 0's velocity minus actor 1's; a static actor counts as still.
    const float expected = ballSide == 0 ? body.GetVelocity().y : -body.GetVelocity().y;
    // With a ball velocity of -2 along y, the expected value is -2 when the ball is side 0 and 0 -
    // (-2) = 2 when it is side 1.
    EXPECT_NEAR(expected, c.relativeVelocity.y, 1e-5f);
    // The records are gone once delivered.
    EXPECT_TRUE(GetPhysicsReportRecords().collisions.empty());
}

// Stay messages only with a receiver for them; the end once the ball is moved away.
TEST_F(PhysicsReportsTest, StayNeedsAStayReceiverAndTheEndFollowsTheParting)
{
    // Both passes share one scene and the first pass's objects remain in it, so the second pass is
    // built 50 units along x. The grounds then span -5 to 5 and 45 to 55 and cannot touch.
    for (const bool stayReceiver : {false, true})
    {
        // Set before this pass creates its probes, and the same for both sides, so without the
        // stay flag neither ball nor ground asks for stay messages.
        ReportsProbe::s_SupportedMessages = kHasCollisionEnterExit | (stayReceiver ? kHasCollisionStay : 0u);
        ReportsProbe::Journal().clear();
        GameObject& ground = MakeProbed("Ground", Vector3f(stayReceiver ? 50.0f : 0.0f, 0.0f, 0.0f));
        AddComponent<BoxCollider>(ground).SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        GameObject& ball = MakeProbed("Ball", Vector3f(stayReceiver ? 50.0f : 0.0f, 1.2f, 0.0f));
        AddComponent<SphereCollider>(ball).SetRadius(0.5f);
        Rigidbody& body = AddComponent<Rigidbody>(ball);
        RunFixedSteps(60);
        // Placing the ball far above the ground ends the contact without destroying anything; the
        // steps that follow let the kit notice and report it.
        body.SetPosition(Vector3f(stayReceiver ? 50.0f : 0.0f, 30.0f, 0.0f));
        RunFixedSteps(2);
        std::vector<std::string> seen;
        // Keeps only what the ball received and folds equal neighbours into one, because a resting
        // contact can report a stay on many steps. Enter, Stay, Stay, Stay, Exit becomes Enter,
        // Stay, Exit.
        for (const std::string& line : Deliveries())
            if (line.rfind("Ball:", 0) == 0 && (seen.empty() || seen.back() != line))
                seen.push_back(line);
        const std::vector<std::string> expected =
            stayReceiver ? std::vector<std::string>{"Ball:OnCollisionEnter:Ground", "Ball:OnCollisionStay:Ground",
                                                    "Ball:OnCollisionExit:Ground"}
                         : std::vector<std::string>{"Ball:OnCollisionEnter:Ground", "Ball:OnCollisionExit:Ground"};
        EXPECT_EQ(expected, seen) << stayReceiver;
    }
}

// A ball falling through a static trigger: the trigger and the ball hear of it.
TEST_F(PhysicsReportsTest, ABallFallingThroughATriggerEntersIt)
{
    GameObject& zone = MakeProbed("Zone");
    AddComponent<BoxCollider>(zone).SetIsTrigger(true);
    GameObject& ball = MakeProbed("Ball", Vector3f(0.0f, 2.0f, 0.0f));
    AddComponent<SphereCollider>(ball).SetRadius(0.25f);
    AddComponent<Rigidbody>(ball);
    // Ending at the first delivery keeps later stay or exit messages out of the exact comparison
    // below.
    for (int step = 0; step < 100 && ReportsProbe::Journal().empty(); ++step)
        RunFixedSteps(1);
    // The trigger hears first. The ball's collider and body share one game object, and that object
    // is told once, not twice.
    EXPECT_EQ((std::vector<std::string>{"Zone:OnTriggerEnter:Ball", "Ball:OnTriggerEnter:Zone"}), Deliveries());
}

// A trigger on a child of a rigid body, touched by a plain collider C.
TEST_F(PhysicsReportsTest, TriggerOnABodysChildReachesTriggerOtherAndBody)
{
    struct Case
    {
        UInt32 status;
        const char* message;
    };
    // Each status is paired with the message it must produce. The last row has no flag set and is
    // still delivered as a stay.
    const Case cases[] = {{physics3d::kTriggerEnter, "OnTriggerEnter"},
                          {physics3d::kTriggerLeave, "OnTriggerExit"},
                          {physics3d::kTriggerStay, "OnTriggerStay"},
                          {0, "OnTriggerStay"}};
    GameObject& bodyObject = MakeProbed("Body", Vector3f(0.0f, 20.0f, 0.0f));
    Rigidbody& body = AddComponent<Rigidbody>(bodyObject);
    body.SetUseGravity(false);
    GameObject& triggerObject = MakeProbed("Trigger", Vector3f(0.0f, 20.0f, 0.0f), &TransformOf(bodyObject));
    BoxCollider& trigger = AddComponent<BoxCollider>(triggerObject);
    trigger.SetIsTrigger(true);
    // C is 30 units away along x and no step is run, so the pushed record is the only source of
    // messages.
    GameObject& plain = MakeProbed("C", Vector3f(30.0f, 0.0f, 0.0f));
    BoxCollider& other = AddComponent<BoxCollider>(plain);
    // The third expected delivery depends on this: the collider on the child must have found the
    // body on its parent.
    ASSERT_EQ(&body, trigger.GetAttachedRigidbody());

    for (const Case& c : cases)
    {
        ReportsProbe::Journal().clear();
        GetPhysicsReportRecords().triggers.push_back(TriggerRecord{c.status, &trigger, &other});
        ProcessPhysicsReports();
        const std::string m = c.message;
        // The trigger's own object comes first, then the other collider's, then the trigger's
        // body. The body is told about C, the same other side as its child.
        EXPECT_EQ((std::vector<std::string>{"Trigger:" + m + ":C", "C:" + m + ":Trigger", "Body:" + m + ":C"}),
                  Deliveries())
            << c.status;
    }
    // Delivery has to empty the list, or each case would have repeated the records of those before
    // it.
    EXPECT_TRUE(GetPhysicsReportRecords().triggers.empty());
}

// The other collider is a trigger on a body's child: it hears of it too.
TEST_F(PhysicsReportsTest, OtherTriggerOnABodysChildHearsItself)
{
    // A has no rigid body, so the body that hears of this contact can only be the one above B.
    GameObject& toucher = MakeProbed("A");
    BoxCollider& a = AddComponent<BoxCollider>(toucher);
    a.SetIsTrigger(true);
    GameObject& bodyObject = MakeProbed("Body", Vector3f(0.0f, 20.0f, 0.0f));
    AddComponent<Rigidbody>(bodyObject).SetUseGravity(false);
    GameObject& child = MakeProbed("B", Vector3f(0.0f, 20.0f, 0.0f), &TransformOf(bodyObject));
    BoxCollider& b = AddComponent<BoxCollider>(child);
    b.SetIsTrigger(true);

    GetPhysicsReportRecords().triggers.push_back(TriggerRecord{physics3d::kTriggerEnter, &a, &b});
    ProcessPhysicsReports();
    // B's body is told before B itself, and both are told about A. B gets its own message although
    // its body has already been notified.
    EXPECT_EQ((std::vector<std::string>{"A:OnTriggerEnter:B", "Body:OnTriggerEnter:A", "B:OnTriggerEnter:A"}),
              Deliveries());
}

TEST_F(PhysicsReportsTest, StartAndPersistInOneReportGoBodyThenStaticPerMessage)
{
    GameObject& r = MakeProbed("R", Vector3f(0.0f, 20.0f, 0.0f));
    BoxCollider& rCollider = AddComponent<BoxCollider>(r);
    Rigidbody& rBody = AddComponent<Rigidbody>(r);
    GameObject& s = MakeProbed("S", Vector3f(30.0f, 0.0f, 0.0f));
    BoxCollider& sCollider = AddComponent<BoxCollider>(s);

    Collision collision;
    // Two flags in one record: the start gives the enter messages and the touch gives the stay
    // messages.
    collision.events = physics3d::kContactStart | physics3d::kContactTouch;
    // Only side 0 is given a body, as S is static. The message for side 0 goes to R, that for side
    // 1 to the object of S's collider.
    collision.rigidbodies[0] = &rBody;
    collision.colliders[0] = &rCollider;
    collision.colliders[1] = &sCollider;
    collision.contacts.push_back(ContactPoint{&rCollider, &sCollider, Vector3f(0, 1, 0), Vector3f(0, 1, 0)});
    GetPhysicsReportRecords().collisions.push_back(collision);
    ProcessPhysicsReports();

    // Both sides receive the enter message before either receives the stay, so the order is by
    // message first and by side second.
    EXPECT_EQ((std::vector<std::string>{"R:OnCollisionEnter:S", "S:OnCollisionEnter:R", "R:OnCollisionStay:S",
                                        "S:OnCollisionStay:R"}),
              Deliveries());
    const std::vector<ReportsProbe::Event>& journal = ReportsProbe::Journal();
    ASSERT_EQ(4u, journal.size());
    EXPECT_FALSE(journal[0].flipped);
    EXPECT_TRUE(journal[1].flipped);
    // The contact points travel with the message, so a receiver can read them during delivery.
    EXPECT_EQ(1u, journal[0].collision.contacts.size());
    EXPECT_TRUE(GetPhysicsReportRecords().collisions.empty());
}

TEST_F(PhysicsReportsTest, DestroyingFromOnCollisionEnterIsNotImmediate)
{
    GameObject& r = MakeProbed("R", Vector3f(0.0f, 20.0f, 0.0f));
    BoxCollider& rCollider = AddComponent<BoxCollider>(r);
    Rigidbody& rBody = AddComponent<Rigidbody>(r);
    // The identifier is kept because it can still be looked up, giving null, if the object were
    // destroyed; the reference could not be used then.
    const SInt32 id = r.GetInstanceID();
    // Asks for the receiver's destruction while its own message is still being delivered.
    ReportsProbe::s_OnReceive = [](Component& receiver, const ReportsProbe::Event&) {
        DestroyObjectChecked(receiver.GetGameObjectOrNull());
    };

    Collision collision;
    collision.events = physics3d::kContactStart;
    collision.rigidbodies[0] = &rBody;
    collision.colliders[0] = &rCollider;
    GetPhysicsReportRecords().collisions.push_back(collision);
    // The capture has to exist before the reports are processed, as the refusal is logged during
    // delivery.
    LogCapture log;
    ProcessPhysicsReports();
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact"));
    // The request was refused, so the object is still registered under its identifier.
    EXPECT_NE(nullptr, Object::IDToPointer(id));
    // The block covers the delivery only; left on, it would also refuse later, legitimate
    // destruction.
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

TEST_F(PhysicsReportsTest, BrokenJointsHearOfItAndAreDestroyed)
{
    struct Case
    {
        bool active;
        bool useJoint;  // else identifier 0: a kit joint without component
        std::vector<std::string> deliveries;
    };
    // An active joint is told and destroyed. One on an inactive object is destroyed without a
    // message. Identifier 0 matches no component, so nothing is sent and the joint made for that
    // case survives.
    const Case cases[] = {
        {true, true, {"Hinge:OnJointBreak"}},
        {false, true, {}},
        {true, false, {}},
    };
    for (const Case& c : cases)
    {
        ReportsProbe::Journal().clear();
        GameObject& go = MakeProbed("Hinge", Vector3f(0.0f, 20.0f, 0.0f));
        AddComponent<Rigidbody>(go).SetUseGravity(false);
        Velmo::FixedJoint& joint = AddComponent<Velmo::FixedJoint>(go);
        // Read in advance, because the reference is invalid once processing has destroyed the
        // joint; from there on only the identifier is used.
        const SInt32 id = joint.GetInstanceID();
        if (!c.active)
            go.SetActive(0);
        // 12.5 is exactly representable as a float, so the force can be compared for equality
        // after its trip through the message.
        GetPhysicsReportRecords().brokenJoints.push_back(BrokenJointRecord{12.5f, c.useJoint ? id : 0});
        ProcessPhysicsReports();
        EXPECT_EQ(c.deliveries, Deliveries()) << c.active << c.useJoint;
        if (!c.deliveries.empty())
            EXPECT_EQ(12.5f, ReportsProbe::Journal()[0].breakForce);
        // The component must be gone exactly when its identifier was in the record, whether or not
        // its object was active.
        EXPECT_EQ(c.useJoint, Object::IDToPointer(id) == nullptr) << c.active << c.useJoint;
        EXPECT_FALSE(GetDisableImmediateDestruction());
    }
}

// A joint too weak to hold a falling body breaks in the kit: the kit joint is
// released, the component hears of it and is destroyed after the step.
TEST_F(PhysicsReportsTest, AWeakJointBreaksUnderGravity)
{
    GameObject& go = MakeProbed("Weight", Vector3f(0.0f, 20.0f, 0.0f));
    AddComponent<BoxCollider>(go);
    AddComponent<Rigidbody>(go);
    Velmo::FixedJoint& joint = AddComponent<Velmo::FixedJoint>(go);
    // Far below the force needed to hold the body against gravity, so the joint gives way within
    // the few steps allowed.
    joint.SetBreakForce(0.001f);
    const SInt32 id = joint.GetInstanceID();
    // Checked before stepping, so that the empty joint list at the end means a joint was released
    // and not that none was ever made.
    ASSERT_NE(nullptr, joint.GetKitJoint());
    for (int step = 0; step < 20 && ReportsProbe::Journal().empty(); ++step)
        RunFixedSteps(1);
    // Exactly one message is expected for the break.
    EXPECT_EQ((std::vector<std::string>{"Weight:OnJointBreak"}), Deliveries());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // The identifier lookup above covers the component; this covers the kit's side, where no joint
    // may remain.
    EXPECT_TRUE(GetPhysicsScene()->getJoints().empty());
}
} // namespace physicsreportstests
