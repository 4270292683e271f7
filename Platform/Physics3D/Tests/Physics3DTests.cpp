/*
 * Runs small scenes through the physics layer's public calls and checks what comes back: ray hits,
 * resting heights, contact and trigger events, the call log and error messages. A typical test
 * fills descriptors, creates actors from them, steps the scene and reads poses or recorded events.
 * Tests on the fixture get a fresh SDK and scene each, while those that vary contact flags,
 * materials or the allocator build their own SDK inside the test. Expected heights follow from the
 * shape sizes: a box of half height 0.5 on a floor whose top is at 0.5 settles at 1.
 */
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Tests/Physics3DTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace physics3d;

namespace
{
using physics3dtest::Errors;
using physics3dtest::Contacts;
using physics3dtest::Triggers;

struct Physics3DScene : physics3dtest::SceneTest
{

    // Creates an actor with one box. A null body makes it static; a default BodyDesc makes it
    // dynamic, with its mass taken from the descriptor's density.
    Actor* box(Vec3 p, Vec3 half, const BodyDesc* body = nullptr, uint16_t group = 0, uint32_t flags = 0)
    {
        ActorDesc a;
        a.globalPose.p = p;
        a.body = body;
        ShapeDesc s;
        s.dimensions = half;
        s.group = group;
        s.flags = flags;
        a.shapes.push_back(s);
        return scene->createActor(a);
    }
    Actor* sphere(Vec3 p, float r, const BodyDesc* body)
    {
        ActorDesc a;
        a.globalPose.p = p;
        a.body = body;
        ShapeDesc s;
        s.type = ShapeType::Sphere;
        s.radius = r;
        a.shapes.push_back(s);
        return scene->createActor(a);
    }
};

}  // namespace

// Creates the boxes from far to near, so the nearest is the last of the ten and a cast that stops
// at the first box in the list fails. Its face is at 10 - 0.5 = 9.5.
TEST_F(Physics3DScene, RayPicksTheNearestOfManyBoxesExactly)
{
    // A row of boxes along +x at x = 10, 20, ... with half width 0.5; rotated
    // and offset ones off the ray must not steal the hit.
    for (int i = 10; i >= 1; --i) box({10.0f * i, 0, 0}, {0.5f, 0.5f, 0.5f});
    // Spans y from 2 to 4, so a ray along y = 0 passes below it; that is why the cast for all
    // shapes finds 10 hits among 11 boxes.
    box({5, 3, 0}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(scene->raycastClosestShape({0, 0, 0}, {1, 0, 0}, 1000, false, 0xFFFFFFFF, hit));
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);
    EXPECT_FLOAT_EQ(hit.point.x, 9.5f);
    EXPECT_FLOAT_EQ(hit.normal.x, -1.0f);
    EXPECT_EQ(&hit.shape->getActor(), scene->getActors()[9].get());
    EXPECT_EQ(scene->raycastAllShapes({0, 0, 0}, {1, 0, 0}, 1000, false, 0xFFFFFFFF).size(), 10u);
    // The reach ends 0.1 short of the nearest face, so even the closest box must not be reported.
    EXPECT_FALSE(scene->raycastClosestShape({0, 0, 0}, {1, 0, 0}, 9.4f, false, 0xFFFFFFFF, hit));
}

TEST_F(Physics3DScene, ExactHitsOnSpheresAndCapsules)
{
    sphere({0, 0, 10}, 2, nullptr);
    ActorDesc a;
    a.globalPose.p = {10, 0, 0};
    ShapeDesc c;
    c.type = ShapeType::Capsule;
    c.radius = 1;
    c.height = 4;  // caps at y = +-2
    a.shapes.push_back(c);
    scene->createActor(a);
    // Sphere and capsule stand 10 apart in x, so each ray can meet only one of them. The last ray
    // runs 0.5 off the capsule's axis, where the cap of radius 1 reaches sqrt(1 - 0.25) = 0.866
    // below its centre at y = -2; from y = -10 that leaves 7.134.
    struct Row
    {
        Vec3 origin, dir;
        float distance;
    } rows[] = {
        {{0, 0, 0}, {0, 0, 1}, 8},         // sphere front
        {{10, 0, -5}, {0, 0, 1}, 4},       // capsule side
        {{10, 10, 0}, {0, -1, 0}, 7},      // capsule top cap: 10 - (2 + 1)
        {{10, -10, 0.5f}, {0, 1, 0}, 10 - 2 - 0.8660254f},  // bottom cap off axis
    };
    for (const Row& r : rows)
    {
        RaycastHit hit;
        ASSERT_TRUE(scene->raycastClosestShape(r.origin, r.dir, 100, false, ~0u, hit));
        EXPECT_NEAR(hit.distance, r.distance, 1e-5f);
    }
}

