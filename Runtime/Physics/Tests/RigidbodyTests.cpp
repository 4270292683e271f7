/*
 * Drives rigid bodies and constant-force components through their public calls and checks the
 * result from two sides: the state read back from the component and its kit actor, and the exact
 * calls the physics kit logged. A typical test builds an object through the fixture, restarts the
 * recording so that setup calls drop out, performs one action and compares the log entries of one
 * actor with an expected list. Tables of cases share a single body, so their rows run in order and
 * some depend on the state left by earlier rows. Expected strings hold the operation name followed
 * by its arguments.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scene/AnimatorMoveData.h"

namespace rigidbodytests
{
using physicstest::FormatKitCall;

// The recorded calls on one kit object, formatted "op v1 v2 ...".
std::vector<std::string> CallsOn(const void* object, const char* prefix = nullptr)
{
    // With no prefix, every entry logged for the object is returned, so comparing the result with
    // a list also fails on an extra call. With a prefix, rfind starting at 0 works as a
    // starts-with test: "Actor.add" takes in addForce, addLocalForce, addTorque and
    // addLocalTorque.
    std::vector<std::string> calls;
    for (const physics3d::LogEntry& entry : GetPhysicsSDK()->log())
        if (entry.object == object && (prefix == nullptr || entry.op.rfind(prefix, 0) == 0))
            calls.push_back(FormatKitCall(entry));
    return calls;
}

// Each axis is compared on its own against a strict bound. A NaN component makes its comparison
// false, so a broken vector can't pass as near.
bool Near(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f)
{
    return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon && std::fabs(a.z - b.z) < epsilon;
}

// The freeze flags the actor carries.
int FrozenBits(const physics3d::Actor& actor)
{
    // Visits 2, 4, 8, 16, 32 and 64, so the result lies within 0x7e. Bits 1 and 128 are left out
    // because they are the gravity and kinematic flags, which the setter test below sees raised by
    // those numbers.
    int bits = 0;
    for (UInt32 bit = 2; bit <= 64; bit <<= 1)
        if (actor.readBodyFlag(bit))
            bits |= int(bit);
    return bits;
}

class RigidbodyTest : public physicstest::PhysicsTest
{
protected:
    // Hands the new object back through go, since many tests go on to add colliders to it or
    // deactivate it. The object has its position before the body is attached.
    Rigidbody& MakeBody(GameObject*& go, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        go = &MakeGameObject("Body", position);
        return AddComponent<Rigidbody>(*go);
    }
};

TEST_F(RigidbodyTest, NewBodyGetsItsActorInThePhysicsSceneWithTheSerializedState)
{
    GameObject& go = MakeGameObject("Body", Vector3f(1.0f, 2.0f, 3.0f));
    // Created apart from the object so that the fields can be filled in before attaching;
    // AttachComponent is what makes the actor from them. AddComponent would attach first and leave
    // nothing but setters to test.
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    body->m_Mass = 2.5f;
    body->m_UseGravity = false;
    body->m_IsKinematic = true;
    body->m_Constraints = 0x12;
    go.AttachComponent(*body);

    physics3d::Actor* actor = body->GetActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(body->IsActorSimulated());
    EXPECT_EQ(&actor->getScene(), GetPhysicsScene());
    EXPECT_EQ(actor->userData, body);
    EXPECT_TRUE(actor->getShapes().empty());
    EXPECT_FLOAT_EQ(actor->getMass(), 2.5f);
    EXPECT_TRUE(actor->readBodyFlag(physics3d::kBodyDisableGravity));
    EXPECT_TRUE(actor->readBodyFlag(physics3d::kBodyKinematic));
    // The mask 0x12 is 0x10 | 0x02. The next line covers the other four freeze bits, 0x6c = 0x04 |
    // 0x08 | 0x20 | 0x40, and together the two masks make up 0x7e.
    EXPECT_TRUE(actor->readBodyFlag(0x12));
    EXPECT_FALSE(actor->readBodyFlag(0x6c));
    EXPECT_TRUE(Near(body->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f)));
    // Placed from the transform, also as its kinematic target: the transform leads.
    EXPECT_TRUE(body->GetTransformDrivesKinematic());

    StartRecording();
    // Asking again for the scene the body is already in must be harmless: the same actor stays and
    // no other is created.
    body->Create(true);
    EXPECT_EQ(body->GetActor(), actor);
    EXPECT_TRUE(KitCalls("Scene.createActor").empty());
    DestroyObjectChecked(body);
}

TEST_F(RigidbodyTest, MovingBetweenScenesKeepsTheBodyState)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go, Vector3f(0.0f, 5.0f, 0.0f));
    SphereCollider& sphere = AddComponent<SphereCollider>(*go);
    body.SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body.SetAngularVelocity(Vector3f(0.5f, 0.0f, 0.0f));
    body.SetMass(3.0f);

    // False moves the body to the holding scene instead of dropping its actor. Velocities and mass
    // have to be carried over, because the actor is now found in a different scene.
    body.Create(false);
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_FALSE(body.IsActorSimulated());
    EXPECT_EQ(&body.GetActor()->getScene(), GetHoldingScene());
    EXPECT_TRUE(Near(body.GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(Near(body.GetAngularVelocity(), Vector3f(0.5f, 0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(body.GetMass(), 3.0f);
    // Ignoring the body the collider found nothing else: a static actor now.
    ASSERT_NE(sphere.GetShape(), nullptr);
    EXPECT_EQ(sphere.GetAttachedRigidbody(), nullptr);

    body.Create(true);
    EXPECT_TRUE(body.IsActorSimulated());
    EXPECT_TRUE(Near(body.GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f)));

    // The rest state travels too.
    body.Sleep();
    // Must hold before the round trip, or the last check would say nothing about the state being
    // carried across both moves.
    ASSERT_TRUE(body.IsResting());
    body.Create(false);
    body.Create(true);
    EXPECT_TRUE(body.IsResting());
}

TEST_F(RigidbodyTest, ReactivationRebuildsActorAndShapesAndForgetsDetectCollisions)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    BoxCollider& box = AddComponent<BoxCollider>(*go);
    ASSERT_EQ(box.GetAttachedRigidbody(), &body);
    // This setting lives as a flag on the actor, so it is lost when deactivation and activation
    // give the body a new one. Code that needs it off has to switch it off again after
    // reactivating.
    body.SetDetectCollisions(false);
    EXPECT_FALSE(body.GetDetectCollisions());

    go->Deactivate(0);
    EXPECT_FALSE(body.IsActorSimulated());
    EXPECT_EQ(box.GetShape(), nullptr);
    // The object has no parent, so its body is kept in depth list 0. An inactive body must leave
    // the list, and it returns on activation.
    EXPECT_TRUE(GetPhysicsManager().GetDepthList(0).IsEmpty());

    go->Activate();
    EXPECT_TRUE(body.IsActorSimulated());
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), &body);
    EXPECT_TRUE(body.GetDetectCollisions());
    EXPECT_FALSE(GetPhysicsManager().GetDepthList(0).IsEmpty());
}

TEST_F(RigidbodyTest, MassDistributionComesFromTheFirstSolidShapeElseUnitInertia)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    body.SetMass(4.0f);
    BoxCollider& trigger = AddComponent<BoxCollider>(*go);
    // A trigger gives the actor a shape but no mass. With no solid shape to derive from, the body
    // falls back to its own mass, a centre at the origin and an inertia of 1 on each axis.
    trigger.SetIsTrigger(true);
    physics3d::Actor* actor = body.GetActor();

    StartRecording();
    body.UpdateMassDistribution();
    EXPECT_EQ(CallsOn(actor, "Actor.set"),
              (std::vector<std::string>{"Actor.setMass 4", "Actor.setCMassOffsetLocalPosition 0 0 0",
                                        "Actor.setMassSpaceInertiaTensor 1 1 1"}));
    EXPECT_TRUE(KitCalls("Actor.updateMassFromShapes").empty());

    // Ray-cast colliders do not count either.
    GameObject& rayObject = MakeGameObject("Rays");
    Rigidbody& rayBody = AddComponent<Rigidbody>(rayObject);
    AddComponent<RaycastCollider>(rayObject);
    // Proves that the ray shape is really there, so the missing updateMassFromShapes call below is
    // due to the kind of shape and not to an empty actor.
    ASSERT_EQ(rayBody.GetActor()->getShapes().size(), 1u);
    StartRecording();
    rayBody.SetMass(2.0f);
    EXPECT_TRUE(KitCalls("Actor.updateMassFromShapes").empty());
    EXPECT_EQ(CallsOn(rayBody.GetActor(), "Actor.setMassSpaceInertiaTensor"),
              (std::vector<std::string>{"Actor.setMassSpaceInertiaTensor 1 1 1"}));

    // Turned solid before the recording starts, so the log shows just what SetMass does. The kit
    // now works out the distribution from the shapes, with the new mass 5 as the second argument.
    trigger.SetIsTrigger(false);
    StartRecording();
    body.SetMass(5.0f);
    EXPECT_EQ(CallsOn(actor, "Actor.updateMassFromShapes"),
              (std::vector<std::string>{"Actor.updateMassFromShapes 0 5"}));
    EXPECT_FLOAT_EQ(body.GetMass(), 5.0f);
}

TEST_F(RigidbodyTest, ConstraintsKeepTheFreezeBitsAndOnlyARemovedOneWakes)
{
    struct Case
    {
        // The kept value is after & 0x7e: 0xff gives 0x7e, and 0x91 gives 0x10. The body wakes
        // when before holds a freeze bit that after lacks: 0x6 to 0x2 drops 0x4 and wakes, while
        // 0x2 to 0x6 just adds one and doesn't.
        int before, after, kept;
        bool wakes;
    } cases[] = {
        {0, 0x2, 0x2, false},       {0x2, 0x6, 0x6, false}, {0x6, 0x2, 0x2, true},
        {0x7e, 0, 0, true},         {0, 0xff, 0x7e, false}, {0x10, 0x10 | 0x81, 0x10, false},
    };
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    for (const Case& c : cases)
    {
        // Set before recording, since moving from the previous row's value may itself wake the
        // body.
        body.SetConstraints(c.before);
        StartRecording();
        body.SetConstraints(c.after);
        EXPECT_EQ(body.GetConstraints(), c.kept) << c.before << " -> " << c.after;
        EXPECT_EQ(!KitCalls("Actor.wakeUp").empty(), c.wakes) << c.before << " -> " << c.after;
        EXPECT_EQ(FrozenBits(*body.GetActor()), c.kept) << c.before << " -> " << c.after;
    }
}

TEST_F(RigidbodyTest, SettersPassTheirFlagsToTheActor)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    physics3d::Actor* actor = body.GetActor();
    // Rows run in order on one body, and the on/off pairs undo each other. Kinematic has to be off
    // again before the force rows, because a kinematic body drops forces. Gravity and collision
    // detection are stored inverted: switching them off raises a flag, and switching them on
    // clears it. A force is logged as its vector, then the mode passed in, then 1.
    struct Case
    {
        void (*set)(Rigidbody&);
        std::vector<std::string> calls;
    } cases[] = {
        {[](Rigidbody& b) { b.SetUseGravity(false); }, {"Actor.raiseBodyFlag 1"}},
        {[](Rigidbody& b) { b.SetUseGravity(true); }, {"Actor.clearBodyFlag 1", "Actor.wakeUp 0.4"}},
        {[](Rigidbody& b) { b.SetIsKinematic(true); }, {"Actor.raiseBodyFlag 128"}},
        {[](Rigidbody& b) { b.SetIsKinematic(false); }, {"Actor.clearBodyFlag 128"}},
        {[](Rigidbody& b) { b.SetDetectCollisions(false); }, {"Actor.raiseActorFlag 1"}},
        {[](Rigidbody& b) { b.SetDetectCollisions(true); }, {"Actor.clearActorFlag 1"}},
        {[](Rigidbody& b) { b.SetDrag(0.5f); }, {"Actor.setLinearDamping 0.5"}},
        {[](Rigidbody& b) { b.SetAngularDrag(0.25f); }, {"Actor.setAngularDamping 0.25"}},
        {[](Rigidbody& b) { b.AddForce(Vector3f(1, 2, 3), 0); }, {"Actor.addForce 1 2 3 0 1"}},
        {[](Rigidbody& b) { b.AddRelativeForce(Vector3f(1, 0, 0), 1); }, {"Actor.addLocalForce 1 0 0 1 1"}},
        {[](Rigidbody& b) { b.AddTorque(Vector3f(0, 1, 0), 2); }, {"Actor.addTorque 0 1 0 2 1"}},
        {[](Rigidbody& b) { b.AddRelativeTorque(Vector3f(0, 0, 1), 5); }, {"Actor.addLocalTorque 0 0 1 5 1"}},
    };
    for (const Case& c : cases)
    {
        StartRecording();
        c.set(body);
        // No prefix is given, so a setter that makes an additional call on the actor fails here
        // too.
        EXPECT_EQ(CallsOn(actor), c.calls);
    }
}

TEST_F(RigidbodyTest, ForcesOnAKinematicBodyAreIgnored)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    body.SetIsKinematic(true);
    StartRecording();
    body.AddForce(Vector3f(1.0f, 0.0f, 0.0f), 0);
    body.AddRelativeForce(Vector3f(1.0f, 0.0f, 0.0f), 0);
    body.AddTorque(Vector3f(1.0f, 0.0f, 0.0f), 0);
    body.AddRelativeTorque(Vector3f(1.0f, 0.0f, 0.0f), 0);
    EXPECT_TRUE(CallsOn(body.GetActor(), "Actor.add").empty());
}

TEST_F(RigidbodyTest, TransformChangesPlaceTheActorByKindAndBits)
{
    struct Case
    {
        bool kinematic;
        // Bit 1 stands for position and bit 2 for rotation; 3, or 8 alone, places the whole pose,
        // and 0x20 does nothing. A kinematic body also gets the pose as its move target. Bit 0x10
        // leaves out the immediate placement: 0x13 = 0x10 | 2 | 1 logs moveGlobalPose alone, where
        // 3 logs setGlobalPose first.
        int mask;
        std::vector<std::string> ops;
        bool drives;
    } cases[] = {
        {false, 3, {"Actor.setGlobalPose"}, false},
        {false, 8, {"Actor.setGlobalPose"}, false},
        {false, 2, {"Actor.setGlobalOrientationQuat"}, false},
        {false, 1, {"Actor.setGlobalPosition"}, false},
        {false, 0x20, {}, false},
        {true, 3, {"Actor.setGlobalPose", "Actor.moveGlobalPose"}, true},
        {true, 0x13, {"Actor.moveGlobalPose"}, true},
        {true, 2, {"Actor.setGlobalOrientationQuat", "Actor.moveGlobalOrientationQuat"}, true},
        {true, 0x12, {"Actor.moveGlobalOrientationQuat"}, true},
        {true, 1, {"Actor.setGlobalPosition", "Actor.moveGlobalPosition"}, true},
        {true, 0x11, {"Actor.moveGlobalPosition"}, true},
    };
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    for (const Case& c : cases)
    {
        // Done before recording so that its flag call stays out of the list. On a kinematic body
        // it also takes the lead away from the transform, so the drives value checked below comes
        // from TransformChanged.
        body.SetIsKinematic(c.kinematic);
        StartRecording();
        body.TransformChanged(c.mask);
        std::vector<std::string> ops;
        for (const physics3d::LogEntry& entry : GetPhysicsSDK()->log())
            if (entry.object == body.GetActor())
                ops.push_back(entry.op);
        EXPECT_EQ(ops, c.ops) << c.kinematic << " " << c.mask;
        EXPECT_EQ(body.GetTransformDrivesKinematic(), c.drives) << c.kinematic << " " << c.mask;
    }
}

TEST_F(RigidbodyTest, WhileTheStepWritesBackOnlyRestingOrKinematicBodiesFollow)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    AddComponent<SphereCollider>(*go);
    body.WakeUp();
    // Puts the manager in the state it has while simulated poses are written to the transforms. An
    // awake dynamic body must not react then, or it would be placed again from its own result.
    GetPhysicsManager().SetTransformMessageEnabled(false);
    StartRecording();
    body.TransformChanged(3);
    EXPECT_TRUE(CallsOn(body.GetActor(), "Actor.setGlobal").empty());
    body.Sleep();
    body.TransformChanged(3);
    // The recording has been running since before the first, ignored change, so a count of one
    // means that just the change made while asleep got through.
    EXPECT_EQ(CallsOn(body.GetActor(), "Actor.setGlobal").size(), 1u);
    body.SetIsKinematic(true);
    body.TransformChanged(1);
    EXPECT_EQ(CallsOn(body.GetActor(), "Actor.moveGlobalPosition").size(), 1u);
    // The switch belongs to the manager and not to this body, so it has to be put back by hand.
    GetPhysicsManager().SetTransformMessageEnabled(true);
}

TEST_F(RigidbodyTest, TeleportsAndMovesHandTheLeadBackToTheSimulation)
{
    struct Case
    {
        void (*act)(Rigidbody&);
        // An empty list means that the calls aren't compared, not that none are expected: Reset
        // touches many settings, and here only its effect on the lead matters.
        std::vector<std::string> ops;
    } cases[] = {
        {[](Rigidbody& b) { b.SetPosition(Vector3f(1, 0, 0)); },
         {"Actor.setGlobalPosition", "Actor.moveGlobalPosition"}},
        {[](Rigidbody& b) { b.SetRotation(Quaternionf::identity()); },
         {"Actor.setGlobalOrientationQuat", "Actor.moveGlobalOrientationQuat"}},
        {[](Rigidbody& b) { b.MovePosition(Vector3f(1, 0, 0)); }, {"Actor.moveGlobalPosition"}},
        {[](Rigidbody& b) { b.MoveRotation(Quaternionf::identity()); }, {"Actor.moveGlobalOrientationQuat"}},
        {[](Rigidbody& b) { b.SetIsKinematic(true); }, {"Actor.raiseBodyFlag"}},
        {[](Rigidbody& b) { b.Reset(); }, {}},
    };
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    for (const Case& c : cases)
    {
        // Every action takes the lead from the transform, and Reset also ends the kinematic state,
        // so both are set up again for each row. The order counts: SetIsKinematic clears the lead
        // that SyncPoseFromTransform then gives.
        body.SetIsKinematic(true);
        body.SyncPoseFromTransform();
        ASSERT_TRUE(body.GetTransformDrivesKinematic());
        StartRecording();
        c.act(body);
        EXPECT_FALSE(body.GetTransformDrivesKinematic());
        if (!c.ops.empty())
        {
            std::vector<std::string> ops;
            for (const physics3d::LogEntry& entry : GetPhysicsSDK()->log())
                if (entry.object == body.GetActor())
                    ops.push_back(entry.op);
            EXPECT_EQ(ops, c.ops);
        }
    }
    // A dynamic body is placed directly and its interpolation not carried across.
    body.SetIsKinematic(false);
    body.SetInterpolation(Rigidbody::kInterpolate);
    ASSERT_NE(body.GetInterpolationNode(), nullptr);
    // Cleared by hand because a new node starts out marked as teleported. The mark then tells the
    // two calls apart: MovePosition leaves it at 0, and SetPosition sets it to 1.
    body.GetInterpolationNode()->teleported = 0;
    StartRecording();
    body.MovePosition(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(CallsOn(body.GetActor()), (std::vector<std::string>{"Actor.setGlobalPosition 0 1 0"}));
    EXPECT_EQ(body.GetInterpolationNode()->teleported, 0);
    body.SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(body.GetInterpolationNode()->teleported, 1);
}

TEST_F(RigidbodyTest, InterpolationNodeExistsWhileInterpolatedAndSimulated)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    EXPECT_EQ(body.GetInterpolationNode(), nullptr);
    body.SetInterpolation(Rigidbody::kExtrapolate);
    ASSERT_NE(body.GetInterpolationNode(), nullptr);
    // The manager reaches interpolated bodies through this list, so a node has to be linked while
    // it exists and unlinked when it goes.
    EXPECT_EQ(GetPhysicsManager().GetInterpolatedBodies().Front(), body.GetInterpolationNode());
    EXPECT_EQ(body.GetInterpolationNode()->teleported, 1);
    go->Deactivate(0);
    EXPECT_EQ(body.GetInterpolationNode(), nullptr);
    EXPECT_TRUE(GetPhysicsManager().GetInterpolatedBodies().IsEmpty());
    go->Activate();
    EXPECT_NE(body.GetInterpolationNode(), nullptr);
    body.SetInterpolation(Rigidbody::kNoInterpolation);
    EXPECT_EQ(body.GetInterpolationNode(), nullptr);
}

TEST_F(RigidbodyTest, ActorGroupFollowsTheCollisionMessages)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    struct Case
    {
        // Stay messages win over enter and exit, so having both gives group 2. Other messages
        // don't count. The last row also shows the group falling back from 2 to 0.
        UInt32 mask;
        UInt16 group;
    } cases[] = {{0, 0}, {kHasCollisionEnterExit, 1}, {kHasCollisionStay, 2},
                 {kHasCollisionStay | kHasCollisionEnterExit, 2}, {kHasOnAnimatorMove, 0}};
    for (const Case& c : cases)
    {
        body.SupportedMessagesDidChange(c.mask);
        EXPECT_EQ(body.GetActor()->getGroup(), c.group) << c.mask;
    }
}

TEST_F(RigidbodyTest, ConsistencyRaisesTinyMasses)
{
    struct Case
    {
        // NaN has to be raised as well. A plain "mass < 1e-7" test would let it through, since any
        // such comparison with NaN is false. The limit itself, 1e-7, is kept as it is.
        float mass, expected;
    } cases[] = {{0.0f, 1e-7f}, {-3.0f, 1e-7f}, {1e-8f, 1e-7f}, {1e-7f, 1e-7f}, {2.0f, 2.0f}, {NAN, 1e-7f}};
    Rigidbody& body = MakeObject<Rigidbody>();
    for (const Case& c : cases)
    {
        body.m_Mass = c.mass;
        body.CheckConsistency();
        EXPECT_FLOAT_EQ(body.m_Mass, c.expected) << c.mass;
    }
}

TEST_F(RigidbodyTest, ResetRestoresTheDefaultsOnTheActor)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    // The settings changed here are moved off their defaults first; otherwise a Reset that did
    // nothing could pass the checks on them.
    body.SetMass(7.0f);
    body.SetDrag(1.0f);
    body.SetUseGravity(false);
    body.SetIsKinematic(true);
    body.SetConstraints(0x7e);
    body.SetInterpolation(Rigidbody::kInterpolate);
    body.Reset();
    EXPECT_FLOAT_EQ(body.m_Mass, 1.0f);
    EXPECT_FLOAT_EQ(body.GetDrag(), 0.0f);
    EXPECT_FLOAT_EQ(body.GetAngularDrag(), 0.05f);
    EXPECT_TRUE(body.GetUseGravity());
    EXPECT_FALSE(body.GetIsKinematic());
    EXPECT_EQ(body.GetConstraints(), 0);
    EXPECT_EQ(body.GetInterpolation(), 0);
    EXPECT_EQ(body.GetInterpolationNode(), nullptr);
    // The fields alone aren't enough: the actor holds its own copies of these settings, and Reset
    // has to bring them back in line.
    physics3d::Actor* actor = body.GetActor();
    EXPECT_FALSE(actor->readBodyFlag(physics3d::kBodyKinematic));
    EXPECT_FALSE(actor->readBodyFlag(physics3d::kBodyDisableGravity));
    EXPECT_FALSE(actor->readBodyFlag(0x2));
    EXPECT_FLOAT_EQ(actor->getLinearDamping(), 0.0f);
    EXPECT_FLOAT_EQ(actor->getAngularDamping(), 0.05f);
}

TEST_F(RigidbodyTest, PostLoadFromAFileKeepsTheActorsSettings)
{
    // Mode 1 (read from a file) creates the actor from the fields but does
    // not push them again; other modes apply each in a fixed order.
    GameObject& go = MakeGameObject("Body");
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    go.AttachComponent(*body);
    StartRecording();
    body->PostLoad(0);
    std::vector<std::string> ops;
    // Placing the actor isn't a setting and is accepted in both modes, so it is left out of the
    // ordered list.
    for (const physics3d::LogEntry& entry : GetPhysicsSDK()->log())
        if (entry.object == body->GetActor() && entry.op != "Actor.setGlobalPose")
            ops.push_back(entry.op);
    // The body has no shapes, so setting the mass brings the zero centre and unit inertia with it.
    // A clearBodyFlag followed by wakeUp is what switching gravity on records.
    EXPECT_EQ(ops, (std::vector<std::string>{"Actor.clearBodyFlag", "Actor.setMass",
                                              "Actor.setCMassOffsetLocalPosition", "Actor.setMassSpaceInertiaTensor",
                                              "Actor.setLinearDamping", "Actor.setAngularDamping",
                                              "Actor.clearBodyFlag", "Actor.wakeUp", "Actor.clearBodyFlag"}));
    StartRecording();
    body->PostLoad(1);
    // Looks at the whole log and not just at this actor, so a setting pushed anywhere in the kit
    // fails.
    for (const physics3d::LogEntry& entry : GetPhysicsSDK()->log())
        EXPECT_TRUE(entry.op == "Actor.setGlobalPose") << entry.op;
    DestroyObjectChecked(body);
}

TEST_F(RigidbodyTest, RemovingTheBodyMakesItsCollidersStaticWhileTheComponentStillExists)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    BoxCollider& box = AddComponent<BoxCollider>(*go);
    ASSERT_EQ(box.GetAttachedRigidbody(), &body);
    // Called on the component itself, while its object stays active. The collider must therefore
    // keep a shape, but on a static actor, as the body's own actor is no longer there for it.
    body.Deactivate(2);
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    EXPECT_FALSE(box.GetShape()->getActor().isDynamic());
    DestroyObjectChecked(&body);
    // The shape had already left the body's actor, so destroying the component must not take it
    // along.
    EXPECT_NE(box.GetShape(), nullptr);
}

TEST_F(RigidbodyTest, DeepHierarchiesUseTheLastWriteBackList)
{
    Transform* parent = nullptr;
    // Builds 64 nested links, so the object below them has 64 ancestors. A root goes in list 0,
    // which would put this body in list 64; it is held at 63 instead, and a warning is logged.
    for (int depth = 0; depth < 64; ++depth)
        parent = &TransformOf(MakeGameObject("Link", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), parent));
    GameObject& deep = MakeGameObject("Deep", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), parent);
    // Has to exist before the body is added, because the warning comes while it is being attached.
    LogCapture log;
    Rigidbody& body = AddComponent<Rigidbody>(deep);
    EXPECT_TRUE(log.Contains("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"));
    EXPECT_EQ(GetPhysicsManager().GetDepthList(63).Front(), &body.GetDepthListNode());
}

TEST_F(RigidbodyTest, CollisionDetectionModeRebuildsTheShapesWithSkeletons)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    SphereCollider& sphere = AddComponent<SphereCollider>(*go);
    ASSERT_EQ(sphere.GetShape()->getCCDSkeleton(), nullptr);
    body.SetCollisionDetectionMode(Rigidbody::kContinuous);
    // The shape is fetched again after each change of mode, since the rebuild replaces it and an
    // earlier pointer would be stale.
    ASSERT_NE(sphere.GetShape(), nullptr);
    EXPECT_NE(sphere.GetShape()->getCCDSkeleton(), nullptr);
    EXPECT_FALSE(sphere.GetShape()->getFlag(physics3d::kShapeDynamicCCD));
    body.SetCollisionDetectionMode(Rigidbody::kContinuousDynamic);
    EXPECT_TRUE(sphere.GetShape()->getFlag(physics3d::kShapeDynamicCCD));
    // The rebuild made a skeleton for the new shape, so a count of one shows that the previous one
    // was released. Setting the same mode again, below, must not rebuild anything.
    EXPECT_EQ(GetPhysicsSDK()->getNbCCDSkeletons(), 1u);
    StartRecording();
    body.SetCollisionDetectionMode(Rigidbody::kContinuousDynamic);
    EXPECT_TRUE(KitCalls("Actor.createShape").empty());
    body.SetCollisionDetectionMode(Rigidbody::kDiscrete);
    EXPECT_EQ(sphere.GetShape()->getCCDSkeleton(), nullptr);
    EXPECT_EQ(GetPhysicsSDK()->getNbCCDSkeletons(), 0u);
}

// The root-motion record handed to "OnAnimatorMoveBuiltin" as an Animator would.
void SendRootMotion(GameObject& go, AnimatorMoveData& motion)
{
    // The message carries a pointer to the caller's record, not a copy, which is how the
    // receiver's handled mark gets back to the test.
    MessageData data = MessageData::Pointer(&motion, kMessageParameterRootMotion);
    go.SendMessageAny(kOnAnimatorMoveBuiltin, data);
}

TEST_F(RigidbodyTest, RootMotionMovesAKinematicBody)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go, Vector3f(1.0f, 0.0f, 0.0f));
    body.SetIsKinematic(true);
    AnimatorMoveData motion;
    // The position is a step added to the current one: (1, 0, 0) + (0, 0, 2) gives the target 1 0
    // 2. The rotation is a full orientation and is passed on as it is.
    motion.deltaPosition = Vector3f(0.0f, 0.0f, 2.0f);
    motion.rotation = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    StartRecording();
    SendRootMotion(*go, motion);
    EXPECT_TRUE(motion.handled);
    EXPECT_EQ(CallsOn(body.GetActor(), "Actor.moveGlobalPosition"),
              (std::vector<std::string>{"Actor.moveGlobalPosition 1 0 2"}));
    EXPECT_EQ(CallsOn(body.GetActor(), "Actor.moveGlobalOrientationQuat"),
              (std::vector<std::string>{"Actor.moveGlobalOrientationQuat 0 0.707107 0 0.707107"}));

    // A record already handled is left alone.
    StartRecording();
    SendRootMotion(*go, motion);
    EXPECT_TRUE(CallsOn(body.GetActor()).empty());
}

TEST_F(RigidbodyTest, RootMotionGivesADynamicBodyTheAnimationVelocityAndPartOfGravity)
{
    // A body turned a quarter about y: local x is world -z.
    const Quaternionf turn(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    GameObject& go = MakeGameObject("Body", Vector3f(0.0f, 0.0f, 0.0f), turn);
    Rigidbody& body = AddComponent<Rigidbody>(go);
    body.SetVelocity(Vector3f(0.0f, -4.0f, 0.0f));
    const float inverseDelta = GetTimeManager().GetInvDeltaTime();
    AnimatorMoveData motion;
    // One unit up plus one along the body's local x, which the turn points to world -z. Divided by
    // the step, this is the animation's velocity. With an inverse step of 50, for example, y would
    // be 0.25 * -4 + 0.75 * 50 = 36.5 and z would be -50.
    motion.deltaPosition = Vector3f(0.0f, 1.0f, 0.0f) + Vector3f(0.0f, 0.0f, -1.0f);
    motion.rotation = turn;
    motion.gravityWeight = 0.25f;
    StartRecording();
    SendRootMotion(go, motion);
    EXPECT_TRUE(motion.handled);
    // Velocity x, z from the animation; y = 0.25 physics + 0.75 animation.
    const Vector3f expected(0.0f, 0.25f * -4.0f + 0.75f * inverseDelta, -inverseDelta);
    EXPECT_TRUE(Near(body.GetVelocity(), expected, 1e-3f));
    // Gravity scaled by 1 - w as a force, then the rotation.
    const Vector3f g = GetPhysicsManager().GetGravity() * -0.75f;
    char force[96];
    // Formatted with %g because the comparison is between strings; both sides must round the
    // numbers alike.
    std::snprintf(force, sizeof(force), "Actor.addForce %g %g %g 0 1", g.x, g.y, g.z);
    EXPECT_EQ(CallsOn(body.GetActor(), "Actor.addForce"), (std::vector<std::string>{force}));
    EXPECT_EQ(CallsOn(body.GetActor(), "Actor.setGlobalOrientationQuat").size(), 1u);

    body.SetUseGravity(false);
    // Has to be cleared, or the body would skip the record and the check below would pass for the
    // wrong reason. With gravity off there is no pull to cancel, so no force is added.
    motion.handled = false;
    StartRecording();
    SendRootMotion(go, motion);
    EXPECT_TRUE(CallsOn(body.GetActor(), "Actor.addForce").empty());
}

TEST_F(RigidbodyTest, AKinematicMoveReachesItsTargetInOneStepAndWritesBack)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    AddComponent<BoxCollider>(*go);
    body.SetIsKinematic(true);
    body.MovePosition(Vector3f(0.5f, 0.0f, 0.0f));
    RunFixedSteps(1);
    EXPECT_TRUE(Near(body.GetPosition(), Vector3f(0.5f, 0.0f, 0.0f)));
    // The body was moved directly, so the simulation leads and the step has to carry the new
    // position to the transform.
    EXPECT_TRUE(Near(TransformOf(*go).GetPosition(), Vector3f(0.5f, 0.0f, 0.0f)));

    // Moved through its transform, the step leaves the transform alone.
    TransformOf(*go).SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    EXPECT_TRUE(body.GetTransformDrivesKinematic());
    RunFixedSteps(2);
    EXPECT_TRUE(Near(TransformOf(*go).GetPosition(), Vector3f(0.0f, 3.0f, 0.0f)));
    EXPECT_TRUE(Near(body.GetPosition(), Vector3f(0.0f, 3.0f, 0.0f)));
}

TEST_F(RigidbodyTest, ComponentsOutlivingTheKitLetGoOfItsObjects)
{
    GameObject* go;
    Rigidbody& body = MakeBody(go);
    AddComponent<BoxCollider>(*go);
    GameObject& still = MakeGameObject("Static");
    AddComponent<SphereCollider>(still);
    // Shuts the kit down while bodies and colliders still exist. Deactivating and destroying them
    // afterwards must not reach into actors or shapes that went with it.
    CleanupPhysics();
    go->Deactivate(0);
    DestroyObjectChecked(&body);
    DestroyObjectChecked(go);
    DestroyObjectChecked(&still);
    // The test took the kit down itself, so it starts it again to end in the state it began in.
    physicstest::StartPhysicsForTest();
}

class ConstantForceTest : public physicstest::PhysicsTest
{
};

TEST_F(ConstantForceTest, PushesItsBodyWithFourForcesEveryFixedStep)
{
    GameObject& go = MakeGameObject("Pushed");
    Rigidbody& body = AddComponent<Rigidbody>(go);
    ConstantForce* force = CreateObjectFromCode<ConstantForce>();
    // Two of the four vectors stay zero, yet all four calls are expected, in this fixed order and
    // each with mode 0.
    force->m_Force = Vector3f(1.0f, 0.0f, 0.0f);
    force->m_RelativeTorque = Vector3f(0.0f, 0.0f, 2.0f);
    go.AttachComponent(*force);
    StartRecording();
    // Runs the fixed-step behaviours without stepping the physics, so the log holds what the
    // component itself asked for.
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(CallsOn(body.GetActor(), "Actor.add"),
              (std::vector<std::string>{"Actor.addForce 1 0 0 0 1", "Actor.addLocalForce 0 0 0 0 1",
                                        "Actor.addTorque 0 0 0 0 1", "Actor.addLocalTorque 0 0 2 0 1"}));

    // A zero force still calls all four (each wakes the body).
    force->Reset();
    StartRecording();
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(CallsOn(body.GetActor(), "Actor.add").size(), 4u);

    // The component has no need to know about kinematic bodies: the body's own force methods drop
    // the calls.
    body.SetIsKinematic(true);
    StartRecording();
    GetFixedBehaviourManager().Update();
    EXPECT_TRUE(CallsOn(body.GetActor(), "Actor.add").empty());
}

TEST_F(ConstantForceTest, WithoutABodyReportsEveryFixedStepUntilDisabled)
{
    GameObject& go = MakeGameObject("Alone");
    ConstantForce& force = AddComponent<ConstantForce>(go);
    // Capturing starts after the component is added, so the count covers just the two updates. Two
    // reports show that the message is repeated and not limited to the first step.
    LogCapture log;
    GetFixedBehaviourManager().Update();
    GetFixedBehaviourManager().Update();
    int reports = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.find("ConstantForce requires a Rigidbody component, but non is present.") !=
            std::string::npos)
            ++reports;
    EXPECT_EQ(reports, 2);
    force.SetEnabled(false);
    // Drops the two earlier reports, so that a count of zero speaks for the disabled update alone.
    log.Clear();
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(log.Count(), 0u);
}
} // namespace rigidbodytests
