/*
 * Checks how bodies behave in a scene that is really stepped: parking, flags, kinematic targets,
 * forces, mass, contacts, sleep, wheels and continuous collision. The fixture supplies the SDK, a
 * scene and a log of errors; cube makes a box body and run steps the scene at 60 steps a second.
 * Motion is judged from poses and velocities after a number of steps, mostly with room for solver
 * error. Each case also checks how many errors were logged, so a call that newly logs, or stops
 * logging, breaks it.
 */
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Tests/Physics3DTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace physics3d;

namespace Physics3DBodyTests
{
using physics3dtest::Errors;
using physics3dtest::Contacts;

struct Physics3DBodies : physics3dtest::SceneTest
{

    // The body descriptor is taken by value because the actor descriptor points at it; the copy
    // lives until createActor has returned.
    Actor* cube(Scene* in, Vec3 p, BodyDesc b = BodyDesc{})
    {
        // A descriptor that leaves the mass at 0 gets 1, so callers set it only when it matters.
        if (b.mass == 0) b.mass = 1;
        ActorDesc a;
        a.globalPose.p = p;
        a.body = &b;
        a.shapes.emplace_back();
        // Half extents: the cube's edge is 1.
        a.shapes[0].dimensions = {0.5f, 0.5f, 0.5f};
        return in->createActor(a);
    }
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i) scene->simulate(1.0f / 60);
    }
};

// A parked scene keeps its actors and their state, but refuses to step and shows nothing to rays
// or overlap queries.
TEST_F(Physics3DBodies, HoldingSceneParksBodiesAndNeverSimulates)
{
    SceneDesc parked;
    parked.parked = true;
    Scene* holding = sdk.createScene(parked);
    BodyDesc moving;
    moving.linearVelocity = {1, 2, 3};
    Actor* a = cube(holding, {0, 10, 0}, moving);
    ASSERT_NE(a, nullptr);
    holding->simulate(1.0f / 60);
    EXPECT_EQ(errors.messages.size(), 1u);  // refused, logged
    EXPECT_EQ(a->getGlobalPose().p.y, 10);
    RaycastHit hit;
    EXPECT_FALSE(holding->raycastClosestShape({0, 20, 0}, {0, -1, 0}, 100, true, ~0u, hit));
    EXPECT_TRUE(holding->overlapAABBShapes({{-5, -5, -5}, {50, 50, 50}}, 3, 256, ~0u).empty());
    EXPECT_EQ(holding->getNbActors(), 1u);
    // Back into the simulated scene with its state: saved, released, made anew.
    BodyDesc saved;
    ASSERT_TRUE(a->saveBodyToDesc(saved));
    EXPECT_EQ(saved.linearVelocity.y, 2);
    // The state has to be saved before this call, as the actor must not be used after it.
    holding->releaseActor(a);
    Actor* b = cube(scene, {0, 10, 0}, saved);
    run(1);
    // One step of gravity takes about 9.81 / 60 = 0.16 off the upward speed of 2, so the cube must
    // still climb.
    EXPECT_GT(b->getGlobalPose().p.y, 10);  // still rising from the kept velocity
}