// Puts a trigger and a no-ray box in front of a solid one. Without triggers the ray must reach the
// solid box; with them it stops at the trigger's face, 5 - 0.5 = 4.5. The no-ray box is hit in
// neither case.
TEST_F(Physics3DScene, RayPassesTriggersAndNoRayShapes)
{
    box({5, 0, 0}, {0.5f, 0.5f, 0.5f}, nullptr, 0, kShapeTrigger);
    box({7, 0, 0}, {0.5f, 0.5f, 0.5f}, nullptr, 0, kShapeDisableRaycast);
    Actor* behind = box({10, 0, 0}, {0.5f, 0.5f, 0.5f});
    RaycastHit hit;
    ASSERT_TRUE(scene->raycastClosestShape({0, 0, 0}, {1, 0, 0}, 100, false, ~0u, hit));
    EXPECT_EQ(&hit.shape->getActor(), behind);
    ASSERT_TRUE(scene->raycastClosestShape({0, 0, 0}, {1, 0, 0}, 100, true, ~0u, hit));
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    // The group mask skips shapes of groups not asked for.
    scene->getActors()[2]->getShapes()[0]->setGroup(3);
    // The mask clears bit 3, the group just given to the solid box. With triggers off as well
    // nothing is left to hit, and the new group counts without a step in between.
    EXPECT_FALSE(scene->raycastClosestShape({0, 0, 0}, {1, 0, 0}, 100, false, ~(1u << 3), hit));
}

// The flag belongs to the unordered pair: set as (5, 9) it reads the same as (9, 5), and setting
// it from either side changes both.
TEST_F(Physics3DScene, GroupFilterPartsLayers)
{
    scene->setGroupCollisionFlag(5, 9, false);
    EXPECT_FALSE(scene->getGroupCollisionFlag(5, 9));
    EXPECT_FALSE(scene->getGroupCollisionFlag(9, 5));
    EXPECT_TRUE(scene->getGroupCollisionFlag(5, 5));
    scene->setGroupCollisionFlag(9, 5, true);
    EXPECT_TRUE(scene->getGroupCollisionFlag(5, 9));

    // A falling box of group 5 passes through a floor of group 9 when they are parted.
    scene->setGroupCollisionFlag(5, 9, false);
    box({0, 0, 0}, {5, 0.5f, 5}, nullptr, 9);
    BodyDesc body;
    Actor* falling = box({0, 2, 0}, {0.5f, 0.5f, 0.5f}, &body, 5);
    for (int i = 0; i < 60; ++i) scene->simulate(1.0f / 60);
    // The floor spans y from -0.5 to 0.5, so a centre below 0 shows that the box has sunk into it
    // unhindered.
    EXPECT_LT(falling->getGlobalPose().p.y, 0.0f);
    scene->setGroupCollisionFlag(5, 9, true);
    // Lifted back above the floor, the same two actors must now collide: the flag is not fixed
    // when they are created. Rest is at 0.5 + 0.5 = 1.
    falling->setGlobalPosition({0, 2, 0});
    for (int i = 0; i < 120; ++i) scene->simulate(1.0f / 60);
    EXPECT_NEAR(falling->getGlobalPose().p.y, 1.0f, 0.05f);
}

