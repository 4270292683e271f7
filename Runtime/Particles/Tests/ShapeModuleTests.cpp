/*
 * Places fresh particles with a ShapeModule and compares their positions, velocities and colours
 * with values worked out independently. One fixture covers the geometric shapes and a second the
 * mesh shapes; each holds its own emitter state and particle buffer, and its Place appends
 * particles in a known start state before handing the new range to PlaceNewParticles. The order
 * that matters is to set the shape's fields, build the mesh data where there is a mesh, seed the
 * generator and then place. Tests that replay draws run a second generator from the same seed, so
 * they pin the order of the random draws as well as the formulas. Bounds tests place samples under
 * an emitter scale and pass that same scale to CalculateBounds.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Geometry/TriangleStrips.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"

namespace
{
// New particles as the initial module leaves them: at the origin, moving along +z at speed 1, white.
void AddStartedParticles(ParticleSystemParticles& ps, size_t count)
{
    // Taken before the resize, so particles already in the buffer keep their values and only the
    // new tail is initialised.
    const size_t first = ps.GetParticleCount();
    ps.Resize(first + count);
    for (size_t i = first; i < first + count; ++i)
    {
        ps.position[i] = Vector3f();
        // At speed 1 the velocity after placement equals the emission direction, which lets the
        // tests compare it directly with unit vectors.
        ps.velocity[i] = Vector3f(0.0f, 0.0f, 1.0f);
        ps.animatedVelocity[i] = Vector3f();
        // Three different colour channels, so a kept colour, a modulated one and swapped channels
        // all give different results.
        ps.color[i] = ColorRGBA32(200, 100, 50, 255);
        ps.size[i] = 1.0f;
        ps.rotation[i] = 0.0f;
        ps.lifetime[i] = ps.startLifetime[i] = 1.0f;
        ps.randomSeed[i] = UInt32(i);
    }
    // The axis array is written only when the buffer has that channel switched on.
    if (ps.usesAxisOfRotation)
        for (size_t i = first; i < first + count; ++i)
            ps.axisOfRotation[i] = Vector3f(0.0f, 1.0f, 0.0f);
}

// Angle between two vectors of any length, taken from the cosine. Neither may be zero, since the
// division would then give NaN.
float Degrees(const Vector3f& a, const Vector3f& b)
{
    // Rounding can push the quotient for nearly parallel vectors just above 1, where acos returns
    // NaN, hence the clamp. The factor is 180 / pi.
    return std::acos(std::clamp(Dot(a, b) / (Magnitude(a) * Magnitude(b)), -1.0f, 1.0f)) * 57.29578f;
}

// Same direction: float acos is too coarse near 0 degrees.
bool Parallel(const Vector3f& a, const Vector3f& b) { return Magnitude(NormalizeSafe(a) - NormalizeSafe(b)) < 1e-5f; }

// Distance from the z axis, which is the axis of the cone shapes.
float LengthXY(const Vector3f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The bounds table: a mirrored, stretched emitter among the scales; travels backwards, none and forwards.
const Vector3f kBoundsScales[] = {Vector3f(1.0f, 1.0f, 1.0f), Vector3f(2.0f, 0.5f, 3.0f), Vector3f(-1.0f, 1.0f, 2.0f)};
const float kBoundsTravels[][2] = {{0.0f, 0.0f}, {1.0f, 3.0f}, {-2.0f, 0.5f}};

// Each particle, carried along its (unit or zero) velocity by either travel, stays inside the bounds.
void ExpectSamplesInsideBounds(const ShapeModule& shape, const ParticleSystemParticles& ps, const Vector3f& scale,
                               const float travel[2])
{
    MinMaxAABB bounds;
    shape.CalculateBounds(bounds, scale, travel[0], travel[1]);
    const float eps = 1e-4f;
    // Violations are counted and asserted once, so a wrong box gives one failure per combination
    // instead of one for each of up to 1800 comparisons (300 particles, 2 travels, 3 axes).
    size_t outside = 0;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        for (int t = 0; t < 2; ++t)
        {
            // Testing the two ends is enough: the box is convex, so the path between them is
            // inside as well. With travels -2 and 0.5 the points are p - 2v and p + 0.5v, and p
            // itself lies between them.
            const Vector3f p = ps.position[i] + ps.velocity[i] * travel[t];
            for (int k = 0; k < 3; ++k)
                outside += p[k] < bounds.m_Min[k] - eps || p[k] > bounds.m_Max[k] + eps;
        }
    EXPECT_EQ(0u, outside);
}

// Fixture for the shapes without a mesh. Each test gets a new instance, but inside a test the
// buffer and the emitter scale carry over from one loop pass to the next, so loops empty the
// buffer and set the scale again themselves.
class ShapeModuleTest : public ::testing::Test
{
protected:
    // The replay tests start their reference generator at 77 too, so this number and theirs have
    // to change together.
    ShapeModuleTest() { ro.randomSeed = 77; }

    // Appends particles and shapes only those, leaving earlier ones alone. The default matrix acts
    // as the identity, so results stay in the shape's own frame.
    void Place(ShapeModule& shape, size_t count, const Matrix4x4f& matrix = Matrix4x4f())
    {
        const size_t first = ps.GetParticleCount();
        AddStartedParticles(ps, count);
        shape.PlaceNewParticles(ro, state, ps, matrix, first);
    }

    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles ps;
};

// Runs every row of the table with 100 samples and hands each position and velocity to that row's
// check. The angle is not set in the loop, so the 25 degrees in the checks rest on the module's
// own default.
TEST_F(ShapeModuleTest, EachShapeKeepsItsSamplesInsideAndItsDirections)
{
    const float sin25 = std::sin(25.0f / 360.0f * 2.0f * 3.1415927f);
    struct Case
    {
        int type;
        std::function<void(const Vector3f& p, const Vector3f& v)> check;
    };
    // radius 2, angle 25, length 3, box (1, 2, 4).
    const Case cases[] = {
        {kShapeSphere, [](const Vector3f& p, const Vector3f& v) {
             EXPECT_LE(Magnitude(p), 2.0f + 1e-5f);
             // A sphere emits outwards from its centre, so the direction is that of the position
             // itself.
             EXPECT_TRUE(Parallel(p, v));
         }},
        {kShapeSphereSurface, [](const Vector3f& p, const Vector3f& v) {
             EXPECT_NEAR(2.0f, Magnitude(p), 1e-5f);
             EXPECT_TRUE(Parallel(p, v));
         }},
        {kShapeHemisphere, [](const Vector3f& p, const Vector3f& v) {
             EXPECT_GE(p.z, 0.0f);
             EXPECT_LE(Magnitude(p), 2.0f + 1e-5f);
             EXPECT_GE(v.z, 0.0f);
         }},
        {kShapeHemisphereSurface, [](const Vector3f& p, const Vector3f& v) {
             EXPECT_GE(p.z, 0.0f);
             EXPECT_NEAR(2.0f, Magnitude(p), 1e-5f);
             EXPECT_TRUE(Parallel(p, v));
         }},
        {kShapeConeBase, [sin25](const Vector3f& p, const Vector3f& v) {
             EXPECT_EQ(0.0f, p.z);
             EXPECT_LE(LengthXY(p), 2.0f + 1e-5f);
             EXPECT_LE(Degrees(v, Vector3f(0, 0, 1)), 25.001f);
             // Spread in proportion to the distance from the axis: the centre goes straight along +z.
             const Vector3f d = NormalizeSafe(Vector3f(sin25 * p.x / 2.0f, sin25 * p.y / 2.0f, std::cos(25.0f / 360.0f * 2.0f * 3.1415927f)));
             // At p.x = 2 the unscaled direction is (sin 25, 0, cos 25), a tilt of 25 degrees. At
             // p.x = 1 the sine part halves to about 0.211 against 0.906, a tilt of about 13
             // degrees.
             EXPECT_LT(Magnitude(d - v), 1e-5f);
         }},
        {kShapeBox, [](const Vector3f& p, const Vector3f& v) {
             // The box is centred on the origin, so the limits are half of the sizes 1, 2 and 4.
             EXPECT_LE(std::fabs(p.x), 0.5f);
             EXPECT_LE(std::fabs(p.y), 1.0f);
             EXPECT_LE(std::fabs(p.z), 2.0f);
             EXPECT_EQ(Vector3f(0, 0, 1), v);
         }},
        {kShapeConeBaseEdge, [](const Vector3f& p, const Vector3f& v) {
             EXPECT_EQ(0.0f, p.z);
             EXPECT_NEAR(2.0f, LengthXY(p), 1e-5f);
             // On the rim the distance from the axis equals the radius, so the tilt is the full
             // cone angle and not merely at most that.
             EXPECT_NEAR(25.0f, Degrees(v, Vector3f(0, 0, 1)), 0.01f);
         }},
        {kShapeConeVolume, [](const Vector3f& p, const Vector3f& v) {
             EXPECT_GE(p.z, 0.0f);
             EXPECT_LE(p.z, 3.0f + 1e-5f);
             EXPECT_LE(Degrees(v, Vector3f(0, 0, 1)), 25.001f);
             // Along its own direction from a point of the base disc.
             const Vector3f base = p - v * (p.z / v.z);
             // Stepping back by p.z / v.z brings z to 0, the point where the particle's line
             // leaves the base. The division is sound because v.z is at least about cos 25. The
             // wider tolerance allows for the rounding this adds.
             EXPECT_LE(LengthXY(base), 2.0f + 1e-4f);
         }},
        {kShapeConeVolumeSurface, [](const Vector3f& p, const Vector3f& v) {
             EXPECT_NEAR(25.0f, Degrees(v, Vector3f(0, 0, 1)), 0.01f);
             const Vector3f base = p - v * (p.z / v.z);
             EXPECT_NEAR(2.0f, LengthXY(base), 1e-4f);
             // On the surface the length is measured along the slanted side, so the height reaches
             // at most 3 cos 25, about 2.72, rather than 3.
             EXPECT_LE(p.z, 3.0f * std::cos(25.0f / 360.0f * 2.0f * 3.1415927f) + 1e-5f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        ShapeModule shape;
        shape.type = c.type;
        shape.radius = 2.0f;
        shape.length = 3.0f;
        shape.boxX = 1.0f;
        shape.boxY = 2.0f;
        shape.boxZ = 4.0f;
        // Seeding for every row makes its samples independent of the rows before it.
        shape.ResetSeed(ro);
        // Emptying the buffer makes the next batch start at index 0, so the loop below sees only
        // this shape's particles.
        ps.Resize(0);
        Place(shape, 100);
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            // The start speed is kept; only the direction changes.
            EXPECT_NEAR(1.0f, Magnitude(ps.velocity[i]), 1e-5f);
            c.check(ps.position[i], ps.velocity[i]);
        }
    }
}

TEST_F(ShapeModuleTest, EverySampleLiesInsideTheCalculatedBounds)
{
    // Relies on the shape kinds being numbered from 0 to 9. Each one runs through 18 combinations:
    // two direction modes, three scales and three travels.
    for (int type = 0; type <= 9; ++type)
    {
        if (type == kShapeMesh)
            continue; // with a mesh: ShapeMeshTest
        // Random directions need a wider box. A box shape normally sends everything along +z, but
        // with random directions and travel 3 a sample may move up to 3 sideways.
        for (bool randomDirection : {false, true})
            for (const Vector3f& scale : kBoundsScales)
                for (const auto& t : kBoundsTravels)
                {
                    SCOPED_TRACE(testing::Message() << "type " << type << " random " << randomDirection << " scale "
                                                    << scale.x << " travel " << t[0] << ".." << t[1]);
                    ShapeModule shape;
                    shape.type = type;
                    shape.radius = 1.5f;
                    shape.angle = 40.0f;
                    shape.length = 2.0f;
                    shape.randomDirection = randomDirection;
                    shape.ResetSeed(ro);
                    // Placement reads the scale from the state while the bounds get it as an
                    // argument. Both must be the same value or the comparison means nothing.
                    state.emitterScale = scale;
                    ps.Resize(0);
                    Place(shape, 300);
                    ExpectSamplesInsideBounds(shape, ps, scale, t);
                }
    }
}

TEST_F(ShapeModuleTest, DrawsFollowTheShapeFormulas)
{
    // A box takes x, y, z in that order; a sphere a unit vector and then the radius draw.
    ShapeModule box;
    box.type = kShapeBox;
    box.boxX = 2.0f;
    box.boxY = 4.0f;
    box.boxZ = 6.0f;
    box.ResetSeed(ro);
    Place(box, 3);
    // Starts from the same seed as the fixture, so each reference draw lines up with one made by
    // the module. The comparison is exact, so the arithmetic has to match as well.
    RandomGenerator reference(77);
    for (size_t i = 0; i < 3; ++i)
    {
        // The range is half the box size either way, so boxX = 2 gives -1 to 1. The draws go into
        // named locals because C++ leaves the evaluation order of constructor arguments open, and
        // x, y and z could otherwise swap draws.
        const float x = RangedRandom(reference, -1.0f, 1.0f);
        const float y = RangedRandom(reference, -2.0f, 2.0f);
        const float z = RangedRandom(reference, -3.0f, 3.0f);
        EXPECT_EQ(Vector3f(x, y, z), ps.position[i]);
    }

    ShapeModule sphere;
    sphere.type = kShapeSphere;
    sphere.radius = 3.0f;
    sphere.ResetSeed(ro);
    ps.Resize(0);
    Place(sphere, 3);
    // The box draws above have moved the reference on, so it is rewound to match the freshly
    // seeded sphere.
    reference.SetSeed(77);
    for (size_t i = 0; i < 3; ++i)
    {
        const Vector3f unit = RandomUnitVector(reference);
        // The volume inside a radius grows with its cube, so the cube root of a uniform draw fills
        // the ball evenly. A draw of 0.125 gives s = 0.5 and radius 1.5, and that half radius does
        // hold one eighth of the volume.
        const float s = std::pow(reference.GetFloat(), 0.33333334f);
        EXPECT_EQ(unit * (3.0f * s), ps.position[i]);
    }
}

TEST_F(ShapeModuleTest, RandomDirectionReplacesTheShapeDirection)
{
    // A box: the whole sphere of directions.
    ShapeModule box;
    box.type = kShapeBox;
    box.randomDirection = true;
    box.ResetSeed(ro);
    Place(box, 200);
    int down = 0, up = 0;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        EXPECT_NEAR(1.0f, Magnitude(ps.velocity[i]), 1e-5f);
        down += ps.velocity[i].z < -0.5f;
        up += ps.velocity[i].z > 0.5f;
    }
    // For directions spread evenly over a sphere, z is uniform in -1..1, so a quarter of the 200,
    // about 50, should fall in each cap. If the box kept its +z direction, the count of downward
    // ones would be 0.
    EXPECT_GT(down, 20);
    EXPECT_GT(up, 20);

    // A cone base: inside the cone, but no longer tied to the start point.
    ShapeModule cone;
    // Type, radius and angle stay at the module's defaults here, and the 25 degrees used below
    // depend on that.
    cone.randomDirection = true;
    cone.ResetSeed(ro);
    ps.Resize(0);
    Place(cone, 200);
    const float sinA = std::sin(25.0f / 360.0f * 2.0f * 3.1415927f);
    const float cosA = std::cos(25.0f / 360.0f * 2.0f * 3.1415927f);
    int tied = 0;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const Vector3f& p = ps.position[i];
        EXPECT_LE(Degrees(ps.velocity[i], Vector3f(0, 0, 1)), 25.001f);
        // This is the direction the start point would give without randomness. The position is not
        // divided by a radius, so the formula holds for a radius of 1.
        tied += Magnitude(NormalizeSafe(Vector3f(sinA * p.x, sinA * p.y, cosA)) - ps.velocity[i]) < 1e-4f;
    }
    // A random direction can match the start point's own by chance, so a few hits are allowed
    // instead of none.
    EXPECT_LT(tied, 5);
}

TEST_F(ShapeModuleTest, EmitterScaleAndMatrixMapTheShapeFrame)
{
    ShapeModule box;
    box.type = kShapeBox;
    box.ResetSeed(ro);
    state.emitterScale = Vector3f(2.0f, 3.0f, 4.0f);
    // A quarter turn about y with a translation: the translation is not applied by the shape.
    Matrix4x4f turn;
    // Together with the entries below this maps (x, y, z) to (z, y, -x).
    turn.Get(0, 0) = 0.0f;
    turn.Get(2, 0) = -1.0f;
    turn.Get(0, 2) = 1.0f;
    turn.Get(2, 2) = 0.0f;
    turn.Get(0, 3) = 10.0f;
    Place(box, 4, turn);
    RandomGenerator reference(77);
    for (size_t i = 0; i < 4; ++i)
    {
        const float x = RangedRandom(reference, -0.5f, 0.5f);
        const float y = RangedRandom(reference, -0.5f, 0.5f);
        const float z = RangedRandom(reference, -0.5f, 0.5f);
        // The scale applies in the shape's frame, before the turn: the 4 belongs to the shape's z
        // and ends up on x. Turning first would put the 2 there.
        EXPECT_EQ(turn.MultiplyVector3(Vector3f(2.0f * x, 3.0f * y, 4.0f * z)), ps.position[i]);
        // The direction is turned but not stretched; its length stays 1 although the scale along z
        // is 4.
        EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), ps.velocity[i]); // +z turned onto +x
    }
}

TEST_F(ShapeModuleTest, AxisOfRotationIsPerpendicularToTheDirection)
{
    // Has to come before the particles are added, because the helper fills the axis array only
    // when the channel is on.
    ps.SetUsesAxisOfRotation();
    for (int type : {int(kShapeSphere), int(kShapeBox), int(kShapeConeBase)})
    {
        ShapeModule shape;
        shape.type = type;
        shape.ResetSeed(ro);
        ps.Resize(0);
        Place(shape, 50);
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            const Vector3f& axis = ps.axisOfRotation[i];
            EXPECT_NEAR(1.0f, Magnitude(axis), 1e-5f);
            // A cross product with +z has no z part. Box particles move along +z itself, where
            // that product vanishes; crossing with +y gives a unit vector along x instead, so z is
            // 0 there too.
            EXPECT_NEAR(0.0f, axis.z, 1e-5f); // a cross product with +z (or +y)
        }
    }
}

TEST_F(ShapeModuleTest, RestartReproducesThePlacement)
{
    ShapeModule shape;
    shape.type = kShapeConeVolume;
    shape.ResetSeed(ro);
    Place(shape, 20);
    // Copied out because the second placement reuses the same buffer.
    std::vector<Vector3f> first(ps.position.begin(), ps.position.end());
    ps.Resize(0);
    // Without this the generator would carry on after the draws of the first batch and the second
    // would land elsewhere.
    shape.ResetSeed(ro);
    Place(shape, 20);
    EXPECT_EQ(first, std::vector<Vector3f>(ps.position.begin(), ps.position.end()));
}

// Stores one bad value into a new module, runs CheckConsistency and reads it back. Finite values
// move to the nearest limit, for example angle 120 to 90. NaN and infinity become 1, because a
// plain clamp would let NaN through: every comparison with it is false.
TEST(ShapeModule, CheckConsistencyClampsBadData)
{
    struct Case
    {
        const char* name;
        std::function<void(ShapeModule&)> store;
        std::function<void(const ShapeModule&)> check;
    };
    const Case cases[] = {
        {"radius 0", [](ShapeModule& s) { s.radius = 0.0f; }, [](const ShapeModule& s) { EXPECT_EQ(0.01f, s.radius); }},
        {"radius NaN", [](ShapeModule& s) { s.radius = NAN; }, [](const ShapeModule& s) { EXPECT_EQ(1.0f, s.radius); }},
        {"angle 120", [](ShapeModule& s) { s.angle = 120.0f; }, [](const ShapeModule& s) { EXPECT_EQ(90.0f, s.angle); }},
        {"angle -5", [](ShapeModule& s) { s.angle = -5.0f; }, [](const ShapeModule& s) { EXPECT_EQ(0.0f, s.angle); }},
        {"type 12", [](ShapeModule& s) { s.type = 12; }, [](const ShapeModule& s) { EXPECT_EQ(9, s.type); }},
        {"type -1", [](ShapeModule& s) { s.type = -1; }, [](const ShapeModule& s) { EXPECT_EQ(0, s.type); }},
        {"placement 5", [](ShapeModule& s) { s.placementMode = 5; }, [](const ShapeModule& s) { EXPECT_EQ(2, s.placementMode); }},
        {"length -1", [](ShapeModule& s) { s.length = -1.0f; }, [](const ShapeModule& s) { EXPECT_EQ(0.0f, s.length); }},
        {"box", [](ShapeModule& s) { s.boxX = -2.0f; s.boxY = INFINITY; s.boxZ = 0.0f; },
         [](const ShapeModule& s) { EXPECT_EQ(0.0f, s.boxX); EXPECT_EQ(1.0f, s.boxY); EXPECT_EQ(0.0f, s.boxZ); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeModule shape;
        c.store(shape);
        shape.CheckConsistency();
        c.check(shape);
    }
}

TEST_F(ShapeModuleTest, RightAngleConeEmitsInThePlane)
{
    ShapeModule cone;
    // The consistency check brings this down to 90, so the test covers the largest angle the
    // module keeps.
    cone.angle = 120.0f;
    cone.CheckConsistency();
    cone.ResetSeed(ro);
    Place(cone, 50);
    // The float cosine of 90 degrees is about -4.4e-8 rather than 0, so z is compared with a
    // tolerance.
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        EXPECT_NEAR(0.0f, ps.velocity[i].z, 1e-6f);
}

TEST_F(ShapeModuleTest, BoundsOfKindsOutsideTheTableKeepTheIncomingBox)
{
    ShapeModule shape;
    shape.type = 10; // only by a direct write: CheckConsistency keeps it out
    // Each axis has its own extent and the travel below is 5, so recomputing or widening the box
    // would show in the corners.
    MinMaxAABB bounds(Vector3f(-1.0f, -2.0f, -3.0f), Vector3f(1.0f, 2.0f, 3.0f));
    shape.CalculateBounds(bounds, Vector3f(1.0f, 1.0f, 1.0f), 0.0f, 5.0f);
    EXPECT_EQ(Vector3f(-1.0f, -2.0f, -3.0f), bounds.m_Min);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), bounds.m_Max);
    AddStartedParticles(ps, 1);
    shape.PlaceNewParticles(ro, state, ps, Matrix4x4f(), 0);
    EXPECT_EQ(Vector3f(), ps.position[0]);
}

// ---- Mesh shapes ----

class ShapeMeshTest : public particletest::ParticleTest
{
protected:
    // The override hides the base version, which therefore has to be called by name or its own
    // setup would not run.
    void SetUp() override
    {
        ParticleTest::SetUp();
        ro.randomSeed = 5;
    }

    // Vertices go in first because the indices refer to them. Normals and colours are set only
    // when given, so leaving them out yields a mesh without them, a case some tests depend on.
    Mesh& MakeMesh(const std::vector<Vector3f>& positions, const std::vector<UInt32>& indices,
                   int topology = kMeshTopologyTriangles, const std::vector<ColorRGBA32>& colors = {},
                   const std::vector<Vector3f>& normals = {})
    {
        Mesh& mesh = MakeObject<Mesh>();
        mesh.SetVertices(positions.data(), int(positions.size()));
        if (!normals.empty())
            mesh.SetNormals(normals.data(), int(normals.size()));
        if (!colors.empty())
            mesh.SetColors32(colors.data(), int(colors.size()));
        // EXPECT and not ASSERT, because the fatal macros contain a plain return and this function
        // returns a reference.
        EXPECT_TRUE(mesh.SetIndices(indices.data(), UInt32(indices.size()), 0, topology, 0));
        return mesh;
    }

    // Sets the resolved mesh pointer directly instead of going through m_Mesh and PostLoad. The
    // mesh data is built after the pointer is set, and the seeding at the end means each call
    // restarts the draws.
    void UseMesh(ShapeModule& shape, Mesh& mesh, int placement)
    {
        shape.type = kShapeMesh;
        shape.placementMode = placement;
        shape.mesh = &mesh;
        shape.BuildMeshData();
        shape.ResetSeed(ro);
    }

    void Place(ShapeModule& shape, size_t count)
    {
        const size_t first = ps.GetParticleCount();
        AddStartedParticles(ps, count);
        shape.PlaceNewParticles(ro, state, ps, Matrix4x4f(), first);
    }

    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles ps;
};

// A right triangle with legs 4 and 2 and so an area of 4. The unequal legs make a mix-up of x and
// y visible.
const std::vector<Vector3f> kTriangle = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}};

TEST_F(ShapeMeshTest, EdgeSamplesOfOneTriangleLieOnTheTwoEdgesThroughV2)
{
    Mesh& mesh = MakeMesh(kTriangle, {0, 1, 2});
    ShapeModule shape;
    UseMesh(shape, mesh, kPlacementEdge);
    Place(shape, 200);
    int onV0V2 = 0, onV1V2 = 0;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const Vector3f& p = ps.position[i];
        // V0-V2 is x = 0; V1-V2 is x / 4 + y / 2 = 1.
        const bool a = std::fabs(p.x) < 1e-5f;
        // V1 gives 4 / 4 + 0 = 1, V2 gives 0 + 2 / 2 = 1 and their midpoint (2, 1) gives 0.5 + 0.5
        // = 1. A point such as (2, 0) on the third edge passes neither test.
        const bool b = std::fabs(p.x / 4.0f + p.y / 2.0f - 1.0f) < 1e-5f;
        EXPECT_TRUE(a || b) << p.x << ", " << p.y;
        onV0V2 += a;
        onV1V2 += b;
        EXPECT_EQ(Vector3f(), ps.velocity[i]); // no normals: zero direction, zero velocity
    }
    // Each edge is expected to get about half of the 200 samples, so 50 leaves ample room for
    // chance. A sample right at V2 would count for both.
    EXPECT_GT(onV0V2, 50);
    EXPECT_GT(onV1V2, 50);
}

TEST_F(ShapeMeshTest, TriangleSamplesStayOnTheSurfaceAlongTheNormal)
{
    // Length 2 on purpose: the velocity expected below has length 1, so the normal must be
    // normalised before use.
    const std::vector<Vector3f> normals(3, Vector3f(0.0f, 0.0f, 2.0f));
    Mesh& mesh = MakeMesh(kTriangle, {0, 1, 2}, kMeshTopologyTriangles, {}, normals);
    ShapeModule shape;
    UseMesh(shape, mesh, kPlacementTriangle);
    EXPECT_FLOAT_EQ(4.0f, shape.totalArea);
    Place(shape, 100);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const Vector3f& p = ps.position[i];
        EXPECT_GE(p.x, -1e-6f);
        EXPECT_GE(p.y, -1e-6f);
        // Points beyond the slanted edge exceed 1, for example (3, 1) gives 0.75 + 0.5 = 1.25.
        EXPECT_LE(p.x / 4.0f + p.y / 2.0f, 1.0f + 1e-5f);
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), ps.velocity[i]);
        EXPECT_EQ(ColorRGBA32(200, 100, 50, 255), ps.color[i]); // no colours: white keeps the colour
    }
}

TEST_F(ShapeMeshTest, VertexPlacementTakesTheVertexAndModulatesItsColour)
{
    // All three vertices share one colour, so the expected result does not depend on which vertex
    // is drawn.
    const std::vector<ColorRGBA32> colors = {ColorRGBA32(255, 0, 127, 255), ColorRGBA32(255, 0, 127, 255),
                                             ColorRGBA32(255, 0, 127, 255)};
    Mesh& mesh = MakeMesh(kTriangle, {0, 1, 2}, kMeshTopologyTriangles, colors);
    ShapeModule shape;
    UseMesh(shape, mesh, kPlacementVertex);
    Place(shape, 30);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const Vector3f& p = ps.position[i];
        // Exact comparison works here because a vertex position is taken over without blending.
        EXPECT_TRUE(p == kTriangle[0] || p == kTriangle[1] || p == kTriangle[2]);
        // (old x (c + 1)) >> 8: 200 x 256 >> 8, 100 x 1 >> 8, 50 x 128 >> 8.
        EXPECT_EQ(ColorRGBA32(200, 0, 25, 255), ps.color[i]);
    }
}

TEST_F(ShapeMeshTest, StripsSkipDegenerateTrianglesAndTrianglesSortLargestFirst)
{
    // Strip 0 1 2 2 3 4: (0 1 2), two degenerate ones, then (3 2 4).
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {0, 5, 0}};
    // The strip lists the small triangle first: (0 1 2) has area 0.5 and (3 2 4) has area 10. The
    // descending order checked below therefore comes from sorting, not from the input.
    Mesh& mesh = MakeMesh(positions, {0, 1, 2, 2, 3, 4}, kMeshTopologyTriangleStrip);
    const std::vector<UInt32> strip = {0, 1, 2, 2, 3, 4};
    std::vector<UInt16> strip16(strip.begin(), strip.end());
    ShapeModule shape;
    UseMesh(shape, mesh, kPlacementTriangle);
    // The helper works on 16-bit indices, hence the copy. It gives a count that does not depend on
    // the shape's own triangle list.
    ASSERT_EQ(2, CountStripTriangles(strip16.data(), int(strip16.size())));
    ASSERT_EQ(2u, shape.triangles.size());
    for (size_t k = 1; k < shape.triangles.size(); ++k)
        EXPECT_GE(shape.triangles[k - 1].area, shape.triangles[k].area);
    float sum = 0.0f;
    for (const ShapeMeshTriangle& t : shape.triangles)
    {
        EXPECT_GT(t.area, 0.0f);
        sum += t.area;
    }
    EXPECT_FLOAT_EQ(sum, shape.totalArea);
}

TEST_F(ShapeMeshTest, UnusableMeshesLeaveParticlesAtTheOrigin)
{
    struct Case
    {
        const char* name;
        std::function<void(ShapeModule&)> prepare;
    };
    const Case cases[] = {
        {"no mesh", [](ShapeModule& shape) { shape.mesh = nullptr; }},
        {"deleted", [](ShapeModule& shape) { shape.OnMeshDeleted(); }},
        {"lines", [this](ShapeModule& shape) {
             shape.mesh = &MakeMesh(kTriangle, {0, 1, 1, 2}, kMeshTopologyLines);
             shape.BuildMeshData();
             EXPECT_EQ(nullptr, shape.mesh);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeModule shape;
        // Every case starts from a working mesh and then breaks it. In the first case only the
        // pointer is cleared, so triangle data built earlier must not be used for placement.
        UseMesh(shape, MakeMesh(kTriangle, {0, 1, 2}), kPlacementTriangle);
        c.prepare(shape);
        ps.Resize(0);
        Place(shape, 5);
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            EXPECT_EQ(Vector3f(), ps.position[i]);
            EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), ps.velocity[i]);
        }
    }
}

TEST_F(ShapeMeshTest, MeshBoundsHoldEverySampleWhateverTheTravelAndScale)
{
    // The normals differ in direction and length, so blended ones point where no vertex normal
    // does: halfway between the first two is about (0.71, 0.71, 0). The bounds have to hold for
    // those directions too.
    const std::vector<Vector3f> normals = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {-1, -1, 1}};
    Mesh& mesh = MakeMesh({{-1, 2, 0}, {3, 2, 1}, {0, -2, 4}, {1, 1, 1}}, {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles,
                          {}, normals);
    for (int placement : {int(kPlacementVertex), int(kPlacementEdge), int(kPlacementTriangle)})
        for (bool randomDirection : {false, true})
            for (const Vector3f& scale : kBoundsScales)
                for (const auto& t : kBoundsTravels)
                {
                    // The x component alone identifies the scale, since it is 1, 2 or -1 in the
                    // three rows.
                    SCOPED_TRACE(testing::Message() << "placement " << placement << " random " << randomDirection
                                                    << " scale " << scale.x << " travel " << t[0] << ".." << t[1]);
                    ShapeModule shape;
                    UseMesh(shape, mesh, placement);
                    shape.randomDirection = randomDirection;
                    state.emitterScale = scale;
                    ps.Resize(0);
                    Place(shape, 100);
                    ExpectSamplesInsideBounds(shape, ps, scale, t);
                }
}

// Two triangles listed smaller first, each vertex with its own normal and colour. Every sample
// replays the area draw, the largest-first walk, the two weights, the edge bit and the colour blend.
TEST_F(ShapeMeshTest, SurfaceAndEdgeSamplesReplayTheirDraws)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 0, 1}, {0, 3, 1}};
    const std::vector<Vector3f> normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    const std::vector<ColorRGBA32> colors = {ColorRGBA32(255, 0, 0, 255),   ColorRGBA32(0, 255, 0, 128),
                                             ColorRGBA32(0, 0, 255, 0),     ColorRGBA32(10, 200, 30, 255),
                                             ColorRGBA32(250, 7, 99, 60),   ColorRGBA32(128, 128, 1, 200)};
    Mesh& mesh = MakeMesh(positions, {0, 1, 2, 3, 4, 5}, kMeshTopologyTriangles, colors, normals);
    // Largest first: (3 4 5) of area 6, then (0 1 2) of area 0.5.
    const size_t firstVertex[2] = {3, 0};
    const float area[2] = {6.0f, 0.5f};
    const UInt32 kSeed = 91;
    const size_t kCount = 100;

    for (int placement : {int(kPlacementEdge), int(kPlacementTriangle)})
    {
        SCOPED_TRACE(placement);
        ShapeModule shape;
        UseMesh(shape, mesh, placement);
        // UseMesh has already seeded the generator from the fixture's state, so this seed must be
        // set after it.
        shape.random.SetSeed(kSeed);
        // Fatal, because the replay draws its target from 0 to 6.5; with any other total every
        // later comparison would fail.
        ASSERT_EQ(6.5f, shape.totalArea);
        ps.Resize(0);
        AddStartedParticles(ps, kCount);
        // The modulation (255 x (c + 1)) >> 8 returns c for every byte, for example 255 x 11 >> 8
        // = 10.
        for (size_t i = 0; i < kCount; ++i)
            ps.color[i] = ColorRGBA32(255, 255, 255, 255); // white takes the sampled colour as it is
        shape.PlaceNewParticles(ro, state, ps, Matrix4x4f(), 0);

        RandomGenerator reference(kSeed);
        int picked[2] = {0, 0};
        int edges[2] = {0, 0};
        for (size_t i = 0; i < kCount; ++i)
        {
            // A target of 5 stops at the first triangle, since 6 >= 5. A target of 6.2 passes it
            // and stops at 6.5. The small triangle thus gets about 8 of 100 samples.
            const float target = RangedRandom(reference, 0.0f, 6.5f);
            int t = 0;
            float sum = 0.0f;
            for (int k = 0; k < 2; ++k)
            {
                sum += area[k];
                if (sum >= target)
                {
                    t = k;
                    break;
                }
            }
            ++picked[t];
            float a = reference.GetFloat();
            float b = reference.GetFloat();
            // Two free weights cover a square; folding the half beyond the diagonal back keeps the
            // samples even and c non-negative. For example 0.9 and 0.6 become 0.1 and 0.4, which
            // leaves c = 0.5.
            if (a + b > 1.0f)
            {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            float c = 1.0f - a - b;
            if (placement == kPlacementEdge)
            {
                // Drawn after the weights and only for edge placement. An extra or reordered draw
                // would shift every later particle.
                const UInt32 bit = reference.Get() & 1u;
                ++edges[bit];
                if (bit == 1u) // edge V0-V2
                {
                    // The weight of the dropped vertex is split between the other two, so the sum
                    // stays 1: (0.2, 0.4, 0.4) becomes (0.4, 0, 0.6).
                    a += b * 0.5f;
                    c += b * 0.5f;
                    b = 0.0f;
                }
                else // edge V1-V2
                {
                    b += a * 0.5f;
                    c += a * 0.5f;
                    a = 0.0f;
                }
            }
            // The mesh indices run from 0 to 5 in order, so a triangle's corners are three
            // consecutive vertices.
            const size_t v = firstVertex[t];
            const Vector3f position = positions[v] * a + positions[v + 1] * b + positions[v + 2] * c;
            const Vector3f normal = normals[v] * a + normals[v + 1] * b + normals[v + 2] * c;
            auto channel = [&](UInt8 c0, UInt8 c1, UInt8 c2) {
                const float blended = a * (c0 / 255.0f) + b * (c1 / 255.0f) + c * (c2 / 255.0f);
                // Adding 0.5 rounds to nearest, as the cast truncates. Equal weights on reds 10
                // and 250 blend to 130 / 255, then 130.5, and store 130.
                return UInt8(std::clamp(blended, 0.0f, 1.0f) * 255.0f + 0.5f);
            };
            const ColorRGBA32 &c0 = colors[v], &c1 = colors[v + 1], &c2 = colors[v + 2];
            const ColorRGBA32 color(channel(c0.r, c1.r, c2.r), channel(c0.g, c1.g, c2.g), channel(c0.b, c1.b, c2.b),
                                    channel(c0.a, c1.a, c2.a));
            SCOPED_TRACE(i);
            EXPECT_EQ(position, ps.position[i]);
            EXPECT_EQ(NormalizeSafe(normal), ps.velocity[i]); // start speed 1
            EXPECT_EQ(color, ps.color[i]);
        }
        // The seed reaches both triangles (and, on edges, both edges).
        EXPECT_GT(picked[0], 0);
        EXPECT_GT(picked[1], 0);
        if (placement == kPlacementEdge)
        {
            EXPECT_GT(edges[0], 0);
            EXPECT_GT(edges[1], 0);
        }
    }
}

TEST_F(ShapeMeshTest, PostLoadLinksTheModuleIntoTheMeshUsersOnce)
{
    Mesh& mesh = MakeMesh(kTriangle, {0, 1, 2});
    ParticleSystem& system = MakeParticleSystem();
    ShapeModule& shape = system.GetShapeModule();
    shape.m_Mesh = &mesh;
    // PostLoad resolves m_Mesh into the mesh pointer and builds the triangle data. The second call
    // must find the existing link and not add another.
    shape.PostLoad(system, ro);
    shape.PostLoad(system, ro);
    EXPECT_EQ(1u, mesh.GetObjectUsers().GetSize());
    EXPECT_EQ(&mesh, shape.mesh);
    EXPECT_EQ(1u, shape.triangles.size());

    // The mesh tells its users of a change and of its end.
    const std::vector<Vector3f> grown = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {4, 2, 0}};
    mesh.SetVertices(grown.data(), int(grown.size()));
    const UInt32 quad[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh.SetIndices(quad, 6, 0, kMeshTopologyTriangles, 0));
    // Nothing was called on the shape since the mesh changed, so the new counts show that the
    // mesh's notification rebuilt the data.
    EXPECT_EQ(4u, shape.vertices.size());
    EXPECT_EQ(2u, shape.triangles.size());
    // The quad is 4 by 2, split into two triangles of area 4 each.
    EXPECT_FLOAT_EQ(8.0f, shape.totalArea);

    // Clearing the reference and loading again has to unlink the module from the old mesh as well
    // as drop its triangles; otherwise the mesh would keep notifying a module that no longer uses
    // it.
    shape.m_Mesh = PPtr<Mesh>();
    shape.PostLoad(system, ro);
    EXPECT_EQ(0u, mesh.GetObjectUsers().GetSize());
    EXPECT_TRUE(shape.triangles.empty());
}
TEST_F(ShapeMeshTest, DestroyedMeshStopsMeshEmission)
{
    // Created directly rather than through MakeMesh, because the test destroys the mesh itself.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->SetVertices(kTriangle.data(), 3);
    const UInt32 indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0));
    ParticleSystem& system = MakeParticleSystem();
    ShapeModule& shape = system.GetShapeModule();
    shape.type = kShapeMesh;
    shape.m_Mesh = mesh;
    shape.PostLoad(system, ro);
    // Fatal, because if the link had never been made, the null check after the destruction would
    // pass without proving anything.
    ASSERT_EQ(mesh, shape.mesh);
    // From here on the local pointer dangles; only the shape's own pointer may be looked at.
    DestroyObjectChecked(mesh);
    EXPECT_EQ(nullptr, shape.mesh);
    // The shape belongs to the particle system, but the particles go into the fixture's own
    // buffer.
    Place(shape, 3);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        EXPECT_EQ(Vector3f(), ps.position[i]);
}
} // namespace