TEST_F(Physics3DBodies, BodyFlagsTable)
{
    // falls and turns are what is expected while the flags are set; once they are cleared, every
    // row has to fall.
    struct Row
    {
        uint32_t flags;
        bool falls, turns;
    };
    const Row rows[] = {
        {0, true, true},
        {kBodyDisableGravity, false, true},
        {kBodyFrozenPosY, false, true},
        {kBodyFrozenRotX | kBodyFrozenRotY | kBodyFrozenRotZ, true, false},
        {kBodyKinematic, false, false},
    };
    for (const Row& row : rows)
    {
        BodyDesc b;
        b.flags = row.flags;
        Actor* a = cube(scene, {0, 50, 0}, b);
        Actor* floating = cube(scene, {10, 50, 0});
        // Both cubes were made before this call, so the second one staying at exactly 50 shows
        // that existing bodies lose their gravity as well.
        scene->setGravity({0, 0, 0});  // reaches bodies that exist
        run(10);
        EXPECT_EQ(floating->getGlobalPose().p.y, 50);
        scene->setGravity({0, -9.81f, 0});
        // Only the cube under test is needed from here on, now that gravity is back.
        scene->releaseActor(floating);
        a->addTorque({0, 10, 0}, kImpulse);
        run(10);
        // Free fall over ten steps covers about 0.5 * 9.81 * (1/6)^2 = 0.14, enough to pass the
        // 0.1 this line asks for.
        EXPECT_EQ(a->getGlobalPose().p.y < 49.9f, row.falls) << row.flags;
        EXPECT_EQ(std::fabs(a->getAngularVelocity().y) > 0.1f, row.turns) << row.flags;
        // Clearing a flag at run time hands the body back to the simulation.
        a->clearBodyFlag(row.flags);
        EXPECT_FALSE(a->readBodyFlag(kBodyKinematic));
        run(10);
        // This matters for the rows that were held in place: they can only get below 49.9 after
        // the flag is gone.
        EXPECT_LT(a->getGlobalPose().p.y, 49.9f) << row.flags;
        scene->releaseActor(a);
    }
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Physics3DBodies, KinematicTargetsMoveAndPush)
{
    BodyDesc k;
    k.kinematic = true;
    Actor* pusher = cube(scene, {0, 0.5f, 0}, k);
    // Without gravity the pushed cube keeps its height, so no ground is needed.
    scene->setGravity({0, 0, 0});
    Actor* pushed = cube(scene, {1.2f, 0.5f, 0});
    for (int i = 1; i <= 30; ++i)
    {
        pusher->moveGlobalPosition({i * 0.05f, 0.5f, 0});
        // Read before the step, the pose is still the previous target, hence i - 1.
        EXPECT_EQ(pusher->getGlobalPose().p.x, (i - 1) * 0.05f);  // a target, not a teleport
        scene->simulate(1.0f / 60);
    }
    EXPECT_NEAR(pusher->getGlobalPose().p.x, 1.5f, 1e-4f);
    // At x = 1.5 the pusher's face is at 2, which puts the centre of the pushed cube near 2.5; 2.1
    // leaves room for overlap.
    EXPECT_GT(pushed->getGlobalPose().p.x, 2.1f);
    pushed->moveGlobalPosition({0, 0, 0});  // not kinematic: refused
    EXPECT_EQ(errors.messages.size(), 1u);
}

// A pending target is where the actor goes, whatever the centre of mass does before the
// step: shapes added or released and mass updates move the body frame, not the target.
TEST_F(Physics3DBodies, KinematicTargetSurvivesCentreOfMassChanges)
{
    // Each row names one way to move the centre of mass between setting the target and the step.
    struct Row
    {
        const char* what;
        bool secondShape, releaseSecond, offset;
    };
    const Row rows[] = {
        {"a shape added", true, false, false},
        {"a shape added and released", true, true, false},
        {"the centre set", false, false, true},
    };
    for (const Row& row : rows)
    {
        BodyDesc k;
        k.mass = 1;
        k.massSpaceInertia = {1, 1, 1};
        k.flags = kBodyKinematic;
        ActorDesc d;
        d.body = &k;
        // With no shapes to weigh, the body takes the mass and inertia given above.
        d.density = 0;
        Actor* a = scene->createActor(d);
        ASSERT_NE(a, nullptr);
        ShapeDesc panel;
        panel.dimensions = {1, 1, 0.01f};
        // The panel covers x 0..2 and y -2..0 in the actor's frame, so its centre of mass is away
        // from the actor's origin. With the centre on the origin, a mix-up of the two frames would
        // not show.
        panel.localPose.p = {1, -1, 0};
        ASSERT_NE(a->createShape(panel), nullptr);
        ASSERT_TRUE(a->updateMassFromShapes(0, 1));
        // The target has to be set before the changes below, since the case is about a target that
        // is already pending.
        a->moveGlobalPose({{-2, 1, 0}, {}});
        if (row.secondShape)
        {
            ShapeDesc cube;
            cube.dimensions = {0.5f, 0.5f, 0.5f};
            cube.localPose.p = {0.7f, -0.5f, 0};
            Shape* second = a->createShape(cube);
            ASSERT_NE(second, nullptr);
            ASSERT_TRUE(a->updateMassFromShapes(0, 1));
            // Releasing the shape shifts the shape set again, this time without a mass update from
            // the test.
            if (row.releaseSecond) a->releaseShape(second);
        }
        if (row.offset) a->setCMassOffsetLocalPosition({0.3f, 0.2f, 0});
        scene->simulate(1.0f / 60);
        EXPECT_NEAR(a->getGlobalPose().p.x, -2, 1e-5f) << row.what;
        EXPECT_NEAR(a->getGlobalPose().p.y, 1, 1e-5f) << row.what;
        // Rays find the panel's box (x -2..0 in the world) where the target put it.
        for (float x : {-2.1f, -1.9f, -0.1f, 0.1f})
        {
            RaycastHit hit;
            // The target moves the panel by (-2, 1), to x -2..0 and y -1..1, so rays at y = 0 meet
            // it only between those x values. The four rays lie 0.1 either side of its two edges.
            const bool inside = x > -2 && x < 0;
            EXPECT_EQ(a->getShapes()[0]->raycast({x, 0, -5}, {0, 0, 1}, 10, hit), inside) << row.what << " x " << x;
        }
        scene->releaseActor(a);
    }
    EXPECT_TRUE(errors.messages.empty());
}