// Drops a ball on a floor once with touch events asked for and once without, then lifts it off.
// Both runs must open with a start event and close with an end event; only the first may report
// touches in between.
TEST_F(Physics3DScene, SphereOnBoxGetsContactBeginStayEnd)
{
    for (uint32_t flags : {kContactStart | kContactTouch | kContactEnd, kContactStart | kContactEnd})
    {
        // Declared before the SDK, so the sink outlives the SDK that writes to it. A new SDK for
        // each pass keeps the first pass's events and flags out of the second.
        Errors e;
        SDK s(nullptr, &e);
        Scene* sc = s.createScene(SceneDesc{});
        Contacts contacts;
        sc->setUserContactReport(&contacts);
        sc->setActorGroupPairFlags(0, 0, flags);
        ActorDesc floor;
        ShapeDesc fs;
        fs.dimensions = {5, 0.5f, 5};
        floor.shapes.push_back(fs);
        sc->createActor(floor);
        BodyDesc body;
        ActorDesc ball;
        ball.body = &body;
        ball.globalPose.p = {0, 2, 0};
        ShapeDesc bs;
        bs.type = ShapeType::Sphere;
        bs.radius = 0.5f;
        ball.shapes.push_back(bs);
        Actor* sphere = sc->createActor(ball);
        for (int i = 0; i < 90; ++i) sc->simulate(1.0f / 60);
        ASSERT_FALSE(contacts.events.empty());
        EXPECT_TRUE(contacts.events[0] & kContactStart);
        bool stays = false;
        // Starts at 1 because the first event may carry the touch bit together with the start bit;
        // only a later event that is touch alone shows a stay.
        for (size_t i = 1; i < contacts.events.size(); ++i) stays = stays || contacts.events[i] == kContactTouch;
        EXPECT_EQ(stays, (flags & kContactTouch) != 0);
        // A lift to y = 10 parts the two within one step, so the end event must be the last one
        // recorded.
        sphere->setGlobalPosition({0, 10, 0});
        sc->simulate(1.0f / 60);
        EXPECT_EQ(contacts.events.back(), kContactEnd);
        EXPECT_TRUE(e.messages.empty());
    }
}

// One-shape actors meet others through their child: an offset child still sits
// where its local pose puts it, and contacts name the shapes.
TEST_F(Physics3DScene, OneShapeActorsMeetThroughTheirShape)
{
    // Keeps whole pairs instead of only the event bits, so that the shapes named in the contact
    // points can be checked after the run.
    struct Named : UserContactReport
    {
        std::vector<ContactPair> pairs;
        void onContactNotify(const ContactPair& p, uint32_t) override { pairs.push_back(p); }
    } named;
    scene->setUserContactReport(&named);
    scene->setActorGroupPairFlags(0, 0, kContactTouch);
    ActorDesc floor;
    ShapeDesc slab;
    slab.dimensions = {5, 0.5f, 5};
    slab.localPose.p = {0, 1, 0};  // top at 1.5
    floor.shapes.push_back(slab);
    Actor* ground = scene->createActor(floor);
    BodyDesc body;
    Actor* ball = sphere({0, 4, 0}, 0.5f, &body);
    for (int i = 0; i < 120; ++i) scene->simulate(1.0f / 60);
    // The slab's offset puts its top at 1 + 0.5 = 1.5 and the ball rests 0.5 above that. If the
    // local pose were lost, the ball would settle at 1.
    EXPECT_NEAR(ball->getGlobalPose().p.y, 2.0f, 0.05f);
    ASSERT_FALSE(named.pairs.empty());
    const ContactPair& last = named.pairs.back();
    ASSERT_FALSE(last.points.empty());
    // Either actor may come first in a pair, so the test asks only that shapeA belongs to
    // actors[0], shapeB to actors[1], and that shapeA is one of the two known shapes.
    for (const ContactPoint& p : last.points)
    {
        EXPECT_EQ(&p.shapeA->getActor(), last.actors[0]);
        EXPECT_EQ(&p.shapeB->getActor(), last.actors[1]);
        EXPECT_TRUE(p.shapeA == ground->getShapes()[0].get() || p.shapeA == ball->getShapes()[0].get());
    }
}

// Pairs whose groups ask for nothing are not followed: flags raised while two
// actors touch start with a start event.
TEST_F(Physics3DScene, ContactFlagsRaisedWhileTouchingStartThePair)
{
    Contacts contacts;
    scene->setUserContactReport(&contacts);
    box({0, 0, 0}, {5, 0.5f, 5});
    BodyDesc body;
    // The box's underside starts exactly at the floor's top, 1 - 0.5 = 0.5, so the two touch from
    // the outset, long before the flags are raised.
    box({0, 1.0f, 0}, {0.5f, 0.5f, 0.5f}, &body);
    for (int i = 0; i < 30; ++i) scene->simulate(1.0f / 60);
    EXPECT_TRUE(contacts.events.empty());
    scene->setActorGroupPairFlags(0, 0, kContactStart | kContactTouch);
    scene->simulate(1.0f / 60);
    scene->simulate(1.0f / 60);
    // One event for each of the two steps: the first carries start and touch together, the second
    // touch alone.
    EXPECT_EQ(contacts.events, (std::vector<uint32_t>{kContactStart | kContactTouch, kContactTouch}));
}

