/*
 * Steps live scenes holding jointed bodies and compares their motion, breakage and recorded calls
 * with hand-computed numbers. The fixture's tests build actors through body(), fill in a joint
 * descriptor, create the joint and advance in steps of 1/60 s before reading poses or joint state.
 * Where only one actor slot is filled, the joint ties that body to the world, and the anchor and
 * axes of the empty slot are in world coordinates. The descriptor table needs no stepping, so it
 * runs on an SDK of its own.
 */
#include "Platform/Physics3D/Physics3DJoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace physics3d;

namespace Physics3DJointTests
{
using physics3dtest::Errors;

// Logs each break report, and its return value decides the joint's fate: true lets the scene drop
// the joint after the callback, false leaves it in place in the broken state. Once dropped, a
// logged pointer serves only for comparing addresses.
struct Breaks : UserNotify
{
    std::vector<std::pair<Joint*, float>> seen;
    bool release = true;
    bool onJointBreak(float impulse, Joint& joint) override
    {
        seen.push_back({&joint, impulse});
        return release;
    }
};

struct Physics3DJoints : physics3dtest::SceneTest
{

    // The actor descriptor points at the local b, so it must be used before this returns;
    // createActor is called while both are alive.
    Actor* body(Vec3 p, float mass = 1)
    {
        BodyDesc b;
        b.mass = mass;
        ActorDesc a;
        a.globalPose.p = p;
        a.body = &b;
        ShapeDesc s;
        s.dimensions = {0.5f, 0.1f, 0.5f};
        a.shapes.push_back(s);
        return scene->createActor(a);
    }
};

TEST_F(Physics3DJoints, MotorTurnsAHingeAtItsTargetSpeed)
{
    // With no gravity, only the joint's own motor, limit or spring changes the spin.
    scene->setGravity({0, 0, 0});
    Actor* wheel = body({0, 0, 0});
    RevoluteJointDesc d;
    d.actor[0] = wheel;
    d.localAxis[0] = d.localAxis[1] = {0, 1, 0};
    d.localNormal[0] = d.localNormal[1] = {1, 0, 0};
    d.flags = kRevoluteMotorEnabled;
    d.motor.velTarget = 3.14159265f;
    d.motor.maxForce = 100;
    Joint* j = scene->createJoint(d);
    ASSERT_NE(j, nullptr);
    // Sixty steps make one second, time enough to reach half a turn a second.
    for (int i = 0; i < 60; ++i) scene->simulate(1.0f / 60);
    EXPECT_NEAR(j->getVelocity(), 3.14159265f, 0.05f);
    EXPECT_NEAR(wheel->getAngularVelocity().y, 3.14159265f, 0.05f);  // body 0 turns about its axis
    EXPECT_NEAR(wheel->getGlobalPose().p.x, 0, 1e-3f);  // the hinge holds the centre
    // Without the motor it spins on freely; limits stop it.
    RevoluteJointDesc saved;
    ASSERT_TRUE(j->saveToDesc(saved));
    EXPECT_EQ(saved.motor.velTarget, d.motor.velTarget);
    // Assigning the flags, not or-ing them in, switches the motor off as the limit comes on. The
    // wheel has been turning for a second by now, so the limit has to bring it back into range and
    // not just hold it there.
    saved.flags = kRevoluteLimitEnabled;
    saved.limit.low.value = -0.1f;
    saved.limit.high.value = 0.1f;
    ASSERT_TRUE(j->loadFromDesc(saved));
    for (int i = 0; i < 120; ++i) scene->simulate(1.0f / 60);
    EXPECT_LE(std::fabs(j->getAngle()), 0.15f);
    // A spring pulls the angle to its target.
    saved.flags = kRevoluteSpringEnabled;
    // Stiffness, damping and target angle. The limit flag is gone again, or 0.1 would keep the
    // wheel from 0.5. With no gravity to balance, the spring settles on the target itself, without
    // an offset.
    saved.spring = {20, 2, 0.5f};
    ASSERT_TRUE(j->loadFromDesc(saved));
    for (int i = 0; i < 300; ++i) scene->simulate(1.0f / 60);
    EXPECT_NEAR(j->getAngle(), 0.5f, 0.02f);
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Physics3DJoints, ForceLimitBreaksTheJointWithANotifyReport)
{
    Actor* hanging = body({0, 5, 0});
    FixedJointDesc d;
    d.actor[0] = hanging;
    d.localAnchor[1] = {0, 5, 0};  // the world side
    d.maxForce = 5;                 // below its weight
    d.userData = &errors;
    Breaks breaks;
    scene->setUserNotify(&breaks);
    // The control case: the same joint with no practical force limit must outlive the weak one
    // under the same load.
    Joint* strong = nullptr;
    {
        FixedJointDesc s = d;
        s.maxForce = FLT_MAX;
        s.actor[0] = body({3, 5, 0});
        // Body and world anchor move together, so this joint starts with no error to correct.
        s.localAnchor[1] = {3, 5, 0};
        strong = scene->createJoint(s);
    }
    Joint* weak = scene->createJoint(d);
    ASSERT_NE(weak, nullptr);
    EXPECT_EQ(weak->getState(), kJointSimulating);
    // One step is enough: holding 1 kg takes 9.81, above the limit of 5.
    scene->simulate(1.0f / 60);
    ASSERT_EQ(breaks.seen.size(), 1u);
    EXPECT_EQ(breaks.seen[0].first, weak);
    // The reported value is a force and not force times step, which would be 9.81 / 60 = 0.16.
    EXPECT_NEAR(breaks.seen[0].second, 9.81f, 0.5f);  // the force that broke it
    EXPECT_EQ(scene->getNbJoints(), 1u);              // released after the report
    EXPECT_EQ(scene->getJoints()[0].get(), strong);
    // Half a second of free fall drops about 1.2, from 5 to near 3.8, well below the bound.
    for (int i = 0; i < 30; ++i) scene->simulate(1.0f / 60);
    EXPECT_LT(hanging->getGlobalPose().p.y, 4.5f);
    EXPECT_NEAR(strong->getActor(0)->getGlobalPose().p.y, 5, 0.01f);
}

TEST_F(Physics3DJoints, UnreleasedBreaksAndReleasedActorsLeaveBrokenJoints)
{
    Breaks breaks;
    breaks.release = false;
    scene->setUserNotify(&breaks);
    FixedJointDesc d;
    d.actor[0] = body({0, 5, 0});
    d.localAnchor[1] = {0, 5, 0};
    d.maxTorque = 1e-3f;
    d.localAnchor[0] = {2, 0, 0};  // off centre: the weight twists it
    Joint* j = scene->createJoint(d);
    scene->simulate(1.0f / 60);
    // Reading j is allowed here only because the callback returned false, which kept the joint in
    // the scene.
    EXPECT_EQ(j->getState(), kJointBroken);
    EXPECT_EQ(breaks.seen.size(), 1u);

    DistanceJointDesc rope;
    rope.actor[0] = body({5, 5, 0});
    rope.actor[1] = body({5, 3, 0});
    Joint* r = scene->createJoint(rope);
    // Releasing an actor does not release its joints: the joint stays, broken, with that slot set
    // to null.
    scene->releaseActor(r->getActor(1));
    EXPECT_EQ(r->getState(), kJointBroken);
    EXPECT_EQ(r->getActor(1), nullptr);
    EXPECT_EQ(breaks.seen.size(), 1u);  // no report for a released actor
    // Broken joints still count in the scene until they are released one by one.
    scene->releaseJoint(r);
    scene->releaseJoint(j);
    EXPECT_EQ(scene->getNbJoints(), 0u);
}

TEST_F(Physics3DJoints, DistanceSpringHoldsTheRange)
{
    DistanceJointDesc d;
    d.actor[0] = body({0, 5, 0});
    // The body starts 2 below the anchor, 1 beyond the maximum, so the spring first has to pull it
    // up. At rest it stretches by weight over stiffness, 9.81 / 200 = 0.049, which puts the body
    // at y = 5.951.
    d.localAnchor[1] = {0, 7, 0};
    d.maxDistance = 1;
    d.spring = {200, 10, 0};
    d.flags = kDistanceMaxEnabled | kDistanceMinEnabled | kDistanceSpringEnabled;
    ASSERT_NE(scene->createJoint(d), nullptr);
    for (int i = 0; i < 300; ++i) scene->simulate(1.0f / 60);
    // It hangs just past the maximum: the spring carries its weight.
    EXPECT_NEAR(d.actor[0]->getGlobalPose().p.y, 7 - 1 - 9.81f / 200, 0.02f);
}

TEST_F(Physics3DJoints, SixDegreeMotionsLockLimitAndFree)
{
    scene->setGravity({0, 0, 0});
    struct Row
    {
        int linear, twist;
        bool moves, turnsFar;
    };
    const Row rows[] = {
        {kMotionLocked, kMotionLocked, false, false},
        {kMotionLocked, kMotionLimited, false, false},  // twist within +-0.2
        {kMotionLocked, kMotionFree, false, true},
        {kMotionFree, kMotionFree, true, true},
    };
    for (const Row& row : rows)
    {
        Actor* a = body({0, 0, 0});
        D6JointDesc d;
        d.actor[0] = a;
        d.localAxis[0] = d.localAxis[1] = {1, 0, 0};
        d.localNormal[0] = d.localNormal[1] = {0, 1, 0};
        d.xMotion = d.yMotion = d.zMotion = row.linear;
        d.swing1Motion = d.swing2Motion = kMotionLocked;
        d.twistMotion = row.twist;
        d.twistLimit.low.value = -0.2f;
        d.twistLimit.high.value = 0.2f;
        Joint* j = scene->createJoint(d);
        ASSERT_NE(j, nullptr);
        // After one second a free axis has moved about 1 and a free twist has turned about 2 rad,
        // far over the thresholds of 0.1 and 0.5. A twist stopped at 0.2 stays well under.
        a->setLinearVelocity({0, 1, 0});
        a->setAngularVelocity({2, 0, 0});  // about the twist axis
        for (int i = 0; i < 60; ++i) scene->simulate(1.0f / 60);
        Pose p = a->getGlobalPose();
        EXPECT_EQ(std::fabs(p.p.y) > 0.1f, row.moves) << row.linear << " " << row.twist;
        // With both swings locked the rotation is purely about x, so q.x = sin(a/2) and q.w =
        // cos(a/2). The absolute values make q and -q give the same angle: 2 rad gives atan2(0.84,
        // 0.54) = 1, doubled to 2.
        float twist = 2 * std::atan2(std::fabs(p.q.x), std::fabs(p.q.w));
        EXPECT_EQ(twist > 0.5f, row.turnsFar) << row.linear << " " << row.twist;
        // Each row cleans up, so the next body can start at the same origin without touching this
        // one.
        scene->releaseJoint(j);
        scene->releaseActor(a);
    }
    EXPECT_TRUE(errors.messages.empty());
}

TEST(Physics3DJointDescs, ValidityTable)
{
    Errors errors;
    SDK sdk(nullptr, &errors);
    Scene* scene = sdk.createScene(SceneDesc{});
    BodyDesc b;
    b.mass = 1;
    ActorDesc a;
    a.body = &b;
    a.shapes.emplace_back();
    Actor* actor = scene->createActor(a);
    // Every case starts from a fresh descriptor with one actor and applies its own change. The
    // first call below changes nothing and shows that the base is valid, so a refusal comes from
    // the change.
    auto revolute = [&](auto change) {
        RevoluteJointDesc d;
        d.actor[0] = actor;
        change(d);
        return d.isValid();
    };
    auto d6 = [&](auto change) {
        D6JointDesc d;
        d.actor[0] = actor;
        change(d);
        return d.isValid();
    };
    EXPECT_TRUE(revolute([](RevoluteJointDesc&) {}));
    EXPECT_FALSE(revolute([](RevoluteJointDesc& d) { d.actor[0] = nullptr; }));  // two worlds
    EXPECT_FALSE(revolute([](RevoluteJointDesc& d) { d.projectionAngle = 0.01f; }));
    EXPECT_FALSE(revolute([](RevoluteJointDesc& d) { d.limit.low.restitution = 2; }));
    EXPECT_FALSE(revolute([](RevoluteJointDesc& d) { d.limit.low.value = 1; }));  // low above high
    EXPECT_FALSE(revolute([](RevoluteJointDesc& d) { d.motor.maxForce = -1; }));
    EXPECT_FALSE(revolute([](RevoluteJointDesc& d) { d.spring.damper = -1; }));
    EXPECT_FALSE(revolute([](RevoluteJointDesc& d) { d.maxForce = 0; }));
    // A swing of 3 is below pi and passes because the other swing is limited too; beside a free
    // swing, even 2 is refused, being above pi / 2 = 1.57.
    EXPECT_TRUE(d6([](D6JointDesc& d) {
        d.swing1Motion = d.swing2Motion = d.twistMotion = kMotionLimited;
        d.swing1Limit.value = 3;
        d.twistLimit.low.value = -1;
    }));
    EXPECT_FALSE(d6([](D6JointDesc& d) {
        d.swing1Motion = kMotionLimited;
        d.swing1Limit.value = 4;  // above pi
    }));
    EXPECT_FALSE(d6([](D6JointDesc& d) {
        d.swing1Motion = kMotionLimited;  // beside a free swing: a quarter turn at most
        d.swing1Limit.value = 2;
    }));
    EXPECT_FALSE(d6([](D6JointDesc& d) {
        d.twistMotion = kMotionLimited;
        d.twistLimit.low.value = 1;
    }));
    EXPECT_FALSE(d6([](D6JointDesc& d) {
        d.flags = kD6SlerpDrive;
        d.twistMotion = kMotionLocked;
    }));
    DistanceJointDesc dist;
    // Filling the second slot alone is enough; the first is then the world side.
    dist.actor[1] = actor;
    dist.minDistance = 1;
    dist.maxDistance = 0.5f;  // an inverted range still passes
    EXPECT_TRUE(dist.isValid());
    dist.spring.spring = -1;
    EXPECT_FALSE(dist.isValid());
    EXPECT_EQ(scene->createJoint(dist), nullptr);
    // Comparing the whole list also shows that the isValid calls above reported nothing.
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"createJoint: invalid joint descriptor"}));
}