// The same push is tried in several modes on a body of mass 2, so a mode that wrongly uses or
// ignores the mass gives a different speed.
TEST_F(Physics3DBodies, ForcesModesAndPointVelocity)
{
    scene->setGravity({0, 0, 0});
    BodyDesc heavy;
    heavy.mass = 2;
    heavy.angularDamping = 0;
    Actor* a = cube(scene, {0, 0, 0}, heavy);
    a->addForce({2, 0, 0}, kImpulse);
    EXPECT_NEAR(a->getLinearVelocity().x, 1, 1e-5f);  // impulse / mass, at once
    // A velocity change ignores the mass: 1 is added to the 1 already there.
    a->addForce({1, 0, 0}, kVelocityChange);
    EXPECT_NEAR(a->getLinearVelocity().x, 2, 1e-5f);
    a->setLinearVelocity({});
    // An acceleration ignores the mass too, but acts over the next step, so 1 yields only 1/60.
    a->addForce({1, 0, 0}, kAcceleration);
    run(1);
    EXPECT_NEAR(a->getLinearVelocity().x, 1.0f / 60, 1e-4f);
    a->setLinearVelocity({});
    // The turning effect is arm x force: (1, 0, 0) x (0, 0, 2) = (0, -2, 0), which is why the spin
    // about y must be negative.
    a->addForceAtPos({0, 0, 2}, {1, 0, 0}, kImpulse);  // off centre: spins about y
    EXPECT_LT(a->getAngularVelocity().y, -0.1f);
    // With a spin about y, a point off along z moves along x, so its velocity differs from that of
    // the centre.
    Vec3 rim = a->getPointVelocity({0, 0, 1});
    Vec3 centre = a->getPointVelocity({0, 0, 0});
    EXPECT_NE(rim.x, centre.x);
    // Bad forces are logged and skipped.
    const Vec3 before = a->getLinearVelocity();
    a->addForce({NAN, 0, 0}, kImpulse);
    // 6 is not a valid mode, so this one is refused for its mode rather than its force.
    a->addForce({1, 0, 0}, 6);
    EXPECT_EQ(errors.messages.size(), 2u);
    EXPECT_EQ(a->getLinearVelocity().x, before.x);
}