TEST_F(Physics3DScene, TriggerEnterStayLeave)
{
    Triggers triggers;
    scene->setUserTriggerReport(&triggers);
    box({0, 0, 0}, {1, 1, 1}, nullptr, 0, kShapeTrigger);
    BodyDesc body;
    // A kinematic body is not pulled by gravity, so the box moves only when the test places it.
    body.kinematic = true;
    Actor* mover = box({0, 5, 0}, {0.5f, 0.5f, 0.5f}, &body);
    scene->simulate(1.0f / 60);
    mover->setGlobalPosition({0, 0, 0});
    scene->simulate(1.0f / 60);
    scene->simulate(1.0f / 60);
    mover->setGlobalPosition({0, 5, 0});
    scene->simulate(1.0f / 60);
    // Four steps give three events. The first step finds the boxes apart and reports nothing; the
    // next two see them overlap, and the last sees them parted again.
    EXPECT_EQ(triggers.status, (std::vector<uint32_t>{kTriggerEnter, kTriggerStay, kTriggerLeave}));
}

TEST_F(Physics3DScene, RecordingLogsEachCall)
{
    // The fixture has already created the scene by now, so the log starts with createActor.
    sdk.setRecording(true);
    Actor* a = box({1, 2, 3}, {1, 1, 1});
    a->getShapes()[0]->setFlag(kShapeDisableRaycast, true);
    scene->setGroupCollisionFlag(5, 9, false);
    scene->simulate(0.02f);
    const auto& log = sdk.log();
    // Exactly the four calls that act on the scene are logged; getShapes, which only reads, adds
    // no entry.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].op, "Scene.createActor");
    EXPECT_EQ(log[0].values, (std::vector<float>{1, 2, 3, 1, -1, -1, 1, 0}));  // ..., static, density, group
    EXPECT_EQ(log[1].op, "Shape.setFlag");
    EXPECT_EQ(log[1].object, a->getShapes()[0].get());
    EXPECT_EQ(log[1].values, (std::vector<float>{float(kShapeDisableRaycast), 1}));
    EXPECT_EQ(log[2].values, (std::vector<float>{5, 9, 0}));
    EXPECT_EQ(log[3].op, "Scene.simulate");
    EXPECT_EQ(log[3].values, (std::vector<float>{0.02f}));
    // Bullet ran on: the actor exists and the flag took.
    EXPECT_TRUE(a->getShapes()[0]->getFlag(kShapeDisableRaycast));
}

// Gives the actor and its shape different addresses, so a mix-up of the two userData fields would
// show.
TEST_F(Physics3DScene, UserDataArePointers)
{
    int collider = 0, body = 0;
    ActorDesc a;
    a.userData = &body;
    ShapeDesc s;
    s.userData = &collider;
    a.shapes.push_back(s);
    Actor* actor = scene->createActor(a);
    EXPECT_EQ(actor->userData, &body);
    EXPECT_EQ(actor->getShapes()[0]->userData, &collider);
}

TEST(Physics3DDescriptors, ValidityTables)
{
    struct Row
    {
        const char* what;
        ShapeDesc desc;
        bool valid;
    };
    ShapeDesc base;
    std::vector<Row> shapes = {{"default box", base, true}};
    // Applies a change to a fresh copy of the valid default, so a row is judged on its own change
    // and nothing carries over from the row before.
    auto with = [&](const char* what, auto change, bool valid) {
        ShapeDesc d = base;
        change(d);
        shapes.push_back({what, d, valid});
    };
    with("negative half extent", [](ShapeDesc& d) { d.dimensions.y = -1; }, false);
    with("group 32", [](ShapeDesc& d) { d.group = 32; }, false);
    with("zero radius sphere", [](ShapeDesc& d) { d.type = ShapeType::Sphere; d.radius = 0; }, false);
    // A capsule of height 0 is still a solid, its two caps meeting as a sphere, so only the radius
    // has to be above 0.
    with("zero height capsule", [](ShapeDesc& d) { d.type = ShapeType::Capsule; d.height = 0; }, true);
    with("zero plane normal", [](ShapeDesc& d) { d.type = ShapeType::Plane; d.normal = {}; }, false);
    with("nan pose", [](ShapeDesc& d) { d.localPose.p.x = NAN; }, false);
    for (const Row& r : shapes) EXPECT_EQ(r.desc.isValid(), r.valid) << r.what;

    MaterialDesc m;
    EXPECT_TRUE(m.isValid());
    m.restitution = 1.5f;
    EXPECT_FALSE(m.isValid());
    // Resets the restitution first; otherwise the descriptor would already be invalid and the
    // check on the combine mode would prove nothing.
    m = {};
    m.frictionCombine = 4;
    EXPECT_FALSE(m.isValid());

    // From here the checks build on each other. The actor points at b, so setting b.mass later
    // changes what a.isValid() sees. Density stays 0 to the end: mass 2 makes up for it, and once
    // the body is taken away the static plane needs neither.
    BodyDesc b;
    ActorDesc a;
    a.body = &b;
    EXPECT_FALSE(a.isValid()) << "a body needs a shape";
    a.shapes.push_back(base);
    EXPECT_TRUE(a.isValid());
    a.density = 0;
    EXPECT_FALSE(a.isValid()) << "no mass and no density";
    b.mass = 2;
    EXPECT_TRUE(a.isValid());
    ShapeDesc plane;
    plane.type = ShapeType::Plane;
    a.shapes = {plane};
    EXPECT_FALSE(a.isValid()) << "planes are static only";
    a.body = nullptr;
    EXPECT_TRUE(a.isValid());
}