TEST_F(Physics3DJoints, CallsAreRecordedWithTheirValues)
{
    Actor* a = body({0, 0, 0});
    // Switched on after the body exists, so the log starts with the joint's creation.
    sdk.setRecording(true);
    RevoluteJointDesc d;
    d.actor[0] = a;
    d.flags = kRevoluteSpringEnabled;
    d.spring = {2, 0.5f, 1};
    d.maxForce = 10;
    Joint* j = scene->createJoint(d);
    j->setBreakable(3, 4);
    scene->releaseJoint(j);
    const auto& log = sdk.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].op, "Scene.createJoint");
    // Guards the fixed positions read below, the highest being 34. The log stores plain floats in
    // a set order, so adding or moving a recorded field shifts these indices.
    ASSERT_GE(log[0].values.size(), 36u);
    EXPECT_EQ(log[0].values[0], float(int(JointType::Revolute)));
    EXPECT_EQ(log[0].values[2], 10);
    EXPECT_EQ(log[0].values[22], float(kRevoluteSpringEnabled));
    EXPECT_EQ((std::vector<float>(log[0].values.begin() + 32, log[0].values.begin() + 35)),
              (std::vector<float>{2, 0.5f, 1}));
    EXPECT_EQ(log[1].op, "Joint.setBreakable");
    EXPECT_EQ(log[1].values, (std::vector<float>{3, 4}));
    EXPECT_EQ(log[2].op, "Scene.releaseJoint");
}
}  // namespace Physics3DJointTests