TEST_F(Physics3DBodies, MassCentreAndInertia)
{
    Actor* a = cube(scene, {0, 5, 0});
    a->setMass(3);
    EXPECT_EQ(a->getMass(), 3);
    a->setMassSpaceInertiaTensor({1, 1, 1});
    EXPECT_EQ(a->getMassSpaceInertiaTensor().y, 1);
    // Moves the centre of mass within the body: the actor stays at 5 and the centre goes to 5 -
    // 0.5 = 4.5.
    a->setCMassOffsetLocalPosition({0, -0.5f, 0});
    EXPECT_NEAR(a->getGlobalPose().p.y, 5, 1e-5f);  // the actor stays where it was
    EXPECT_NEAR(a->getCMassGlobalPosition().y, 4.5f, 1e-5f);
    a->setMass(-1);
    // One zero axis is enough for the whole tensor to be refused.
    a->setMassSpaceInertiaTensor({0, 1, 1});
    EXPECT_EQ(errors.messages.size(), 2u);
    EXPECT_EQ(a->getMass(), 3);
    // A shapeless body: given mass and inertia, it falls as a point.
    BodyDesc point;
    point.mass = 2;
    point.massSpaceInertia = {1, 1, 1};
    ActorDesc bare;
    bare.body = &point;
    bare.density = 0;
    Actor* p = scene->createActor(bare);
    ASSERT_NE(p, nullptr);
    run(10);
    EXPECT_LT(p->getGlobalPose().p.y, 0);
    // bare points at this descriptor, so the change reaches the next createActor call without
    // touching bare.
    point.massSpaceInertia = {};
    EXPECT_EQ(scene->createActor(bare), nullptr);  // without inertia it is refused
}

// The way bodies are built by their owners: a shapeless body, then shapes and a mass update.
TEST_F(Physics3DBodies, ShapelessBodyGetsShapesLaterAndReportsContacts)
{
    Contacts contacts;
    scene->setUserContactReport(&contacts);
    // The pair is the ball's group, set to 1 below, and the ground, which is left in group 0.
    scene->setActorGroupPairFlags(1, 0, kContactStart | kContactTouch | kContactEnd);
    ActorDesc ground;
    ground.density = 0;
    ground.shapes.emplace_back();
    ground.shapes[0].dimensions = {5, 0.5f, 5};
    Actor* g = scene->createActor(ground);
    // Places the shape by its world pose; the ground's top is then at y = 0.5.
    g->getShapes()[0]->setGlobalPose({{0, 0, 0}, {}});
    BodyDesc b;
    b.mass = 1;
    b.massSpaceInertia = {1, 1, 1};
    ActorDesc ball;
    ball.body = &b;
    ball.density = 0;
    Actor* a = scene->createActor(ball);
    // The pose is set while the body has no shapes yet, and the sphere made later has to appear
    // there.
    a->setGlobalPose({{0, 1.2f, 0}, {}});
    a->setGroup(1);
    ShapeDesc s;
    s.type = ShapeType::Sphere;
    s.radius = 0.5f;
    Shape* shape = a->createShape(s);
    ASSERT_NE(shape, nullptr);
    // Density 0 with a total mass: the body keeps its mass, and the sphere is there to supply the
    // rest.
    EXPECT_TRUE(a->updateMassFromShapes(0, a->getMass()));
    run(60);
    ASSERT_FALSE(contacts.events.empty());
    // The first report carries start and touch together.
    EXPECT_EQ(contacts.events[0], kContactStart | kContactTouch);
    // Ground top 0.5 plus radius 0.5: the ball drops from 1.2 and settles at 1.
    EXPECT_NEAR(a->getGlobalPose().p.y, 1, 0.02f);
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Physics3DBodies, SleepAndWake)
{
    Actor* a = cube(scene, {0, 5, 0});
    a->putToSleep();
    EXPECT_TRUE(a->isSleeping());
    run(10);
    EXPECT_EQ(a->getGlobalPose().p.y, 5);  // asleep in the air
    a->wakeUp(0.4f);
    EXPECT_FALSE(a->isSleeping());
    run(10);
    EXPECT_LT(a->getGlobalPose().p.y, 5);
    // Zero iterations are refused and logged; the next call shows that a valid count is stored.
    a->setSolverIterationCount(0);
    EXPECT_EQ(errors.messages.size(), 1u);
    a->setSolverIterationCount(20);
    EXPECT_EQ(a->getSolverIterationCount(), 20);
}