// Each of the three bad calls must log exactly one message and leave the test running: a negative
// extent gives a null actor, then come a negative time step and kParamCount, which setParameter
// refuses.
TEST_F(Physics3DScene, BadInputIsLoggedAndSkipped)
{
    ActorDesc bad;
    ShapeDesc s;
    s.dimensions.x = -1;
    bad.shapes.push_back(s);
    EXPECT_EQ(scene->createActor(bad), nullptr);
    scene->simulate(-1);
    EXPECT_FALSE(sdk.setParameter(kParamCount, 1));
    EXPECT_EQ(errors.messages.size(), 3u);
}

namespace
{
// Drops a ball on a floor; true when it flies up again.
bool Bounces(const MaterialDesc& ballMaterial, const MaterialDesc& floorMaterial, float drop, float bounceParam)
{
    Errors e;
    SDK sdk(nullptr, &e);
    sdk.setParameter(kParamBounce, bounceParam);
    Scene* scene = sdk.createScene(SceneDesc{});
    ActorDesc floor;
    ShapeDesc fs;
    fs.dimensions = {5, 0.5f, 5};
    // createMaterial returns an index that belongs to this scene, so both materials must be made
    // in the scene whose shapes use them.
    fs.materialIndex = uint16_t(scene->createMaterial(floorMaterial));
    floor.shapes.push_back(fs);
    scene->createActor(floor);
    BodyDesc body;
    ActorDesc ball;
    ball.body = &body;
    // The ball touches down with its centre at 0.5 + 0.5 = 1, so drop is the free gap below it.
    ball.globalPose.p = {0, 1 + drop, 0};
    ShapeDesc bs;
    bs.type = ShapeType::Sphere;
    bs.radius = 0.5f;
    bs.materialIndex = uint16_t(scene->createMaterial(ballMaterial));
    ball.shapes.push_back(bs);
    Actor* a = scene->createActor(ball);
    bool rose = false;
    for (int i = 0; i < 120; ++i)
    {
        scene->simulate(1.0f / 60);
        // Latched over all 120 steps, since a ball that bounced may be falling or at rest again by
        // the end.
        rose = rose || a->getLinearVelocity().y > 0.5f;  // above penetration recovery
    }
    return rose && e.messages.empty();
}
}  // namespace

// The last number of each material is its combine mode: 0 average, 1 minimum, 2 product, 3
// maximum. When two shapes differ, the higher mode decides, so restitutions 1 and 0 give 1 under
// maximum but 0 under minimum or product.
TEST(Physics3DMaterials, CombineModesAndBounceThreshold)
{
    const MaterialDesc bouncyMax{0.2f, 0.2f, 1.0f, 0, 3};
    const MaterialDesc bouncyAverage{0.2f, 0.2f, 1.0f, 0, 0};
    const MaterialDesc deadMin{0.2f, 0.2f, 0.0f, 0, 1};
    const MaterialDesc deadProduct{0.2f, 0.2f, 0.0f, 0, 2};
    struct Row
    {
        const char* what;
        MaterialDesc ball, floor;
        float drop, bounceParam;
        bool bounces;
    } rows[] = {
        {"maximum beats minimum", bouncyMax, deadMin, 2, -2, true},
        {"minimum beats average", bouncyAverage, deadMin, 2, -2, false},
        {"product beats average", bouncyAverage, deadProduct, 2, -2, false},
        {"average of 1 and 0 bounces", bouncyAverage, bouncyAverage, 2, -2, true},
        {"slower than the threshold", bouncyMax, deadMin, 0.1f, -2, false},
        {"threshold lowered", bouncyMax, deadMin, 0.1f, -0.5f, true},
    };
    for (const Row& r : rows) EXPECT_EQ(Bounces(r.ball, r.floor, r.drop, r.bounceParam), r.bounces) << r.what;
}

