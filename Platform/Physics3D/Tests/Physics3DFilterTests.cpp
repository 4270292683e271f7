// Pair filtering, triggers, sleeping next to kinematic bodies and breaking
// distance joints.
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Tests/Physics3DTestSupport.h"
#include "Platform/Physics3D/Physics3DJoint.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

using namespace physics3d;

namespace Physics3DFilterTests
{
using physics3dtest::Errors;
using physics3dtest::Contacts;
using physics3dtest::Triggers;

struct Breaks : UserNotify
{
    std::vector<std::pair<Joint*, float>> seen;
    bool onJointBreak(float impulse, Joint& joint) override
    {
        seen.push_back({&joint, impulse});
        return false;
    }
};

enum class Kind
{
    Static,
    Kinematic,
    Dynamic
};

struct Physics3DFilter : physics3dtest::SceneTest
{

    Actor* box(Kind kind, Vec3 p, Vec3 half, uint32_t shapeFlags = 0, float mass = 1)
    {
        BodyDesc b;
        b.mass = mass;
        b.kinematic = kind == Kind::Kinematic;
        ActorDesc a;
        a.globalPose.p = p;
        a.body = kind == Kind::Static ? nullptr : &b;
        ShapeDesc s;
        s.dimensions = half;
        s.flags = shapeFlags;
        a.shapes.push_back(s);
        return scene->createActor(a);
    }
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i) scene->simulate(1.0f / 50);
    }
};

// Actor flag 1 parts an actor from trigger pairs as from solid ones, on either
// side; clearing it lets the pair report again.
TEST_F(Physics3DFilter, DisabledCollisionPartsTheActorFromTriggers)
{
    Triggers triggers;
    scene->setUserTriggerReport(&triggers);
    scene->setGravity({0, 0, 0});
    struct Row
    {
        const char* name;
        Kind zone;          // the actor holding the trigger shape
        bool flagOnMover;   // else on the trigger's actor
    };
    for (const Row& row : {Row{"mover off, static trigger", Kind::Static, true},
                           Row{"mover off, body trigger", Kind::Kinematic, true},
                           Row{"trigger's body off", Kind::Kinematic, false}})
    {
        Actor* zone = box(row.zone, {0, 0, 0}, {1, 1, 1}, kShapeTrigger);
        Actor* mover = box(Kind::Dynamic, {0, 5, 0}, {0.5f, 0.5f, 0.5f});
        (row.flagOnMover ? mover : zone)->raiseActorFlag(kActorDisableCollision);
        triggers.status.clear();
        run(1);
        mover->setGlobalPosition({0, 0, 0});
        run(3);
        EXPECT_TRUE(triggers.status.empty()) << row.name;
        (row.flagOnMover ? mover : zone)->clearActorFlag(kActorDisableCollision);
        run(1);
        EXPECT_EQ(triggers.status, (std::vector<uint32_t>{kTriggerEnter})) << row.name;
        scene->releaseActor(zone);
        scene->releaseActor(mover);
    }
    EXPECT_TRUE(errors.messages.empty());
}

// Only pairs with a dynamic body collide and report; triggers keep their own rule
// (a kinematic body entering a static trigger reports, a static box does not).
TEST_F(Physics3DFilter, PairsWithoutADynamicBodyNeverMeet)
{
    Contacts contacts;
    Triggers triggers;
    scene->setUserContactReport(&contacts);
    scene->setUserTriggerReport(&triggers);
    scene->setActorGroupPairFlags(0, 0, kContactStart | kContactTouch | kContactEnd);
    scene->setGravity({0, 0, 0});
    struct Row
    {
        const char* name;
        Kind a, b;
        uint32_t aShape;  // a's shape flags
        bool contacts, triggers;
    };
    for (const Row& row : {Row{"static and static", Kind::Static, Kind::Static, 0, false, false},
                           Row{"static and kinematic", Kind::Static, Kind::Kinematic, 0, false, false},
                           Row{"kinematic and kinematic", Kind::Kinematic, Kind::Kinematic, 0, false, false},
                           Row{"static and dynamic", Kind::Static, Kind::Dynamic, 0, true, false},
                           Row{"kinematic and dynamic", Kind::Kinematic, Kind::Dynamic, 0, true, false},
                           Row{"kinematic in a static trigger", Kind::Static, Kind::Kinematic, kShapeTrigger, false,
                               true},
                           Row{"static in a static trigger", Kind::Static, Kind::Static, kShapeTrigger, false, false}})
    {
        Actor* a = box(row.a, {0, 0, 0}, {1, 1, 1}, row.aShape);
        Actor* b = box(row.b, {0, 5, 0}, {0.5f, 0.5f, 0.5f});
        if (row.b == Kind::Kinematic)
            b->moveGlobalPosition({0, 1.2f, 0});  // moved into a
        else
            b->setGlobalPosition({0, 1.2f, 0});
        contacts.events.clear();
        triggers.status.clear();
        run(5);
        EXPECT_EQ(!contacts.events.empty(), row.contacts) << row.name;
        EXPECT_EQ(!triggers.status.empty(), row.triggers) << row.name;
        scene->releaseActor(a);
        scene->releaseActor(b);
    }
    // A kinematic body made dynamic where it stands meets what it overlaps.
    box(Kind::Static, {0, 0, 0}, {1, 1, 1});
    Actor* k = box(Kind::Kinematic, {0, 1.2f, 0}, {0.5f, 0.5f, 0.5f});
    contacts.events.clear();
    run(2);
    EXPECT_TRUE(contacts.events.empty());
    k->clearBodyFlag(kBodyKinematic);
    run(1);
    ASSERT_FALSE(contacts.events.empty());
    EXPECT_TRUE(contacts.events[0] & kContactStart);
    EXPECT_TRUE(errors.messages.empty());
}

