// Body mass and inertia from shapes, and the scene's ray casts.
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Tests/Physics3DTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

// Counts this thread's heap blocks while asked to: casts must not build lists they do not return.
namespace
{
thread_local bool tCounting = false;
thread_local size_t tBlocks = 0;
}  // namespace
// Replaces the global operator new for the test program, so a std::vector that grows inside a cast
// is counted too. A size of 0 asks malloc for one byte, because operator new may not answer null,
// and a failed malloc throws.
void* operator new(size_t size)
{
    if (tCounting) ++tBlocks;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Blocks from the operator new above come from malloc, so both forms of delete must hand them to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace physics3d;

namespace Physics3DQueryTests
{

struct Physics3DQueries : physics3dtest::SceneTest
{
};

// Leaves type alone, as a default ShapeDesc is a box. half holds half extents: {0.5, 1, 1.5} is a
// box with sides 1, 2 and 3.
ShapeDesc box(Vec3 half, Vec3 at = {}, Quat q = {})
{
    ShapeDesc s;
    s.dimensions = half;
    s.localPose = {at, q};
    return s;
}
ShapeDesc sphere(float r, Vec3 at = {})
{
    ShapeDesc s;
    s.type = ShapeType::Sphere;
    s.radius = r;
    s.localPose.p = at;
    return s;
}
// h is the distance between the cap centres, so the whole capsule measures h + 2r along its local
// y.
ShapeDesc capsule(float r, float h, Vec3 at = {}, Quat q = {})
{
    ShapeDesc s;
    s.type = ShapeType::Capsule;
    s.radius = r;
    s.height = h;
    s.localPose = {at, q};
    return s;
}

// A solid capsule along y: the cylinder and the two caps share the mass by volume.
std::array<double, 3> capsuleInertia(double m, double r, double h)
{
    // The cylinder and the caps have volumes pi r^2 h and 4/3 pi r^3, which leaves h against 4/3 r
    // once pi r^2 is divided out. For m = 2, r = 0.5, h = 1 the cylinder gets 1.2 and the caps
    // 0.8.
    const double mc = m * h / (h + 4.0 / 3 * r), mh = m - mc;
    const double axial = mc * r * r / 2 + mh * 0.4 * r * r;
    // A cap's centre of mass lies 3r/8 beyond the cylinder's end; moving its inertia from there to
    // the capsule's centre gives 0.4 r^2 + h^2/4 + 3hr/8 per unit of mass. With the numbers above,
    // across is 0.175 + 0.43 = 0.605 and axial 0.15 + 0.08 = 0.23.
    const double across = mc * (h * h / 12 + r * r / 4) + mh * (0.4 * r * r + h * h / 4 + 3 * h * r / 8);
    return {across, axial, across};
}

TEST_F(Physics3DQueries, InertiaFromShapesTable)
{
    // Sine and cosine of 45 degrees, half the angle turned, so {0, 0, s45, s45} is a quarter turn
    // about z.
    const float s45 = std::sqrt(0.5f);
    struct Row
    {
        const char* what;
        float mass;
        std::vector<ShapeDesc> shapes;
        std::array<double, 3> inertia;  // principal, sorted when the axes turn
        Vec3 centre;
        bool sorted;
    };
    const std::array<double, 3> cap = capsuleInertia(2, 0.5, 1);
    // A unit-density box of 8 at the origin and a sphere of 4/3 pi three up, about their centre c.
    const double mb = 8, ms = 4.0 / 3 * M_PI, c = 3 * ms / (mb + ms);
    // Each part's own inertia plus its mass times its squared distance from c. With c about 1.031
    // the box is moved by 1.031 and the sphere by 1.969, and the sum is about 31.75.
    const double across = mb / 12 * 8 + mb * c * c + ms * 0.4 + ms * (3 - c) * (3 - c);
    // The formulas take full sides, so half extents {0.5, 1, 1.5} give 2/12 * (4 + 9) about x. The
    // two spheres weigh 1 each: 2 * 0.1 about x, and 2 * 1^2 more about y and z, as each sits 1
    // from the common centre.
    const Row rows[] = {
        {"sphere: 2/5 m r^2", 1, {sphere(0.5f)}, {0.1, 0.1, 0.1}, {}, false},
        {"box: m/12 (b^2 + c^2)", 2, {box({0.5f, 1, 1.5f})}, {2.0 / 12 * 13, 2.0 / 12 * 10, 2.0 / 12 * 5}, {}, false},
        {"capsule along y", 2, {capsule(0.5f, 1)}, cap, {}, false},
        {"capsule laid along x", 2, {capsule(0.5f, 1, {}, {0, 0, s45, s45})}, {cap[1], cap[0], cap[2]}, {}, false},
        {"box turned a quarter about z", 1, {box({1, 0.5f, 0.5f}, {}, {0, 0, s45, s45})},
         {1.0 / 12 * 5, 1.0 / 12 * 2, 1.0 / 12 * 5}, {}, false},
        {"two spheres apart: parallel axes", 2, {sphere(0.5f, {1, 3, 0}), sphere(0.5f, {-1, 3, 0})},
         {0.2, 2.2, 2.2}, {0, 3, 0}, false},
        {"box and sphere, mass by volume", float(mb + ms), {box({1, 1, 1}), sphere(1, {0, 3, 0})},
         {across, mb / 12 * 8 + ms * 0.4, across}, {0, float(c), 0}, false},
        {"box turned 45 degrees: principal axes", 1, {box({1, 0.25f, 0.25f}, {}, {0, 0, 0.3826834f, 0.9238795f})},
         {1.0 / 12 * 0.5, 1.0 / 12 * 4.25, 1.0 / 12 * 4.25}, {}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        BodyDesc body;
        body.mass = row.mass;
        ActorDesc desc;
        // Away from the origin, so a centre of mass given in world space instead of the actor's
        // frame would not match the table.
        desc.globalPose.p = {5, 7, -2};
        desc.body = &body;
        desc.shapes = row.shapes;
        Actor* a = scene->createActor(desc);
        ASSERT_NE(a, nullptr);
        for (int pass = 0; pass < 2; ++pass)  // at creation, then from updateMassFromShapes
        {
            Vec3 i = a->getMassSpaceInertiaTensor();
            std::array<double, 3> got{i.x, i.y, i.z}, want = row.inertia;
            // The order of the principal axes is free for the box turned 45 degrees, so only the
            // sorted values can be compared.
            if (row.sorted)
            {
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
            }
            // The tolerance is absolute up to 1 and relative above: 31.75 may be off by about
            // 0.003.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4 * std::max(1.0, want[k])) << k;
            Pose m = a->getCMassLocalPose();
            EXPECT_NEAR(m.p.x, row.centre.x, 1e-5f);
            EXPECT_NEAR(m.p.y, row.centre.y, 1e-5f);
            EXPECT_NEAR(m.p.z, row.centre.z, 1e-5f);
            EXPECT_FLOAT_EQ(a->getMass(), row.mass);
            EXPECT_NEAR(a->getGlobalPose().p.x, 5, 1e-5f);  // the actor stays where it was put
            // Density 0 with a total mass spreads that mass over the shapes again; the second pass
            // checks the result against the same row.
            ASSERT_TRUE(a->updateMassFromShapes(0, row.mass));
        }
        scene->releaseActor(a);
    }
    EXPECT_TRUE(errors.messages.empty());
}

// A turned body keeps its shapes where they were: the principal axes only change the body frame.
TEST_F(Physics3DQueries, PrincipalAxesKeepShapesInPlace)
{
    BodyDesc body;
    body.mass = 1;
    ActorDesc desc;
    desc.globalPose.p = {0, 5, 0};
    desc.body = &body;
    desc.shapes = {box({1, 0.25f, 0.25f}, {0.5f, 0, 0}, {0, 0, 0.3826834f, 0.9238795f})};
    Actor* a = scene->createActor(desc);
    ASSERT_NE(a, nullptr);
    Pose shape = a->getShapes()[0]->getGlobalPose();
    EXPECT_NEAR(shape.p.x, 0.5f, 1e-5f);
    EXPECT_NEAR(shape.p.y, 5, 1e-5f);
    // A quaternion and its negative are the same rotation, so the sign of z is free.
    EXPECT_NEAR(std::fabs(shape.q.z), 0.3826834f, 1e-5f);
    // The reported pose must stay unturned although the box's principal axes lie 45 degrees off
    // the actor's.
    EXPECT_NEAR(a->getGlobalPose().q.w, 1, 1e-6f);
    EXPECT_NEAR(a->getCMassGlobalPosition().x, 0.5f, 1e-5f);
}

// Rays that cannot hit answer a miss without a message: casts run every frame.
TEST_F(Physics3DQueries, BadRaysMissQuietly)
{
    ActorDesc desc;
    desc.shapes = {box({1, 1, 1})};
    Actor* a = scene->createActor(desc);
    ASSERT_NE(a, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        Vec3 origin, dir;
        float distance;
    };
    // Each row spoils one argument: distance NaN or negative, origin NaN or infinite, direction
    // NaN or zero.
    const Row rows[] = {
        {{0, 5, 0}, {0, -1, 0}, nan},  {{0, 5, 0}, {0, -1, 0}, -1},   {{nan, 5, 0}, {0, -1, 0}, 10},
        {{0, inf, 0}, {0, -1, 0}, 10}, {{0, 5, 0}, {0, nan, 0}, 10}, {{0, 5, 0}, {0, 0, 0}, 10},
    };
    for (const Row& r : rows)
    {
        RaycastHit hit;
        EXPECT_FALSE(scene->raycastClosestShape(r.origin, r.dir, r.distance, true, ~0u, hit));
        EXPECT_TRUE(scene->raycastAllShapes(r.origin, r.dir, r.distance, true, ~0u).empty());
        EXPECT_FALSE(a->getShapes()[0]->raycast(r.origin, r.dir, r.distance, hit));
    }
    // gtest evaluates the streamed text only on failure, so messages[0] is not read while the list
    // is empty.
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.size() << " messages, the first: " << errors.messages[0];
    RaycastHit hit;  // the same box is found by a good ray
    EXPECT_TRUE(scene->raycastClosestShape({0, 5, 0}, {0, -1, 0}, 10, true, ~0u, hit));
}

// Compares without a tolerance: the scene's casts must give the very floats that Shape::raycast
// gives. A NaN on either side counts as a difference.
bool sameHit(const RaycastHit& a, const RaycastHit& b)
{
    return a.shape == b.shape && a.distance == b.distance && a.point.x == b.point.x && a.point.y == b.point.y &&
           a.point.z == b.point.z && a.normal.x == b.normal.x && a.normal.y == b.normal.y &&
           a.normal.z == b.normal.z && a.faceID == b.faceID && a.u == b.u && a.v == b.v;
}

// Every shape in list order, each tested alone: what the scene's casts must answer.
std::vector<RaycastHit> referenceAll(const Scene& scene, Vec3 o, Vec3 d, float reach, bool triggers, uint32_t groups)
{
    std::vector<RaycastHit> hits;
    for (auto& a : scene.getActors())
        for (auto& s : a->getShapes())
        {
            RaycastHit h;
            // The shift binds before the &, so the shape's group picks its own bit: with groups =
            // 0x5, groups 0 and 2 pass while 1 and 3 are skipped.
            if (s->getFlag(kShapeDisableRaycast) || !(groups >> s->getGroup() & 1u)) continue;
            if ((triggers || !s->getFlag(kShapeTrigger)) && s->raycast(o, d, reach, h)) hits.push_back(h);
        }
    return hits;
}

// Boxes, spheres and capsules, static and moving, kinematic and asleep, some of several
// shapes, triggers and no-ray shapes, in random groups; moved by steps and between them.
TEST_F(Physics3DQueries, CastsMatchEveryShapeTestedAlone)
{
    // The fixed seed repeats the same scene and rays from run to run, so a reported ray number can
    // be found again.
    std::mt19937 random(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto turn = [&] {
        Quat q{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return Quat{q.x / n, q.y / n, q.z / n, q.w / n};
    };
    auto someShape = [&] {
        ShapeDesc s;
        switch (random() % 3)
        {
        case 0: s = box({uniform(0.1f, 1.5f), uniform(0.1f, 1.5f), uniform(0.1f, 1.5f)}); break;
        case 1: s = sphere(uniform(0.1f, 1.2f)); break;
        default: s = capsule(uniform(0.1f, 0.8f), uniform(0, 2)); break;
        }
        // Pose, group and flags are set after the switch, because each helper returns a whole new
        // descriptor that would overwrite them.
        s.localPose = {{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}, turn()};
        s.group = uint16_t(random() % 4);
        if (random() % 8 == 0) s.flags |= kShapeTrigger;
        if (random() % 10 == 0) s.flags |= kShapeDisableRaycast;
        return s;
    };
    ActorDesc ground;
    ground.shapes.emplace_back();
    ground.shapes[0].type = ShapeType::Plane;
    ground.shapes[0].d = -12;
    // The plane is not put in actors, so the moves and releases below never pick it.
    scene->createActor(ground);
    std::vector<Actor*> actors;
    for (int i = 0; i < 300; ++i)
    {
        BodyDesc body;
        body.kinematic = i % 7 == 0;
        body.wakeUpCounter = i % 5 == 0 ? 0 : 0.4f;  // some start asleep
        ActorDesc desc;
        desc.globalPose = {{uniform(-20, 20), uniform(-10, 10), uniform(-20, 20)}, turn()};
        // Every third actor gets no body and is static, whatever its kinematic flag says: 7 is
        // kinematic, 21 is static.
        desc.body = i % 3 ? &body : nullptr;
        for (int k = 1 + (i % 4 == 0 ? 2 : 0); k > 0; --k) desc.shapes.push_back(someShape());
        if (Actor* a = scene->createActor(desc)) actors.push_back(a);
    }
    scene->setGravity({0, -30, 0});
    auto compare = [&](int rays) {
        for (int r = 0; r < rays; ++r)
        {
            Vec3 o{uniform(-25, 25), uniform(-15, 15), uniform(-25, 25)};
            if (r % 5 == 0) o = actors[random() % actors.size()]->getGlobalPose().p;  // from inside
            Vec3 d{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            if (r % 9 == 0) d = {0, r % 2 ? -1.0f : 1.0f, 0};  // along an axis
            const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            d = {d.x / n, d.y / n, d.z / n};
            const float reach = r % 4 == 0 ? FLT_MAX : uniform(0, 40);
            const bool triggers = r % 2;
            const uint32_t groups = r % 3 ? ~0u : 0x5u;
            std::vector<RaycastHit> want = referenceAll(*scene, o, d, reach, triggers, groups);
            std::vector<RaycastHit> got = scene->raycastAllShapes(o, d, reach, triggers, groups);
            ASSERT_EQ(got.size(), want.size()) << "ray " << r;
            // Compared index by index, so the scene must answer in list order, by actor and then
            // by shape, and not by distance.
            for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(sameHit(got[i], want[i])) << "ray " << r << " hit " << i;
            RaycastHit closest;
            const bool any = scene->raycastClosestShape(o, d, reach, triggers, groups, closest);
            ASSERT_EQ(any, !want.empty()) << "ray " << r;
            if (!any) continue;
            // min_element returns the first of equal distances, so on a tie the closest cast must
            // name the shape that comes earlier in the list.
            auto first = std::min_element(want.begin(), want.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
            ASSERT_TRUE(sameHit(closest, *first)) << "ray " << r;
        }
    };
    compare(1500);
    for (int step = 0; step < 20; ++step)
    {
        scene->simulate(1.0f / 30);
        // Moves between steps: poses, a kinematic target, a shape's size and pose.
        Actor* a = actors[random() % actors.size()];
        a->setGlobalPose({{uniform(-20, 20), uniform(-10, 10), uniform(-20, 20)}, turn()});
        // Picks a multiple of 7, where the kinematic flag was set: 300 / 7 = 42 gives indices 0 to
        // 287. The static ones among them are passed over by the flag check.
        Actor* k = actors[7 * (random() % (actors.size() / 7))];
        if (k->readBodyFlag(kBodyKinematic)) k->moveGlobalPosition({uniform(-20, 20), 0, uniform(-20, 20)});
        Shape* s = actors[random() % actors.size()]->getShapes()[0].get();
        // Other kinds refuse setDimensions and log it, which would fail the check for an empty
        // error list at the end.
        if (s->getType() == ShapeType::Box) s->setDimensions({2, 0.2f, 2});
        s->setLocalPose({{uniform(-2, 2), 0, 0}, turn()});
        // No step runs between the moves and these rays, so casts must see new poses and sizes at
        // once.
        compare(100);
    }
    for (int i = 0; i < 50; ++i) scene->releaseActor(actors[i]);
    // The released pointers must leave the list before compare takes ray origins from it.
    actors.erase(actors.begin(), actors.begin() + 50);
    compare(500);
    EXPECT_TRUE(errors.messages.empty());
}

// The closest cast keeps only its best hit: no list of every hit, no heap block per cast.
TEST_F(Physics3DQueries, ClosestCastBuildsNoList)
{
    for (int i = 0; i < 20; ++i)
    {
        ActorDesc desc;
        desc.globalPose.p = {float(3 * i), 0, 0};
        desc.shapes = {box({1, 1, 1})};
        scene->createActor(desc);
    }
    RaycastHit hit;
    ASSERT_TRUE(scene->raycastClosestShape({-5, 0, 0}, {1, 0, 0}, 100, true, ~0u, hit));  // warm
    // Counting is on only around the casts, which keeps gtest's own allocations out of the number.
    tCounting = true;
    tBlocks = 0;
    for (int i = 0; i < 10; ++i) scene->raycastClosestShape({-5, 0, 0}, {1, 0, 0}, 100, true, ~0u, hit);
    tCounting = false;
    EXPECT_EQ(tBlocks, 0u);
    // The first box has its face at x = -1, which is 4 from the origin at -5.
    EXPECT_EQ(hit.distance, 4);
    EXPECT_EQ(&hit.shape->getActor(), scene->getActors()[0].get());
    EXPECT_EQ(scene->raycastAllShapes({-5, 0, 0}, {1, 0, 0}, 100, true, ~0u).size(), 20u);
}
}  // namespace Physics3DQueryTests