TEST_F(Physics3DScene, GroupsApplyPerShapeInsideOneBody)
{
    // A body of two boxes side by side: only the one of group 1 may rest on
    // the floor of group 2; the other (group 3) is parted from it. The body
    // lands tilted on its group 1 half instead of flat on both.
    scene->setGroupCollisionFlag(3, 2, false);
    box({0, 0, 0}, {10, 0.5f, 10}, nullptr, 2);
    BodyDesc body;
    ActorDesc a;
    a.body = &body;
    a.globalPose.p = {0, 1.6f, 0};
    ShapeDesc left, right;
    left.dimensions = right.dimensions = {0.5f, 0.5f, 0.5f};
    left.localPose.p = {-0.5f, 0, 0};
    right.localPose.p = {0.5f, 0, 0};
    left.group = 1;
    right.group = 3;
    a.shapes = {left, right};
    Actor* actor = scene->createActor(a);
    for (int i = 0; i < 240; ++i) scene->simulate(1.0f / 60);
    // Shape 1 is the right half, of group 3. Resting on the floor its centre would be at 1; below
    // 0.5 it has gone under the floor's top, which can only happen if the filter looks at each
    // shape and not at the whole body.
    Pose p = actor->getShapes()[1]->getGlobalPose();
    EXPECT_LT(p.p.y, 0.5f) << "the parted half sinks into the floor";
    EXPECT_GT(actor->getShapes()[0]->getGlobalPose().p.y, p.p.y);
}

