/*
 * Moves capsule and box controllers through scenes of static boxes and checks where they stop,
 * which collision flags come back and which hits are reported. The fixture builds the obstacles
 * and the controller, walk feeds it one displacement per frame with its own gravity, and Hits
 * collects the callbacks. Controllers move only through move or setPosition, since the scene is
 * not simulated here. Expected positions come from the obstacle's face, the controller's half size
 * and the skin of 0.05. Two tests also cover the manager's ownership and plain shape sweeps.
 */
#include "Platform/Physics3D/Physics3DController.h"
#include "Platform/Physics3D/Physics3DSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace physics3d;

namespace Physics3DControllerTests
{
using physics3dtest::Errors;

// Keeps a copy of each report in order of arrival. The lists grow over a whole test, so clear them
// before checking a single phase.
struct Hits : UserControllerHitReport
{
    std::vector<ControllerShapeHit> shapes;
    std::vector<ControllersHit> controllers;
    int onShapeHit(const ControllerShapeHit& h) override
    {
        shapes.push_back(h);
        return 0;
    }
    int onControllerHit(const ControllersHit& h) override
    {
        controllers.push_back(h);
        return 0;
    }
};

constexpr float kDt = 1.0f / 60;
constexpr float kPi = 3.14159265f;

struct Physics3DController : physics3dtest::SceneTest
{
    ControllerManager* manager = createControllerManager(nullptr);
    Hits hits;

    // Runs before the base fixture's destructor, so the controllers and their actors go while the
    // scene still exists.
    ~Physics3DController() override { releaseControllerManager(manager); }

    // Creates a static box, as no body is given; half holds half extents. The group is the bit
    // number that the mask of a move is tested against.
    Actor* box(Vec3 centre, Vec3 half, uint16_t group = 0, Quat q = {})
    {
        ActorDesc a;
        a.globalPose.p = centre;
        a.globalPose.q = q;
        ShapeDesc s;
        s.dimensions = half;
        s.group = group;
        a.shapes.push_back(s);
        return scene->createActor(a);
    }
    // The floor's top is y = 0.
    Actor* floor() { return box({0, -0.5f, 0}, {50, 0.5f, 50}); }

    // Radius 0.5, 1 between the cap centres: 2 tall; resting centre y = 1 + skin.
    Controller* capsule(Vec3 p, float stepOffset = 0.3f, float slopeDegrees = 45)
    {
        CapsuleControllerDesc d;
        d.position = {p.x, p.y, p.z};
        d.radius = 0.5f;
        d.height = 1;
        d.skinWidth = 0.05f;
        d.stepOffset = stepOffset;
        // The limit is the cosine of the steepest walkable angle, so a smaller value allows
        // steeper ground: 45 degrees gives about 0.707, 60 gives 0.5. Angles past 90 degrees would
        // turn negative and are held at 0.
        d.slopeLimit = std::max(0.0f, std::cos(slopeDegrees * kPi / 180));
        d.callback = &hits;
        return manager->createController(scene, d);
    }

    // Walks with a horizontal velocity under gravity for n frames; the flags of every frame.
    std::vector<uint32_t> walk(Controller* c, Vec3 velocity, int frames, uint32_t groups = 0xFFFFFFFFu)
    {
        std::vector<uint32_t> flags;
        float fall = 0;
        for (int i = 0; i < frames; ++i)
        {
            // Speed grows first and is then turned into a displacement, because move takes a
            // distance and applies no gravity itself. The first frame falls 9.81 / 3600, about
            // 0.0027.
            fall -= 9.81f * kDt;
            uint32_t f = 0;
            c->move({velocity.x * kDt, fall * kDt, velocity.z * kDt}, groups, 0, f);
            // Without this reset the fall speed would go on growing while the controller stands,
            // and each frame would push harder into the floor.
            if (f & kControllerDown) fall = 0;
            flags.push_back(f);
        }
        return flags;
    }
};

bool any(const std::vector<uint32_t>& flags, uint32_t bit)
{
    for (uint32_t f : flags)
        if (f & bit) return true;
    return false;
}
}  // namespace Physics3DControllerTests