// More resting contacts than the scene's manifold and algorithm pools hold: those past them
// come from the heap, and go back there when their bodies go.
TEST_F(Physics3DBodies, ContactsPastThePoolsRestAndRelease)
{
    ActorDesc ground;
    ground.shapes.emplace_back();
    ground.shapes[0].type = ShapeType::Plane;
    scene->createActor(ground);
    std::vector<Actor*> boxes;
    // A 20 by 20 grid with a spacing of 2. The cubes have an edge of 1, so they do not touch each
    // other and each one rests on the plane alone.
    for (int i = 0; i < 400; ++i) boxes.push_back(cube(scene, {float(i % 20) * 2, 0.5f, float(i / 20) * 2}));
    run(30);
    // Frees every other box, so that contacts are given back while their neighbours still rest.
    for (size_t i = 0; i < boxes.size(); i += 2) scene->releaseActor(boxes[i]);
    run(30);
    // Only the odd entries may be read; the even ones point at released actors.
    for (size_t i = 1; i < boxes.size(); i += 2) EXPECT_NEAR(boxes[i]->getGlobalPose().p.y, 0.5f, 0.01f) << i;
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(Physics3DBodies, WheelsRestOnAPlane)
{
    ActorDesc ground;
    ground.shapes.emplace_back();
    ground.shapes[0].type = ShapeType::Plane;
    scene->createActor(ground);
    BodyDesc car;
    // Mass 4 on four wheels leaves each wheel 9.81 to carry, the contact force expected further
    // down.
    car.mass = 4;
    ActorDesc chassis;
    chassis.body = &car;
    chassis.globalPose.p = {0, 1, 0};
    chassis.shapes.emplace_back();
    chassis.shapes[0].dimensions = {1, 0.1f, 2};
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.5f, 1.5f})
        {
            ShapeDesc w;
            w.type = ShapeType::Wheel;
            w.radius = 0.4f;
            // The wheels sit at the four corners, 0.2 below the actor's origin; that offset comes
            // back in the rest height.
            w.localPose.p = {x, -0.2f, z};
            w.wheel.suspensionTravel = 0.3f;
            w.wheel.suspension = {400, 40, 0};
            chassis.shapes.push_back(w);
        }
    Actor* a = scene->createActor(chassis);
    ASSERT_NE(a, nullptr);
    // Long enough for the dampers to bring the drop to rest.
    run(300);
    // Each spring carries a quarter of the weight.
    const float compression = 4 * 9.81f / 4 / 400;
    // Wheel radius, plus the travel left after compression, plus the mounting offset: 0.4 + 0.3 -
    // 0.0245 + 0.2 = 0.8755.
    const float height = 0.4f + 0.3f - compression + 0.2f;
    EXPECT_NEAR(a->getGlobalPose().p.y, height, 0.01f);
    EXPECT_NEAR(a->getLinearVelocity().y, 0, 0.01f);
    WheelContactData contact;
    // Shape 0 is the chassis box, and the wheels follow as 1 to 4.
    Shape* wheel = a->getShapes()[1].get();
    ASSERT_NE(wheel->getContact(contact), nullptr);
    // The ground was made first, so it is the scene's first actor.
    EXPECT_EQ(&wheel->getContact(contact)->getActor(), scene->getActors()[0].get());
    EXPECT_NEAR(contact.contactForce, 9.81f, 0.1f);
    EXPECT_NEAR(contact.contactNormal.y, 1, 1e-5f);
    // Nothing hits a wheel; a motor turns its axle and drives the car.
    RaycastHit hit;
    // Aimed straight down over a wheel; the chassis box has to be what it reports.
    ASSERT_TRUE(scene->raycastClosestShape({1, 3, 1.5f}, {0, -1, 0}, 10, true, ~0u, hit));
    EXPECT_EQ(hit.shape, a->getShapes()[0].get());
    for (size_t i = 1; i < 5; ++i) a->getShapes()[i]->setMotorTorque(2);
    run(60);
    EXPECT_GT(wheel->getAxleSpeed(), 0.1f);
    EXPECT_GT(a->getGlobalPose().p.z, 0.05f);
    // A released ground is forgotten at once.
    scene->releaseActor(scene->getActors()[0].get());
    // Asked without a step in between, so the release itself must have cleared the contact.
    EXPECT_EQ(wheel->getContact(contact), nullptr);
    // Bad values are logged and skipped; wheels need a body.
    wheel->setInverseWheelMass(0);
    // Shape 0 is a box, so a wheel setter is refused on it.
    a->getShapes()[0]->setMotorTorque(1);
    EXPECT_EQ(errors.messages.size(), 2u);
    ActorDesc wheelAlone;
    wheelAlone.shapes.push_back(chassis.shapes[1]);
    // Checked after the count of errors above, so it does not matter to that count what this
    // refusal logs.
    EXPECT_EQ(scene->createActor(wheelAlone), nullptr);
}