// A box resting on a kinematic body that stands still falls asleep as on static
// ground; moving the kinematic body (a target or a new pose) wakes it.
TEST_F(Physics3DFilter, BodiesRestingOnAStillKinematicBodySleep)
{
    Actor* ground = nullptr;
    Actor* resting = nullptr;
    auto stepsToSleep = [&](Kind groundKind) {
        ground = box(groundKind, {0, 0, 0}, {5, 0.5f, 5});
        resting = box(Kind::Dynamic, {0, 1.0f, 0}, {0.5f, 0.5f, 0.5f});
        int steps = 0;
        for (; steps < 600 && !resting->isSleeping(); ++steps) run(1);
        return steps;
    };
    const int onStatic = stepsToSleep(Kind::Static);
    ASSERT_LT(onStatic, 600);
    scene->releaseActor(ground);
    scene->releaseActor(resting);
    const int onKinematic = stepsToSleep(Kind::Kinematic);
    EXPECT_LE(onKinematic, onStatic + 2);
    ASSERT_TRUE(resting->isSleeping());
    // Targets wake what rests on it, even a mover slower than the sleep speeds; so
    // does a new pose.
    for (int i = 1; i <= 200; ++i)
    {
        ground->moveGlobalPosition({0, i * 0.0005f, 0});
        run(1);
        ASSERT_FALSE(resting->isSleeping()) << i;
    }
    for (int i = 0; i < 600 && !resting->isSleeping(); ++i) run(1);
    ASSERT_TRUE(resting->isSleeping());
    ground->setGlobalPosition({0, -2, 0});
    run(1);
    EXPECT_FALSE(resting->isSleeping());
    run(30);
    EXPECT_LT(resting->getGlobalPose().p.y, 0.5f);  // it fell after the ground
    EXPECT_TRUE(errors.messages.empty());
}

// A spring joint breaks past its force limit like the other joints: once, with the
// report, and it holds no more.
TEST_F(Physics3DFilter, SpringJointBreaksPastItsForceLimit)
{
    Breaks breaks;
    scene->setUserNotify(&breaks);
    struct Row
    {
        const char* name;
        uint32_t flags;
    };
    for (const Row& row : {Row{"spring", kDistanceMaxEnabled | kDistanceMinEnabled | kDistanceSpringEnabled},
                           Row{"hard range", kDistanceMaxEnabled | kDistanceMinEnabled}})
    {
        breaks.seen.clear();
        Actor* weight = box(Kind::Dynamic, {0, 5, 0}, {0.5f, 0.5f, 0.5f}, 0, 10);
        DistanceJointDesc d;
        d.actor[0] = weight;
        d.localAnchor[1] = {0, 5, 0};  // the world side, at the box's centre
        d.maxDistance = 0.5f;
        d.spring = {2, 0.2f, 0};
        d.flags = row.flags;
        d.maxForce = 1;
        Joint* j = scene->createJoint(d);
        ASSERT_NE(j, nullptr) << row.name;
        run(300);
        ASSERT_EQ(breaks.seen.size(), 1u) << row.name;
        EXPECT_EQ(breaks.seen[0].first, j);
        EXPECT_GT(breaks.seen[0].second, 1.0f) << row.name;
        EXPECT_EQ(j->getState(), kJointBroken);
        EXPECT_LT(weight->getGlobalPose().p.y, -50.0f) << row.name;  // nothing holds it
        // Without a limit the same joint holds.
        DistanceJointDesc strong = d;
        strong.actor[0] = box(Kind::Dynamic, {10, 5, 0}, {0.5f, 0.5f, 0.5f}, 0, 10);
        strong.localAnchor[1] = {10, 5, 0};
        strong.maxForce = FLT_MAX;
        strong.spring = {2000, 20, 0};
        Joint* held = scene->createJoint(strong);
        run(100);
        EXPECT_EQ(held->getState(), kJointSimulating) << row.name;
        EXPECT_GT(strong.actor[0]->getGlobalPose().p.y, 4.0f) << row.name;
        EXPECT_EQ(breaks.seen.size(), 1u) << row.name;
        scene->releaseJoint(j);
        scene->releaseJoint(held);
        scene->releaseActor(weight);
        scene->releaseActor(strong.actor[0]);
    }
    EXPECT_TRUE(errors.messages.empty());
}
}  // namespace Physics3DFilterTests