namespace Physics3DControllerTests
{
TEST_F(Physics3DController, SlidesAlongAWallAndLands)
{
    Actor* ground = floor();
    Actor* wall = box({3, 2, 0}, {1, 2, 50});  // its face at x = 2
    Controller* c = capsule({0, 3, 0});
    ASSERT_NE(c, nullptr);
    // Falls first: no flags until it lands.
    std::vector<uint32_t> flags = walk(c, {0, 0, 0}, 60);
    // The centre must drop from 3 to 1.05, which takes about 38 of the 60 frames, so the first
    // frame touches nothing and the last one stands.
    EXPECT_EQ(flags.front(), 0u);
    EXPECT_EQ(flags.back(), kControllerDown);
    EXPECT_NEAR(c->getPosition().y, 1.05, 0.02);
    ASSERT_FALSE(hits.shapes.empty());
    EXPECT_EQ(hits.shapes.back().shape, ground->getShapes()[0].get());
    EXPECT_NEAR(hits.shapes.back().worldNormal.y, 1, 1e-3);
    // Then walks diagonally into the wall: blocked in x, sliding on in z, still standing.
    hits.shapes.clear();
    // 90 frames at 3 per second ask for 4.5 in x and in z. The wall ends the x motion at 1.45, and
    // z must still cover the full 4.5.
    flags = walk(c, {3, 0, 3}, 90);
    EXPECT_EQ(flags.back(), kControllerSides | kControllerDown);
    EXPECT_NEAR(c->getPosition().x, 2 - 0.5 - 0.05, 0.02);
    EXPECT_NEAR(c->getPosition().z, 3 * 90 * kDt, 0.05);  // the slide keeps the whole z motion
    EXPECT_NEAR(c->getPosition().y, 1.05, 0.02);
    bool wallHit = false;
    for (const ControllerShapeHit& h : hits.shapes)
        if (h.shape == wall->getShapes()[0].get())
        {
            wallHit = true;
            EXPECT_EQ(h.controller, c);
            // The normal points from the wall towards the controller, and the contact lies on the
            // wall's face at x = 2.
            EXPECT_NEAR(h.worldNormal.x, -1, 1e-3);
            EXPECT_NEAR(h.worldPos.x, 2, 0.02);
        }
    EXPECT_TRUE(wallHit);
    // The kinematic actor follows the controller.
    EXPECT_NEAR(c->getActor()->getGlobalPose().p.z, c->getPosition().z, 1e-4);
}

TEST_F(Physics3DController, BoxControllerLandsAndSlidesToo)
{
    floor();
    box({3, 2, 0}, {1, 2, 50});
    BoxControllerDesc d;
    d.position = {0, 3, 0};
    // These are half extents, so the box rests with its centre at 1 + 0.05 and stops at the wall
    // at 2 - 0.4 - 0.05 = 1.55.
    d.extents = {0.4f, 1, 0.4f};
    d.skinWidth = 0.05f;
    Controller* c = manager->createController(scene, d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(walk(c, {0, 0, 0}, 60).back(), kControllerDown);
    EXPECT_NEAR(c->getPosition().y, 1.05, 0.02);
    EXPECT_EQ(walk(c, {3, 0, 3}, 60).back(), kControllerSides | kControllerDown);
    EXPECT_NEAR(c->getPosition().x, 2 - 0.4 - 0.05, 0.02);
    EXPECT_NEAR(c->getPosition().z, 3 * 60 * kDt, 0.05);
}

TEST_F(Physics3DController, UpAxisTurnsTheCapsule)
{
    // Up along z: the capsule stands on its caps along z, 2 tall.
    box({0, 0, -0.5f}, {50, 50, 0.5f});
    CapsuleControllerDesc d;
    d.position = {0, 0, 3};
    d.upDirection = 2;
    d.radius = 0.5f;
    d.height = 1;
    d.skinWidth = 0.05f;
    Controller* c = manager->createController(scene, d);
    ASSERT_NE(c, nullptr);
    uint32_t f = 0;
    // Stops at the first landing, so f holds the flags of that move. From 3 down to 1.05 in steps
    // of 0.1 takes about 20 moves; the bound of 60 ends the loop if it never lands.
    for (int i = 0; i < 60 && !(f & kControllerDown); ++i) c->move({0, 0, -0.1f}, ~0u, 0, f);
    EXPECT_EQ(f, kControllerDown);
    EXPECT_NEAR(c->getPosition().z, 1.05, 0.02);
}

TEST_F(Physics3DController, StepOffsetAndSlopeLimitDecideWhatItClimbs)
{
    struct Case
    {
        const char* what;
        float stepHeight;    // a box step at x >= 1, or 0 for a ramp
        float rampDegrees;   // a ramp starting at x = 1
        bool climbs;
    };
    // The capsule has a step offset of 0.3 and a slope limit of 45 degrees, so each pair has one
    // case on either side of its limit.
    const Case cases[] = {
        {"low step", 0.2f, 0, true},
        {"high step", 0.6f, 0, false},
        {"gentle ramp", 0, 25, true},
        {"steep ramp", 0, 60, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        floor();
        if (k.stepHeight > 0)
            box({6, k.stepHeight / 2, 0}, {5, k.stepHeight / 2, 5});
        else
        {
            // A long thin slab rotated about z, its lower edge near x = 1.
            float a = k.rampDegrees * kPi / 180;
            // A rotation by a about z uses half the angle: 25 degrees gives z = sin(12.5) = 0.216
            // and w = cos(12.5) = 0.976.
            Quat q{0, 0, std::sin(a / 2), std::cos(a / 2)};
            // The centre is placed half a length up the slope, so the middle of the lower end
            // falls at (1, -0.1). Its top edge then lies just under the floor's surface, and the
            // ramp begins without a lip that would act as a step.
            float half = 10;
            box({1 + half * std::cos(a), half * std::sin(a) - 0.1f, 0}, {half, 0.1f, 5}, 0, q);
        }
        Controller* c = capsule({-1, 1.05f, 0});
        // 120 frames at 2 per second cover 4 units, from x = -1 to 3 if nothing blocks the way.
        std::vector<uint32_t> flags = walk(c, {2, 0, 0}, 120);
        double x = c->getPosition().x, y = c->getPosition().y;
        if (k.climbs)
        {
            EXPECT_GT(x, 2.5) << x;
            // The low step must raise the centre by its own 0.2. The ramp only has to give 0.5, as
            // 25 degrees already rises about 0.7 between x = 1 and 2.5.
            EXPECT_GT(y, 1.05 + (k.stepHeight > 0 ? k.stepHeight : 0.5) - 0.02) << y;
            EXPECT_EQ(flags.back(), kControllerDown);
        }
        else
        {
            EXPECT_LT(x, 1.0) << x;
            EXPECT_NEAR(y, 1.05, 0.02);
            EXPECT_EQ(flags.back(), kControllerSides | kControllerDown);
        }
        // The controller goes first, through its manager, because its actor is also in the scene's
        // list and the loop below would otherwise release it from under the controller.
        manager->releaseController(*c);
        while (!scene->getActors().empty()) scene->releaseActor(scene->getActors().back().get());
    }
}

TEST_F(Physics3DController, GroupMaskChoosesWhatStopsAMove)
{
    floor();
    box({3, 2, 0}, {1, 2, 5}, 7);  // a wall of group 7
    Controller* c = capsule({0, 1.05f, 0});
    // The mask has every bit set but 7, so this move ignores the wall yet still stands on the
    // floor of group 0. Three units of travel end inside the wall.
    std::vector<uint32_t> flags = walk(c, {3, 0, 0}, 60, ~(1u << 7));
    EXPECT_FALSE(any(flags, kControllerSides));
    EXPECT_GT(c->getPosition().x, 2.5);
    c->setPosition({0, 1.05, 0});
    flags = walk(c, {3, 0, 0}, 60);
    EXPECT_TRUE(any(flags, kControllerSides));
    EXPECT_LT(c->getPosition().x, 1.5);
    // With collisions off nothing stops it.
    c->setCollision(false);
    // Starts as nonzero, so the check for 0 proves that move overwrites the flags even when it
    // tests no collisions.
    uint32_t f = 7;
    c->move({5, 0, 0}, 0xFFFFFFFFu, 0, f);
    EXPECT_EQ(f, 0u);
    EXPECT_GT(c->getPosition().x, 5);
}

TEST_F(Physics3DController, CeilingGivesFlagAbove)
{
    box({0, 3.5f, 0}, {5, 0.5f, 5});  // ceiling underside at y = 3
    Controller* c = capsule({0, 1.05f, 0}, 0);
    uint32_t f = 0;
    // Asks for far more than the free space. The top of the capsule is 1 above its centre, so the
    // centre stops at 3 - 1 - 0.05 = 1.95.
    c->move({0, 5, 0}, 0xFFFFFFFFu, 0, f);
    EXPECT_EQ(f, kControllerUp);
    EXPECT_NEAR(c->getPosition().y, 3 - 1 - 0.05, 0.02);
}

TEST_F(Physics3DController, OtherControllersReportAsControllerHits)
{
    floor();
    Controller* a = capsule({0, 1.05f, 0});
    Controller* b = capsule({3, 1.05f, 0});
    // Unhindered, this walk would end at x = 3, where b stands. Two radii of 0.5 keep the centres
    // at least 1 apart, so a must stop short of 2.
    walk(a, {3, 0, 0}, 60);
    EXPECT_LT(a->getPosition().x, 2.0);
    ASSERT_FALSE(hits.controllers.empty());
    EXPECT_EQ(hits.controllers[0].controller, a);
    EXPECT_EQ(hits.controllers[0].other, b);
    // The other controller has an actor with a shape in the scene, but meeting it must not show up
    // as a shape hit as well.
    for (const ControllerShapeHit& h : hits.shapes) EXPECT_NE(&h.shape->getActor(), b->getActor());
}

TEST_F(Physics3DController, ManagerOwnsControllersAndTheirActors)
{
    sdk.setRecording(true);
    CapsuleControllerDesc bad;
    bad.radius = 0;
    EXPECT_EQ(manager->createController(scene, bad), nullptr);
    EXPECT_EQ(errors.messages.back(), "createController: invalid capsule controller descriptor");
    Controller* c = capsule({0, 5, 0});
    BoxControllerDesc boxDesc;
    boxDesc.position = {4, 5, 0};
    Controller* b = manager->createController(scene, boxDesc);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getType(), ControllerType::Box);
    EXPECT_EQ(manager->getNbControllers(), 2u);
    EXPECT_EQ(scene->getActors().size(), 2u);
    EXPECT_EQ(manager->controllerOf(c->getActor()), c);
    // Only a capsule has a radius to set. The change must also reach the shape of the controller's
    // actor, and the box has to refuse.
    EXPECT_TRUE(c->setRadius(0.25f));
    EXPECT_FALSE(b->setRadius(0.25f));
    EXPECT_FLOAT_EQ(c->getActor()->getShapes()[0]->desc().radius, 0.25f);
    manager->purgeControllers();
    EXPECT_EQ(manager->getNbControllers(), 0u);
    EXPECT_TRUE(scene->getActors().empty());
    int creates = 0, releases = 0;
    for (const LogEntry& e : sdk.log())
    {
        creates += e.op == "ControllerManager.createController";
        releases += e.op == "ControllerManager.releaseController";
    }
    // The refused descriptor is logged too, so one failed and two successful creations make three.
    // The purge logs one release for each of the two live controllers.
    EXPECT_EQ(creates, 3);
    EXPECT_EQ(releases, 2);
}

TEST_F(Physics3DController, SweepsReportTheNearestShapeOfTheirGroups)
{
    box({5, 0, 0}, {0.5f, 0.5f, 0.5f}, 1);
    box({8, 0, 0}, {0.5f, 0.5f, 0.5f}, 2);
    ShapeDesc sphere;
    sphere.type = ShapeType::Sphere;
    sphere.radius = 0.5f;
    Pose from;
    SweepFilter filter;
    SweepHit hit;
    // The near face is at 4.5 and the sphere's radius is 0.5, so it travels 4 before touching. The
    // hit point lies on the box, and the normal faces back along the sweep.
    ASSERT_TRUE(sweepClosest(*scene, sphere, from, {1, 0, 0}, 20, filter, hit));
    EXPECT_NEAR(hit.distance, 4, 1e-3);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3);
    EXPECT_NEAR(hit.point.x, 4.5, 1e-3);
    // With only bit 2 set the nearer box is ignored, and the second one's face at 7.5 gives 7.5 -
    // 0.5 = 7.
    filter.groups = 1u << 2;
    ASSERT_TRUE(sweepClosest(*scene, sphere, from, {1, 0, 0}, 20, filter, hit));
    EXPECT_NEAR(hit.distance, 7, 1e-3);
    EXPECT_EQ(sweepAll(*scene, sphere, from, {1, 0, 0}, 20, SweepFilter{}).size(), 2u);
    // A sweep of 3 ends before the first contact at 4.
    EXPECT_TRUE(sweepAll(*scene, sphere, from, {1, 0, 0}, 3, SweepFilter{}).empty());
    ShapeDesc plane;
    // A plane is not accepted as the moving shape: the result is empty, as for a miss, but an
    // error is reported too.
    plane.type = ShapeType::Plane;
    EXPECT_TRUE(sweepAll(*scene, plane, from, {1, 0, 0}, 3, SweepFilter{}).empty());
    EXPECT_NE(errors.messages.back().find("sweep:"), std::string::npos);
}
}  // namespace Physics3DControllerTests
namespace Physics3DControllerTests
{
TEST_F(Physics3DController, PushedOutOfWhatItOverlaps)
{
    floor();
    box({0.8f, 1, 0}, {0.5f, 1, 0.5f});  // a post overlapping its side by 0.2
    // The capsule begins 0.2 deep in the floor, as its bottom is at -0.2, and 0.2 deep in the
    // post, whose face is at x = 0.3.
    Controller* c = capsule({0, 0.8f, 0});
    uint32_t f = 0;
    c->move({0, -0.1f, 0}, ~0u, 0, f);
    // Being pushed sideways out of the post does not count as a side collision, so only the floor
    // sets a flag, although x ends at -0.25.
    EXPECT_EQ(f, kControllerDown);
    EXPECT_NEAR(c->getPosition().y, 1.05, 0.02);
    EXPECT_NEAR(c->getPosition().x, 0.3 - 0.5 - 0.05, 0.02);
}
}  // namespace Physics3DControllerTests
