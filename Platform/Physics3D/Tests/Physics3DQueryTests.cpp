// Body mass and inertia from shapes, and the scene's ray casts.
#include "Platform/Physics3D/Physics3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace physics3d;

namespace Physics3DQueryTests
{
struct Errors : OutputStream
{
    std::vector<std::string> messages;
    void reportError(const char* m) override { messages.push_back(m); }
};

struct Physics3DQueries : ::testing::Test
{
    Errors errors;
    SDK sdk{nullptr, &errors};
    Scene* scene = sdk.createScene(SceneDesc{});
};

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
    const double mc = m * h / (h + 4.0 / 3 * r), mh = m - mc;
    const double axial = mc * r * r / 2 + mh * 0.4 * r * r;
    const double across = mc * (h * h / 12 + r * r / 4) + mh * (0.4 * r * r + h * h / 4 + 3 * h * r / 8);
    return {across, axial, across};
}

TEST_F(Physics3DQueries, InertiaFromShapesTable)
{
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
    const double across = mb / 12 * 8 + mb * c * c + ms * 0.4 + ms * (3 - c) * (3 - c);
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
        desc.globalPose.p = {5, 7, -2};
        desc.body = &body;
        desc.shapes = row.shapes;
        Actor* a = scene->createActor(desc);
        ASSERT_NE(a, nullptr);
        for (int pass = 0; pass < 2; ++pass)  // at creation, then from updateMassFromShapes
        {
            Vec3 i = a->getMassSpaceInertiaTensor();
            std::array<double, 3> got{i.x, i.y, i.z}, want = row.inertia;
            if (row.sorted)
            {
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
            }
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4 * std::max(1.0, want[k])) << k;
            Pose m = a->getCMassLocalPose();
            EXPECT_NEAR(m.p.x, row.centre.x, 1e-5f);
            EXPECT_NEAR(m.p.y, row.centre.y, 1e-5f);
            EXPECT_NEAR(m.p.z, row.centre.z, 1e-5f);
            EXPECT_FLOAT_EQ(a->getMass(), row.mass);
            EXPECT_NEAR(a->getGlobalPose().p.x, 5, 1e-5f);  // the actor stays where it was put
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
    EXPECT_NEAR(std::fabs(shape.q.z), 0.3826834f, 1e-5f);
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
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.size() << " messages, the first: " << errors.messages[0];
    RaycastHit hit;  // the same box is found by a good ray
    EXPECT_TRUE(scene->raycastClosestShape({0, 5, 0}, {0, -1, 0}, 10, true, ~0u, hit));
}
}  // namespace Physics3DQueryTests