TEST_F(Physics3DBodies, CCDSkeletonsBelongToTheSDK)
{
    // Three points and one triangle are enough to make a skeleton.
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint32_t tris[] = {0, 1, 2};
    SimpleTriangleMesh m;
    m.numVertices = 3;
    m.numTriangles = 1;
    m.points = points;
    m.triangles = tris;
    CCDSkeleton* s = sdk.createCCDSkeleton(m);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->points().size(), 3u);
    Actor* a = cube(scene, {0, 0, 0});
    a->getShapes()[0]->setCCDSkeleton(s);
    EXPECT_EQ(a->getShapes()[0]->getCCDSkeleton(), s);
    sdk.releaseCCDSkeleton(s);
    // Releasing the skeleton also takes it off the shapes that use it, so no shape is left with a
    // dangling pointer.
    EXPECT_EQ(a->getShapes()[0]->getCCDSkeleton(), nullptr);
    // A skeleton gives its body continuous collision: a fast ball stops at a thin wall.
    scene->setGravity({0, 0, 0});
    ActorDesc wall;
    wall.globalPose.p = {5, 0, 0};
    wall.shapes.emplace_back();
    // The wall is 0.1 thick. At speed 120 the ball covers about 2 units a step, so it can be near
    // 4 before a step and near 6 after it without touching.
    wall.shapes[0].dimensions = {0.05f, 5, 5};
    scene->createActor(wall);
    const float cubePoints[] = {-0.1f, -0.1f, -0.1f, 0.1f, 0.1f, 0.1f, 0.1f, -0.1f, 0.1f};
    const uint32_t cubeTris[] = {0, 1, 2};
    SimpleTriangleMesh ball;
    ball.numVertices = 3;
    ball.numTriangles = 1;
    ball.points = cubePoints;
    ball.triangles = cubeTris;
    // The run without a skeleton is the control: it shows that the ball does pass through, and so
    // that the skeleton is what stops it.
    for (bool skeleton : {false, true})
    {
        BodyDesc fast;
        fast.linearVelocity = {120, 0, 0};
        ActorDesc shot;
        shot.body = &fast;
        shot.shapes.emplace_back();
        shot.shapes[0].type = ShapeType::Sphere;
        shot.shapes[0].radius = 0.1f;
        // At y = 3 the ball flies clear above the cube at the origin and still meets the wall,
        // which reaches from -5 to 5.
        shot.globalPose.p = {0, 3, 0};
        Actor* b = scene->createActor(shot);
        if (skeleton) b->getShapes()[0]->setCCDSkeleton(sdk.createCCDSkeleton(ball));
        run(10);
        // Ten free steps would carry the ball about 20 units, far beyond the wall at 5.
        EXPECT_EQ(b->getGlobalPose().p.x < 5, skeleton);
        // Removed so that the next ball starts from the same empty spot.
        scene->releaseActor(b);
    }
    // Index 7 is out of range for three points, so the skeleton must be refused with one logged
    // error.
    const uint32_t bad[] = {0, 1, 7};
    m.triangles = bad;
    EXPECT_EQ(sdk.createCCDSkeleton(m), nullptr);
    EXPECT_EQ(errors.messages.size(), 1u);
}
}  // namespace Physics3DBodyTests