// A default plane lies at y = 0 facing up, so the box settles with its centre at 0.5. The ray
// starts at x = 5, clear of the box, and meets the plane itself after 5.
TEST_F(Physics3DScene, BoxRestsOnPlane)
{
    ActorDesc ground;
    ShapeDesc plane;
    plane.type = ShapeType::Plane;
    ground.shapes.push_back(plane);
    ASSERT_NE(scene->createActor(ground), nullptr);
    BodyDesc body;
    Actor* b = box({0, 3, 0}, {0.5f, 0.5f, 0.5f}, &body);
    for (int i = 0; i < 180; ++i) scene->simulate(1.0f / 60);
    EXPECT_NEAR(b->getGlobalPose().p.y, 0.5f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(scene->raycastClosestShape({5, 5, 0}, {0, -1, 0}, 100, false, ~0u, hit));
    EXPECT_FLOAT_EQ(hit.distance, 5);
}

TEST_F(Physics3DScene, TriggerShapeInsideASolidBody)
{
    // A solid box with a trigger box hanging below it: the trigger part sinks
    // into the floor and reports it; the solid part carries the body.
    Triggers triggers;
    scene->setUserTriggerReport(&triggers);
    box({0, 0, 0}, {5, 0.5f, 5});
    BodyDesc body;
    ActorDesc a;
    a.body = &body;
    a.globalPose.p = {0, 3, 0};
    ShapeDesc solid, sensor;
    solid.dimensions = sensor.dimensions = {0.5f, 0.5f, 0.5f};
    sensor.localPose.p = {0, -1, 0};
    sensor.flags = kShapeTrigger;
    a.shapes = {solid, sensor};
    Actor* actor = scene->createActor(a);
    for (int i = 0; i < 180; ++i) scene->simulate(1.0f / 60);
    // The solid part rests at 0.5 + 0.5 = 1, which puts the sensor's centre at 0, inside the
    // floor. If the sensor pushed back, the body would stand on it at 2.
    EXPECT_NEAR(actor->getGlobalPose().p.y, 1.0f, 0.05f);
    ASSERT_FALSE(triggers.status.empty());
    EXPECT_EQ(triggers.status.front(), kTriggerEnter);
    // The sensor stays in the floor once it has sunk in, so the last report must still be a stay.
    EXPECT_EQ(triggers.status.back(), kTriggerStay);
}

TEST_F(Physics3DScene, ShapePosesAndBoundsFollowTheActor)
{
    ActorDesc a;
    a.globalPose.p = {10, 0, 0};
    a.globalPose.q = {0, 0, 0.70710678f, 0.70710678f};  // 90 degrees about z
    ShapeDesc s;
    s.dimensions = {2, 0.5f, 0.5f};
    // The quarter turn takes the offset (1, 0, 0) to (0, 1, 0), so the shape's centre lands at
    // (10, 1, 0). Its long half extent of 2 then runs along world y, from -1 to 3, and a ray from
    // y = 10 hits after 7.
    s.localPose.p = {1, 0, 0};
    a.shapes.push_back(s);
    Shape* shape = scene->createActor(a)->getShapes()[0].get();
    EXPECT_NEAR(shape->getGlobalPose().p.x, 10, 1e-5f);
    EXPECT_NEAR(shape->getGlobalPose().p.y, 1, 1e-5f);
    Bounds b = shape->getWorldBounds();
    EXPECT_NEAR(b.max.y - b.min.y, 4, 1e-3f);
    EXPECT_NEAR(b.max.x - b.min.x, 1, 1e-3f);
    // The ray meets the rotated box's long side.
    RaycastHit hit;
    ASSERT_TRUE(scene->raycastClosestShape({10, 10, 0}, {0, -1, 0}, 100, false, ~0u, hit));
    EXPECT_NEAR(hit.distance, 7, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
}

// Changes shapes of a living actor and casts straight away, with no step in between, so each
// setter must itself bring the collision shape and the bounds up to date.
TEST_F(Physics3DScene, ShapeChangesReachBulletAndRays)
{
    Actor* a = box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    Shape* s = a->getShapes()[0].get();
    RaycastHit hit;
    s->setDimensions({2, 2, 2});
    ASSERT_TRUE(scene->raycastClosestShape({10, 0, 0}, {-1, 0, 0}, 100, false, ~0u, hit));
    EXPECT_FLOAT_EQ(hit.distance, 8);
    EXPECT_NEAR(s->getWorldBounds().max.x, 2, 1e-3f);
    // Moves the box to span y from 3 to 7, out of the way of the ray along y = 0.
    s->setLocalPose({{0, 5, 0}, {}});
    EXPECT_FALSE(scene->raycastClosestShape({10, 0, 0}, {-1, 0, 0}, 100, false, ~0u, hit));
    ShapeDesc sd;
    sd.type = ShapeType::Sphere;
    sd.radius = 1;
    Shape* ball = a->createShape(sd);
    ASSERT_NE(ball, nullptr);
    ASSERT_TRUE(scene->raycastClosestShape({10, 0, 0}, {-1, 0, 0}, 100, false, ~0u, hit));
    EXPECT_EQ(hit.shape, ball);
    ball->setRadius(3);
    EXPECT_NEAR(ball->getWorldBounds().max.x, 3, 1e-3f);
    // Wrong kinds and bad values are refused and logged.
    ball->setDimensions({1, 1, 1});
    ball->setHeight(2);
    ball->setRadius(-1);
    // A sphere has neither dimensions nor height, and a radius of -1 is out of range: one message
    // for each call, in the order of the calls.
    EXPECT_EQ(errors.messages.size(), 3u);
    EXPECT_EQ(errors.messages[2], "setRadius: value must be greater than 0");
    // s must not be used after this; the ball is the one shape left.
    a->releaseShape(s);
    ASSERT_EQ(a->getShapes().size(), 1u);

    // A body that grows a shape is carried by it: the new sphere below lands it higher.
    box({0, -10, 0}, {10, 0.5f, 10});
    BodyDesc body;
    Actor* b = box({0, -7, 0}, {0.5f, 0.5f, 0.5f}, &body);
    ShapeDesc foot;
    foot.type = ShapeType::Sphere;
    foot.radius = 0.5f;
    foot.localPose.p = {0, -1, 0};
    b->createShape(foot);
    // Spreads a total mass of 3 over box and foot; density 0 leaves the total to decide.
    EXPECT_TRUE(b->updateMassFromShapes(0, 3));
    EXPECT_FLOAT_EQ(b->getMass(), 3);
    for (int i = 0; i < 180; ++i) scene->simulate(1.0f / 60);
    // Floor centre -10, half height 0.5, foot radius 0.5, and the foot's centre 1 below the
    // body's: -8 in all. Without the foot the box would rest at -9.
    EXPECT_NEAR(b->getGlobalPose().p.y, -10 + 0.5f + 0.5f + 1, 0.05f);
    b->releaseShape(b->getShapes()[0].get());
    // Index 0 again, because the list moved up when the first shape was released. The body must
    // stay dynamic and keep its mass of 3 with no shapes at all.
    b->releaseShape(b->getShapes()[0].get());  // a body may lose all its shapes
    EXPECT_TRUE(b->getShapes().empty());
    EXPECT_TRUE(b->isDynamic());
    EXPECT_FLOAT_EQ(b->getMass(), 3);
}

TEST_F(Physics3DScene, LocalForcesTurnWithTheActor)
{
    scene->setGravity({0, 0, 0});
    BodyDesc body;
    body.mass = 1;
    ActorDesc a;
    a.body = &body;
    a.globalPose.q = {0, 0, 0.70710678f, 0.70710678f};  // local x is world y
    ShapeDesc s;
    a.shapes.push_back(s);
    Actor* actor = scene->createActor(a);
    // A force of 60 over one step of 1/60 second on a mass of 1 adds a speed of 1, along world y
    // because of the quarter turn. With gravity off nothing else adds to y.
    actor->addLocalForce({60, 0, 0});
    scene->simulate(1.0f / 60);
    EXPECT_NEAR(actor->getLinearVelocity().y, 1, 1e-4f);
    EXPECT_NEAR(actor->getLinearVelocity().x, 0, 1e-4f);
}

TEST(Physics3DAllocator, BulletAllocatesThroughTheEnginesAllocator)
{
    // live goes up with each malloc and down with each free, so it returns to 0 only if everything
    // taken was given back; total shows that the allocator was used at all.
    struct Counting : Allocator
    {
        long live = 0, total = 0;
        void* malloc(size_t size) override
        {
            ++live;
            ++total;
            return std::malloc(size);
        }
        void free(void* memory) override
        {
            --live;
            std::free(memory);
        }
    } counting;
    {
        // The inner block destroys the SDK before live is read; counting stands outside it because
        // the SDK still frees through it while being destroyed.
        SDK sdk(&counting, nullptr);
        Scene* scene = sdk.createScene(SceneDesc{});
        BodyDesc body;
        ActorDesc a;
        a.body = &body;
        a.shapes.push_back(ShapeDesc{});
        scene->createActor(a);
        // Reuses the descriptor with its shape for a static actor below the first, so the steps
        // run with one body of each kind.
        a.body = nullptr;
        a.globalPose.p.y = -1.5f;
        scene->createActor(a);
        for (int i = 0; i < 10; ++i) scene->simulate(1.0f / 60);
        EXPECT_GT(counting.total, 0);
    }
    EXPECT_EQ(counting.live, 0);
}

TEST_F(Physics3DScene, ShapeGlobalPoseMovesItWithinTheActor)
{
    ActorDesc a;
    a.globalPose.p = {5, 0, 0};
    a.shapes.push_back(ShapeDesc{});
    Shape* s = scene->createActor(a)->getShapes()[0].get();
    // World (5, 3, 0) less the actor's position (5, 0, 0) must be stored as the local pose (0, 3,
    // 0). The NaN pose after it is refused with one message and leaves that value in place.
    s->setGlobalPose({{5, 3, 0}, {}});
    EXPECT_NEAR(s->getLocalPose().p.y, 3, 1e-5f);
    EXPECT_NEAR(s->getLocalPose().p.x, 0, 1e-5f);
    s->setGlobalPose({{NAN, 0, 0}, {}});
    EXPECT_NEAR(s->getLocalPose().p.y, 3, 1e-5f);
    EXPECT_EQ(errors.messages.size(), 1u);
}

TEST_F(Physics3DScene, ConcurrentRaysAgreeWhileNothingSimulates)
{
    for (int i = 0; i < 100; ++i) box({float(i % 10) * 3, float(i / 10) * 3, 20}, {1, 1, 1});
    // Maps k back to a box of the 10 by 10 grid: k = 123 aims at x = 9, y = 6. The boxes' front
    // faces stand at 20 - 1 = 19, and a miss answers -1, which also counts as wrong.
    auto cast = [&](int k) {
        RaycastHit hit;
        float x = float(k % 10) * 3, y = float(k / 10 % 10) * 3;
        return scene->raycastClosestShape({x, y, 0}, {0, 0, 1}, 100, false, ~0u, hit) ? hit.distance : -1.0f;
    };
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread adds to its own element of wrong, so the counters need no lock; they are
            // read only after the joins. With 2000 casts a thread goes over all 100 boxes 20
            // times.
            for (int k = 0; k < 2000; ++k) wrong[t] += cast(k) != 19.0f;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
