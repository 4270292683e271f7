// Force over lifetime, the wind zones' pull and the velocity limit, on small
// particle buffers handed straight to the modules.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Particles/Modules/ClampVelocityModule.h"
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/Modules/ForceModule.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Tests/SeededParticles.h"
#include "Runtime/Scene/WindManager.h"

namespace forcemoduletests
{
// The float nearest to a quarter turn, in radians. Its cosine comes out near -4e-8 rather than 0,
// so turned vectors are compared with a tolerance and not for equality.
const float kHalfPi = 1.5707964f;
const float kDt = 0.02f;

// Particles at rest at the given positions, born with 2 s of life of which 0.5 s have gone.
void MakeParticles(ParticleSystemParticles& ps, const std::vector<Vector3f>& positions, UInt32 firstSeed = 7)
{
    // A second call on the same buffer puts velocities back to zero and seeds back to firstSeed
    // onwards, so a test that chose its own seeds has to write them again afterwards.
    ps.Resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        ps.position[i] = positions[i];
        ps.velocity[i] = Vector3f();
        ps.animatedVelocity[i] = Vector3f();
        ps.rotation[i] = 0.0f;
        ps.size[i] = 1.0f;
        ps.color[i] = ColorRGBA32(255, 255, 255, 255);
        ps.randomSeed[i] = firstSeed + static_cast<UInt32>(i);
        // The normalised age is therefore (2 - 1.5) / 2 = 0.25 for each particle made here.
        ps.startLifetime[i] = 2.0f;
        ps.lifetime[i] = 1.5f;
    }
}

// Writes mode and scalar directly and then rebuilds the curve, so the stored flag describes the
// values just written and not the ones the module was constructed with.
void Constant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMinMaxCurveConstant;
    curve.scalar = value;
    curve.isOptimizedCurve = curve.BuildCurves();
}

// A random choice between lo and hi (the curves' first keys, scaled by 1).
void RandomBetween(MinMaxCurve& curve, float lo, float hi)
{
    curve.minMaxState = kMinMaxCurveRandomBetweenConstants;
    curve.scalar = 1.0f;
    // Edits key 0 in place and adds none, so both curves must already hold at least one key, as
    // those of a freshly constructed module do here.
    curve.minCurve.m_Curve[0].value = lo;
    curve.maxCurve.m_Curve[0].value = hi;
    // The keys were changed behind the curves' backs, so what was cached from the old values has
    // to go before BuildCurves reads them.
    curve.minCurve.InvalidateCache();
    curve.maxCurve.InvalidateCache();
    curve.isOptimizedCurve = curve.BuildCurves();
}

// The angle is in radians. A quarter turn takes (x, y) to (-y, x), so local (0, -10, 0) becomes
// world (10, 0, 0), and the inverse takes (x, y) to (y, -x).
Matrix4x4f TurnAboutZ(float angle, const Vector3f& position = Vector3f())
{
    Matrix4x4f m;
    m.SetTR(position, EulerToQuaternion(Vector3f(0.0f, 0.0f, angle)));
    return m;
}

// Sets both directions together, since a test may exercise a conversion either way. Changing
// localToWorld alone would leave worldToLocal describing the previous pose.
void SetPose(ParticleSystemState& state, const Matrix4x4f& localToWorld)
{
    state.localToWorld = localToWorld;
    InvertMatrix3x4(localToWorld, state.worldToLocal);
}

// Compares each component with an absolute tolerance, so a tolerance of 0 demands equality. The
// checks are non-fatal: a wrong x still lets y and z be reported, and the label tells which case
// of a table failed.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// --- force over lifetime

TEST(ForceModule, ConstantForceFollowsTheModuleAndSimulationSpaces)
{
    struct Case
    {
        const char* name;
        bool simulationLocal;
        bool moduleWorld;
        Vector3f expected; // per second, for (0, -10, 0) under a 90 degree turn about z
    };
    // A conversion is due when the two spaces differ, which the first two rows cover in opposite
    // directions: the pose turns local -y into world +x, and its inverse turns world -y into local
    // -x. In the other two rows the turn must have no effect.
    const Case cases[] = {
        {"local force, world simulation: world +x", false, false, Vector3f(10.0f, 0.0f, 0.0f)},
        {"world force, local simulation: the inverse turn", true, true, Vector3f(-10.0f, 0.0f, 0.0f)},
        {"both local", true, false, Vector3f(0.0f, -10.0f, 0.0f)},
        {"both world", false, true, Vector3f(0.0f, -10.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        ForceModule force;
        Constant(force.x, 0.0f);
        Constant(force.y, -10.0f);
        Constant(force.z, 0.0f);
        force.inWorldSpace = c.moduleWorld;
        ParticleSystemReadOnlyState ro;
        ro.moveWithTransform = c.simulationLocal;
        ParticleSystemState state;
        // The offset (3, 4, 5) must leave no trace, because a force is a direction. Treated as a
        // point, the force would gain up to 5 units, an error of 0.1 after one step of 0.02 s.
        SetPose(state, TurnAboutZ(kHalfPi, Vector3f(3.0f, 4.0f, 5.0f)));
        ParticleSystemParticles ps;
        MakeParticles(ps, {Vector3f(), Vector3f(1.0f, 0.0f, 0.0f)});
        // The second particle already moves, which shows that the force is added to the velocity
        // and does not replace it: x gains 10 * 0.02 = 0.2 while z stays at 1.
        ps.velocity[1] = Vector3f(0.0f, 0.0f, 1.0f);
        force.Update(ro, state, ps, 0, 2, kDt);
        ExpectNear(c.expected * kDt, ps.velocity[0], 1e-5f, c.name);
        ExpectNear(c.expected * kDt + Vector3f(0.0f, 0.0f, 1.0f), ps.velocity[1], 1e-5f, c.name);
    }
}

TEST(ForceModule, OnlyTheGivenRangeIsPushed)
{
    ForceModule force;
    Constant(force.x, 1.0f);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    MakeParticles(ps, {Vector3f(), Vector3f(), Vector3f()});
    // The range is half open, so [1, 2) holds the middle particle alone. With a step of 1 s the
    // velocity gained equals the force, which allows exact comparison.
    force.Update(ro, state, ps, 1, 2, 1.0f);
    EXPECT_EQ(0.0f, ps.velocity[0].x);
    EXPECT_EQ(1.0f, ps.velocity[1].x);
    EXPECT_EQ(0.0f, ps.velocity[2].x);
}

// Each axis draws from the particle's seed plus the force offset, x then y then z.
TEST(ForceModule, RandomForcesKeepTheParticlesChoiceUnlessDrawnPerFrame)
{
    ForceModule force;
    RandomBetween(force.x, 0.0f, 10.0f);
    RandomBetween(force.y, -4.0f, 4.0f);
    RandomBetween(force.z, 1.0f, 2.0f);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    MakeParticles(ps, {Vector3f(), Vector3f()});
    // Both particles share a seed so that the first half can demand equal forces and the second
    // half can demand different ones.
    ps.randomSeed[0] = ps.randomSeed[1] = 1234;

    // One generator serves all three axes, so the order of the draws below is part of what is
    // checked. Declarators in one declaration are initialised from left to right, which fixes that
    // order.
    RandomGenerator draw(1234u + 0x12460F3Bu);
    const float rx = draw.GetFloat(), ry = draw.GetFloat(), rz = draw.GetFloat();
    const Vector3f expected(10.0f * rx, (1.0f - ry) * -4.0f + ry * 4.0f, (1.0f - rz) * 1.0f + rz * 2.0f);
    // The second step has to add the same force again, giving twice the expected velocity. A fresh
    // choice per step would break the match at step 2.
    for (int step = 1; step <= 2; ++step)
    {
        force.Update(ro, state, ps, 0, 2, 1.0f);
        ExpectNear(expected * static_cast<float>(step), ps.velocity[0], 1e-4f, "fixed choice");
        ExpectNear(ps.velocity[0], ps.velocity[1], 0.0f, "same seed, same force");
    }

    // The same module goes on after two updates with fixed choices. Matching a fresh generator
    // below therefore also requires that those updates drew nothing from the module's own
    // generator.
    force.randomizePerFrame = true;
    MakeParticles(ps, {Vector3f(), Vector3f()});
    ps.randomSeed[0] = ps.randomSeed[1] = 1234;
    RandomGenerator own; // the module's generator starts in the seed-0 state
    force.Update(ro, state, ps, 0, 2, 1.0f);
    const float r0 = own.GetFloat();
    // These two draws belong to the first particle's y and z. Each particle takes three numbers
    // before the next one starts, so the second particle's x is the fourth draw.
    own.GetFloat();
    own.GetFloat();
    const float r1 = own.GetFloat();
    EXPECT_NEAR(10.0f * r0, ps.velocity[0].x, 1e-4f);
    EXPECT_NEAR(10.0f * r1, ps.velocity[1].x, 1e-4f);
    EXPECT_NE(ps.velocity[0].x, ps.velocity[1].x);
}

// Constant acceleration a over an age of 0.5 s: v = a t, p = a t^2 / 2 since birth.
TEST(ForceModule, ProceduralUpdateAddsTheForceSinceBirth)
{
    // Both integrable forms: the curves' own polynomials and the general ones built on the spot.
    for (int run = 0; run < 4; ++run)
    {
        // Bit 0 of run picks the force's space and runs 2 and 3 pick the general form, so the four
        // runs cover each pairing once.
        const bool world = (run & 1) != 0;
        ForceModule force;
        Constant(force.x, 4.0f);
        Constant(force.y, -10.0f);
        Constant(force.z, 0.0f);
        if (run >= 2)
            force.z.isOptimizedCurve = false;
        force.inWorldSpace = world;
        ParticleSystemReadOnlyState ro;
        ro.moveWithTransform = true;
        ParticleSystemState state;
        SetPose(state, TurnAboutZ(kHalfPi));
        ParticleSystemParticles ps;
        // Starting away from the origin shows that the displacement is added to the position
        // already there.
        MakeParticles(ps, {Vector3f(1.0f, 1.0f, 1.0f)});
        force.UpdateProcedural(ro, state, ps);
        // A world force seen from a local simulation turns back by 90 degrees: (x, y) -> (y, -x).
        const Vector3f a = world ? Vector3f(-10.0f, -4.0f, 0.0f) : Vector3f(4.0f, -10.0f, 0.0f);
        // For the local force, velocity becomes (4, -10) * 0.5 = (2, -5) and position (1 + 4 *
        // 0.125, 1 - 10 * 0.125) = (1.5, -0.25).
        ExpectNear(a * 0.5f, ps.velocity[0], 1e-4f, world ? "world velocity" : "local velocity");
        ExpectNear(Vector3f(1.0f, 1.0f, 1.0f) + a * 0.125f, ps.position[0], 1e-4f, world ? "world" : "local");
    }
}

TEST(ForceModule, ProceduralBoundsHoldTheDisplacementsWithinT)
{
    ForceModule force;
    Constant(force.x, 2.0f);
    Constant(force.y, -4.0f);
    Constant(force.z, 0.0f);
    MinMaxAABB bounds;
    // Displacement after t seconds is a t^2 / 2, so at t = 2 the force (2, -4) reaches (4, -8).
    // The box also holds the start, where displacement is 0, which gives x from 0 to 4 and y from
    // -8 to 0.
    force.CalculateProceduralBounds(bounds, TurnAboutZ(kHalfPi, Vector3f(50.0f, 0.0f, 0.0f)), 2.0f);
    ExpectNear(Vector3f(0.0f, -8.0f, 0.0f), bounds.m_Min, 1e-4f, "local min");
    ExpectNear(Vector3f(4.0f, 0.0f, 0.0f), bounds.m_Max, 1e-4f, "local max");

    // In world space the box turns back into local axes; the emitter's position plays no part.
    force.inWorldSpace = true;
    // The box from the first call is passed in again and must be overwritten, not grown: a
    // leftover maximum x of 4 would fail. The inverse turn takes (x, y) to (y, -x), so x now runs
    // from -8 to 0 and y from -4 to 0.
    force.CalculateProceduralBounds(bounds, TurnAboutZ(kHalfPi, Vector3f(50.0f, 0.0f, 0.0f)), 2.0f);
    ExpectNear(Vector3f(-8.0f, -4.0f, 0.0f), bounds.m_Min, 1e-4f, "world min");
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), bounds.m_Max, 1e-4f, "world max");
}

// --- wind zones

class TestWindSource : public WindSource
{
public:
    // Joins the shared wind source list at its end, so sources are listed in the order a test
    // constructs them. A false zone makes a source that is in the list but is not a wind zone.
    explicit TestWindSource(const WindZoneSettings& settings, bool zone = true)
        : m_Settings(settings), m_Zone(zone), m_Node(this)
    {
        GetWindSourceList().PushBack(m_Node);
    }
    // Zero wind here means that an effect seen in these tests has to come from the zone settings.
    Vector4f ComputeWindForce(const AABB&, float) const override { return Vector4f(0.0f, 0.0f, 0.0f, 0.0f); }
    // Fills the output even when it returns false, so code that ignored the result would pick up
    // plausible settings and be noticed.
    bool GetWindZoneSettings(WindZoneSettings& out) const override
    {
        out = m_Settings;
        return m_Zone;
    }

private:
    WindZoneSettings m_Settings;
    bool m_Zone;
    // The node carries a pointer back to this object, so the object has to stay at its address
    // while it is listed.
    WindSourceNode m_Node;
};

WindZoneSettings Zone(int mode, float radius, float strength, const Vector3f& position = Vector3f(),
                      const Vector3f& forward = Vector3f(0.0f, 0.0f, 1.0f))
{
    // The pulse fields keep their defaults, and a test that wants pulsing sets them on the
    // returned value. In the tests below mode 0 acts as a directional zone and mode 1 as a sphere.
    WindZoneSettings zone;
    zone.mode = mode;
    zone.radius = radius;
    zone.strength = strength;
    zone.position = position;
    zone.forward = forward;
    return zone;
}

TEST(ExternalForcesModule, WindZonesAreGatheredInListOrderAndOtherSourcesSkipped)
{
    // The forward vector has length 2 on purpose: it must arrive in the gathered zone as it is,
    // without being normalised.
    WindZoneSettings pulsing = Zone(1, 5.0f, 2.0f, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 2.0f, 0.0f));
    pulsing.pulseMagnitude = 1.0f; // frequency 0: the three cosines are 1 whatever the time
    TestWindSource first(Zone(0, 0.0f, 3.0f));
    // Stands between the two real zones, so that gathering it by mistake would change the count
    // and also move the second zone away from index 1.
    TestWindSource notAZone(Zone(0, 0.0f, 100.0f), false);
    TestWindSource second(pulsing);

    ExternalForcesModule wind;
    ParticleSystemState state;
    wind.BuildWindZones(state);
    // Fatal on mismatch, because the lines below index the array at 0 and 1.
    ASSERT_EQ(2, state.numWindZones);
    EXPECT_EQ(0, state.windZones[0].mode);
    EXPECT_EQ(3.0f, state.windZones[0].strength);
    EXPECT_EQ(1, state.windZones[1].mode);
    EXPECT_EQ(5.0f, state.windZones[1].radius);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), state.windZones[1].position);
    EXPECT_EQ(Vector3f(0.0f, 2.0f, 0.0f), state.windZones[1].forward);
    // 2 x (1 + 1 x 3 x 0.333): the average uses 0.333, not a third.
    EXPECT_FLOAT_EQ(2.0f * (1.0f + 3.0f * 0.333f), state.windZones[1].strength);

    // The zones live in the state and not in the module, which is why the release takes the state
    // and needs no module object. It has to reset pointer and count together.
    ExternalForcesModule::FreeWindZones(state);
    EXPECT_EQ(nullptr, state.windZones);
    EXPECT_EQ(0, state.numWindZones);
}

TEST(ExternalForcesModule, NoSourcesNoZones)
{
    ExternalForcesModule wind;
    ParticleSystemState state;
    wind.BuildWindZones(state);
    EXPECT_EQ(0, state.numWindZones);
    // Updating with an empty zone list is part of the contract too: the velocity must stay exactly
    // zero.
    ParticleSystemReadOnlyState ro;
    ParticleSystemParticles ps;
    MakeParticles(ps, {Vector3f()});
    wind.Update(ro, state, ps, 0, 1, kDt);
    EXPECT_EQ(Vector3f(), ps.velocity[0]);
}

// A sphere of radius 5 and strength 2 at the origin pulls toward its centre by (1 - (l / 5)^2).
TEST(ExternalForcesModule, SphericalZonePullsTowardItsCentreWithinItsRadius)
{
    struct Case
    {
        const char* name;
        float multiplier;
        // These bounds are handed to the state and are not derived from the particles. That lets
        // the last case move the box away while the particles stay within the pull.
        Vector3f boundsMin, boundsMax;
        Vector3f expected[3]; // particles at 2.5 on x, 6 on y, the centre
    };
    const Vector3f none;
    // At 2.5 the falloff is 1 - (2.5 / 5)^2 = 0.75, so one step gives 2 * 0.75 * 0.02 = 0.03
    // toward the centre. The particle at 6 lies beyond the radius. The one at the centre has full
    // falloff but no direction to be pulled in, and must stay at rest.
    const Case cases[] = {
        {"pull", 1.0f, Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(3.0f, 7.0f, 1.0f),
         {Vector3f(-2.0f * 0.75f * kDt, 0.0f, 0.0f), none, none}},
        {"twice the multiplier", 2.0f, Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(3.0f, 7.0f, 1.0f),
         {Vector3f(-4.0f * 0.75f * kDt, 0.0f, 0.0f), none, none}},
        {"multiplier 0", 0.0f, Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(3.0f, 7.0f, 1.0f), {none, none, none}},
        {"bounds outside the sphere: skipped whole", 1.0f, Vector3f(10.0f, 10.0f, 10.0f),
         Vector3f(11.0f, 11.0f, 11.0f), {none, none, none}},
    };
    // Built once outside the loop so that each case sees exactly one zone in the shared list.
    TestWindSource source(Zone(1, 5.0f, 2.0f));
    for (const Case& c : cases)
    {
        ExternalForcesModule wind;
        wind.multiplier = c.multiplier;
        ParticleSystemReadOnlyState ro;
        ro.moveWithTransform = false;
        ParticleSystemState state;
        state.minMaxAABB = MinMaxAABB(c.boundsMin, c.boundsMax);
        wind.BuildWindZones(state);
        ParticleSystemParticles ps;
        MakeParticles(ps, {Vector3f(2.5f, 0.0f, 0.0f), Vector3f(0.0f, 6.0f, 0.0f), Vector3f()});
        wind.Update(ro, state, ps, 0, 3, kDt);
        for (int i = 0; i < 3; ++i)
            ExpectNear(c.expected[i], ps.velocity[i], 1e-7f, c.name);
        // Each case has its own state, so its zones are released before that state goes out of
        // scope.
        ExternalForcesModule::FreeWindZones(state);
    }
}

TEST(ExternalForcesModule, ZonesAreSeenFromTheSimulationSpace)
{
    // A sphere at world (10, 0, 0) and a directional zone along world +x, for a local
    // simulation whose emitter stands at (10, 0, 0) turned 90 degrees about z.
    TestWindSource sphere(Zone(1, 5.0f, 2.0f, Vector3f(10.0f, 0.0f, 0.0f)));
    // The forward length of 2 counts as a factor: 2 * 3 * 0.02 = 0.12 per step, where a normalised
    // direction would give 0.06.
    TestWindSource directional(Zone(0, 0.0f, 3.0f, Vector3f(), Vector3f(2.0f, 0.0f, 0.0f)));
    ExternalForcesModule wind;
    ParticleSystemReadOnlyState ro;
    ro.moveWithTransform = true;
    ParticleSystemState state;
    SetPose(state, TurnAboutZ(kHalfPi, Vector3f(10.0f, 0.0f, 0.0f)));
    // These bounds are in the local simulation space, around the emitter. Compared as world bounds
    // they would end at x = 3, 7 units from the sphere's centre at 10 and beyond its radius of 5,
    // and the sphere would be skipped.
    state.minMaxAABB = MinMaxAABB(Vector3f(-3.0f, -3.0f, -3.0f), Vector3f(3.0f, 3.0f, 3.0f));
    wind.BuildWindZones(state);
    ParticleSystemParticles ps;
    MakeParticles(ps, {Vector3f(2.5f, 0.0f, 0.0f)});
    wind.Update(ro, state, ps, 0, 1, kDt);
    // Sphere: centre at the local origin, pull along local -x; directional: world +x is local -y.
    ExpectNear(Vector3f(-2.0f * 0.75f * kDt, -2.0f * 3.0f * kDt, 0.0f), ps.velocity[0], 1e-6f, "local");
    ExternalForcesModule::FreeWindZones(state);
}

// --- velocity limit

TEST(ClampVelocityModule, SpeedLimitRemovesTheDampenShareOfTheExcess)
{
    struct Case
    {
        float dampen;
        float limit;
        std::vector<float> speeds; // total speed after each step, from 8 along (0.6, 0, 0.8)
    };
    // Each step keeps (1 - dampen) of the excess over the limit: from 8 with limit 5 and dampen
    // 0.5 the speeds are 6.5, 5.75 and 5.375. Dampen 0 removes nothing, and a limit of 9 is never
    // reached. With limit -1 and dampen 1 the speed becomes -1, hence the reversal.
    const Case cases[] = {
        {1.0f, 5.0f, {5.0f, 5.0f}},
        {0.5f, 5.0f, {6.5f, 5.75f, 5.375f}},
        {0.0f, 5.0f, {8.0f}},
        {1.0f, 9.0f, {8.0f}},
        {1.0f, -1.0f, {-1.0f}}, // a negative limit reverses the particle
    };
    for (const Case& c : cases)
    {
        ClampVelocityModule clamp;
        clamp.dampen = c.dampen;
        Constant(clamp.magnitude, c.limit);
        ParticleSystemReadOnlyState ro;
        ParticleSystemState state;
        ParticleSystemParticles ps;
        MakeParticles(ps, {Vector3f()});
        // The total counts: animatedVelocity stays as it was and velocity takes the rest.
        ps.velocity[0] = Vector3f(4.8f, 0.0f, 2.4f);
        // The sum is (4.8, 0, 6.4), which is 8 along (0.6, 0, 0.8). Limited to 5 the total is (3,
        // 0, 4), so velocity has to end as (3, 0, 0).
        ps.animatedVelocity[0] = Vector3f(0.0f, 0.0f, 4.0f);
        // The particle is not reset between steps, so each listed speed is reached from the one
        // before it.
        for (float speed : c.speeds)
        {
            clamp.Update(ro, state, ps, 0, 1);
            ExpectNear(Vector3f(0.6f, 0.0f, 0.8f) * speed, ps.velocity[0] + ps.animatedVelocity[0], 1e-5f, "total");
            EXPECT_EQ(Vector3f(0.0f, 0.0f, 4.0f), ps.animatedVelocity[0]);
        }
    }
}

TEST(ClampVelocityModule, ATotalSpeedOfAtMostTenMicrometresPerSecondStops)
{
    ClampVelocityModule clamp;
    // A limit far above both speeds, so that stopping the first particle cannot be the work of the
    // limit itself.
    Constant(clamp.magnitude, 5.0f);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    MakeParticles(ps, {Vector3f(), Vector3f()});
    // The test is on the total: 4e-6 + 5e-6 = 9e-6 lies within the threshold of 1e-5. The second
    // particle, at 2e-5, lies above it and must come back bit for bit.
    ps.velocity[0] = Vector3f(0.000004f, 0.0f, 0.0f);
    ps.animatedVelocity[0] = Vector3f(0.000005f, 0.0f, 0.0f);
    ps.velocity[1] = Vector3f(0.0f, 0.00002f, 0.0f);
    clamp.Update(ro, state, ps, 0, 2);
    EXPECT_EQ(Vector3f(), ps.velocity[0] + ps.animatedVelocity[0]);
    EXPECT_EQ(Vector3f(0.0f, 0.00002f, 0.0f), ps.velocity[1]);
}

TEST(ClampVelocityModule, RandomLimitUsesTheParticlesOwnDraw)
{
    ClampVelocityModule clamp;
    // The particle's draw r picks the limit (1 - r) * 1 + r * 3. Nothing here sets dampen, so
    // landing exactly on that limit also relies on the default removing the whole excess.
    RandomBetween(clamp.magnitude, 1.0f, 3.0f);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    MakeParticles(ps, {Vector3f()}, 99);
    ps.velocity[0] = Vector3f(10.0f, 0.0f, 0.0f);
    clamp.Update(ro, state, ps, 0, 1);
    const float r = ParticleRandom01(99, 0x13371337u);
    EXPECT_NEAR((1.0f - r) * 1.0f + r * 3.0f, ps.velocity[0].x, 1e-5f);
}

TEST(ClampVelocityModule, PerAxisLimitsKeepEachSign)
{
    ClampVelocityModule clamp;
    clamp.separateAxis = true;
    Constant(clamp.x, 2.0f);
    Constant(clamp.y, 2.0f);
    Constant(clamp.z, 2.0f);
    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    MakeParticles(ps, {Vector3f(), Vector3f()});
    // Each axis is limited by its absolute value and keeps its sign: -5 becomes -2, 1 is within
    // the limit, and 3 becomes 2.
    ps.velocity[0] = Vector3f(-5.0f, 1.0f, 3.0f);
    ps.velocity[1] = Vector3f(-3.0f, 0.0f, 0.0f);
    // Here too the total is what is limited: (-3, 0, 5) becomes (-2, 0, 2).
    ps.animatedVelocity[1] = Vector3f(0.0f, 0.0f, 5.0f);
    clamp.Update(ro, state, ps, 0, 2);
    EXPECT_EQ(Vector3f(-2.0f, 1.0f, 2.0f), ps.velocity[0]);
    EXPECT_EQ(Vector3f(-2.0f, 0.0f, 2.0f), ps.velocity[1] + ps.animatedVelocity[1]);
}

TEST(ClampVelocityModule, PerAxisLimitsInWorldSpaceApplyAlongWorldAxes)
{
    ClampVelocityModule clamp;
    clamp.separateAxis = true;
    clamp.inWorldSpace = true;
    // A tight limit on x alone tells the spaces apart. Applied along local axes, the local y speed
    // of 5 would meet the limit of 100 and stay unchanged.
    Constant(clamp.x, 2.0f);
    Constant(clamp.y, 100.0f);
    Constant(clamp.z, 100.0f);
    ParticleSystemReadOnlyState ro;
    ro.moveWithTransform = true;
    ParticleSystemState state;
    SetPose(state, TurnAboutZ(kHalfPi, Vector3f(7.0f, 0.0f, 0.0f)));
    ParticleSystemParticles ps;
    MakeParticles(ps, {Vector3f()});
    ps.velocity[0] = Vector3f(0.0f, 5.0f, 0.0f); // local +y is world -x
    // The velocity is turned to world (-5, 0, 0), limited to (-2, 0, 0) and turned back to local
    // (0, 2, 0).
    clamp.Update(ro, state, ps, 0, 1);
    ExpectNear(Vector3f(0.0f, 2.0f, 0.0f), ps.velocity[0], 1e-5f, "world x limit");
}

TEST(ClampVelocityModule, DampenReadsBackWithinZeroAndOne)
{
    struct Case
    {
        float stored, read;
    };
    // Finite values go to the nearer end of the range. NAN has no nearer end and reads as 1.
    const Case cases[] = {{3.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 1.0f}, {INFINITY, 1.0f}};
    for (const Case& c : cases)
    {
        ClampVelocityModule clamp;
        clamp.dampen = c.stored;
        clamp.CheckConsistency();
        EXPECT_EQ(c.read, clamp.dampen) << c.stored;
    }
}

// --- curves over age, analytic catch-up, bad data

struct AgeCurves
{
    const char* name;
    // One curve per axis, so that a case can mix shapes and scales and a swapped axis shows up.
    MinMaxCurve x, y, z;
};

// Ramps over the normalised age: a curve, random curves (fast and general forms), and both constant
// modes with stored keys that are not flat (those modes read their constants only).
std::vector<AgeCurves> AgeCurveCases()
{
    using namespace particletest;
    // The three shapes differ in their number of segments: two here, one in falling and three in
    // general. They also change sign, so forces in both directions occur within one lifetime.
    const AnimationCurve rising = LinearCurve({{0.0f, -2.0f}, {0.4f, 3.0f}, {1.0f, 1.0f}});
    const AnimationCurve falling = LinearCurve({{0.0f, 4.0f}, {1.0f, -1.0f}});
    const AnimationCurve general = LinearCurve({{0.0f, 1.0f}, {0.25f, -2.0f}, {0.5f, 3.0f}, {1.0f, 0.0f}});
    return {
        {"curves", MakeCurve(kMinMaxCurveCurve, 1.5f, rising), MakeCurve(kMinMaxCurveCurve, 1.0f, falling),
         MakeCurve(kMinMaxCurveCurve, 2.0f, general)},
        {"random curves", MakeCurve(kMinMaxCurveRandomBetweenCurves, 1.0f, rising, falling),
         MakeCurve(kMinMaxCurveRandomBetweenCurves, 2.0f, falling, rising),
         MakeCurve(kMinMaxCurveRandomBetweenCurves, 0.5f, general, falling)},
        {"constant modes over keys that are not flat", MakeCurve(kMinMaxCurveConstant, 3.0f, rising),
         MakeCurve(kMinMaxCurveRandomBetweenConstants, 1.5f, rising, falling),
         MakeCurve(kMinMaxCurveRandomBetweenConstants, 1.0f, general, falling)},
    };
}

TEST(ForceModule, CurvesOverAgeEqualTheGeneralEvaluationOnSeededParticles)
{
    const Matrix4x4f pose = TurnAboutZ(kHalfPi, Vector3f(3.0f, 4.0f, 5.0f));
    for (const AgeCurves& c : AgeCurveCases())
        for (bool converted : {false, true})
            for (bool perFrame : {false, true})
            {
                SCOPED_TRACE(testing::Message() << c.name << (converted ? ", converted" : "") << (perFrame ? ", per frame" : ""));
                ForceModule force;
                force.x = c.x;
                force.y = c.y;
                force.z = c.z;
                force.randomizePerFrame = perFrame;
                ParticleSystemReadOnlyState ro;
                // A local force needs turning when the simulation is in world space, so the flag
                // is the opposite of converted.
                ro.moveWithTransform = !converted; // world simulation, local force: turned by the pose
                ParticleSystemState state;
                SetPose(state, pose);
                ParticleSystemParticles ps;
                particletest::FillSeededParticles(ps, 200, 51);
                // Update adds to the velocities in place, so the starting values have to be copied
                // first.
                const std::vector<Vector3f> before(ps.velocity.begin(), ps.velocity.end());
                force.Update(ro, state, ps, 0, ps.GetParticleCount(), kDt);
                // Declared outside the loop because the per-frame sequence runs on from one
                // particle to the next, whereas the fixed generator below starts again from each
                // particle's seed.
                RandomGenerator own;
                for (size_t i = 0; i < ps.GetParticleCount(); ++i)
                {
                    RandomGenerator fixed(ps.randomSeed[i] + kParticleRandomOffsetForce);
                    RandomGenerator& draw = perFrame ? own : fixed;
                    const float rx = draw.GetFloat(), ry = draw.GetFloat(), rz = draw.GetFloat();
                    // The age is read after the update, which relies on the force leaving
                    // lifetimes as they were.
                    const float t = particletest::NormalizedAgeOf(ps, i);
                    // Evaluates the case's curves directly, one axis at a time, as an independent
                    // reference for whatever route the module takes.
                    Vector3f f(c.x.Evaluate(t, rx), c.y.Evaluate(t, ry), c.z.Evaluate(t, rz));
                    if (converted)
                        f = pose.MultiplyVector3(f);
                    const Vector3f expected = before[i] + f * kDt;
                    particletest::ExpectCloseRelative(ps.velocity[i].x, expected.x, "x", i);
                    particletest::ExpectCloseRelative(ps.velocity[i].y, expected.y, "y", i);
                    particletest::ExpectCloseRelative(ps.velocity[i].z, expected.z, "z", i);
                }
            }
}

// A particle stepped from birth (force at each step's middle age, positions by the trapezoid rule)
// ends where the analytic update puts a particle of that age, and inside the analytic bounds.
TEST(ForceModule, ProceduralUpdateEqualsSteppingTheForceOverTheSameAge)
{
    // The step is a power of two, so k * dt is exact and the loop below takes exactly 1.5 * 512 =
    // 768 steps.
    const float life = 2.0f, age = 1.5f, dt = 1.0f / 512.0f;
    std::vector<AgeCurves> cases = AgeCurveCases();
    // Copied out so that it can be renamed before it is appended. The world-space run is
    // recognised below by being the last case.
    AgeCurves world = cases[1];
    world.name = "random curves, world force";
    cases.push_back(world);
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const AgeCurves& c = cases[k];
        SCOPED_TRACE(c.name);
        const bool inWorld = k + 1 == cases.size();
        ForceModule force;
        force.x = c.x;
        force.y = c.y;
        force.z = c.z;
        force.inWorldSpace = inWorld;
        ParticleSystemReadOnlyState ro;
        ro.moveWithTransform = true;
        ParticleSystemState state;
        SetPose(state, TurnAboutZ(kHalfPi));

        ParticleSystemParticles stepped;
        MakeParticles(stepped, {Vector3f(), Vector3f()});
        // Replaces the seeds given by MakeParticles. The analytic pair later takes over the same
        // two seeds, without which its random choices would belong to other particles.
        for (size_t i = 0; i < 2; ++i)
            stepped.randomSeed[i] = 1000u + 77u * static_cast<UInt32>(i);
        // This k counts steps and hides the case index of the outer loop, so anything that depends
        // on the case has to be worked out before this point, as inWorld is.
        for (int k = 0; k * dt < age; ++k)
        {
            // The remaining life is set to the middle of the step, 2 - 0.5 / 512 for the first
            // one. Sampling the force there keeps the summed error small, which the tolerance of
            // 1e-3 below depends on.
            for (size_t i = 0; i < 2; ++i)
                stepped.lifetime[i] = life - (k + 0.5f) * dt;
            // The trapezoid rule needs the velocity from before the step as well as after it, and
            // Update overwrites it.
            const std::vector<Vector3f> v0(stepped.velocity.begin(), stepped.velocity.end());
            force.Update(ro, state, stepped, 0, 2, dt);
            for (size_t i = 0; i < 2; ++i)
                stepped.position[i] += (v0[i] + stepped.velocity[i]) * (0.5f * dt);
        }

        ParticleSystemParticles analytic;
        MakeParticles(analytic, {Vector3f(), Vector3f()});
        for (size_t i = 0; i < 2; ++i)
        {
            analytic.randomSeed[i] = stepped.randomSeed[i];
            analytic.startLifetime[i] = life;
            // MakeParticles left 1.5 s of life. At an age of 1.5 s out of 2 there are 0.5 s left,
            // which is what the analytic update has to see.
            analytic.lifetime[i] = life - age;
        }
        force.UpdateProcedural(ro, state, analytic);
        MinMaxAABB bounds;
        // Asks for the bounds over the full life of 2 s, though the particles are at 1.5 s: the
        // box must hold positions along the way and not just at the end.
        force.CalculateProceduralBounds(bounds, state.localToWorld, life);
        for (size_t i = 0; i < 2; ++i)
        {
            ExpectNear(stepped.velocity[i], analytic.velocity[i], 1e-3f, "velocity");
            ExpectNear(stepped.position[i], analytic.position[i], 1e-3f, "position");
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_GE(analytic.position[i][a], bounds.m_Min[a] - 1e-4f) << a;
                EXPECT_LE(analytic.position[i][a], bounds.m_Max[a] + 1e-4f) << a;
            }
        }
    }
}

TEST(ClampVelocityModule, LimitCurvesOverAgeEqualTheGeneralEvaluationOnSeededParticles)
{
    using namespace particletest;
    const AnimationCurve low = LinearCurve({{0.0f, 2.5f}, {1.0f, 0.5f}});
    const AnimationCurve high = LinearCurve({{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 1.5f}});
    const AnimationCurve general = LinearCurve({{0.0f, 2.0f}, {0.25f, 0.5f}, {0.5f, 2.5f}, {1.0f, 1.0f}});
    // The keys are all positive, so no limit here reverses a particle and the expected values can
    // keep each sign.
    const MinMaxCurve limits[] = {
        MakeCurve(kMinMaxCurveCurve, 1.0f, high),
        MakeCurve(kMinMaxCurveRandomBetweenCurves, 1.0f, high, low),
        MakeCurve(kMinMaxCurveRandomBetweenCurves, 1.0f, general, low),
    };
    const Matrix4x4f pose = TurnAboutZ(kHalfPi, Vector3f(7.0f, 0.0f, 0.0f));
    Matrix4x4f worldToLocal;
    InvertMatrix3x4(pose, worldToLocal);
    // Taken by reference because the position within the array is worked out from the address
    // below. A copy would make that subtraction meaningless.
    for (const MinMaxCurve& limit : limits)
        for (int kind = 0; kind < 3; ++kind) // speed, local axes, world axes
        {
            SCOPED_TRACE(testing::Message() << "mode " << limit.minMaxState << ", kind " << kind);
            ClampVelocityModule clamp;
            clamp.dampen = 0.5f;
            clamp.magnitude = limit;
            clamp.x = limit;
            // The next limits in the array, wrapping round, so the three axes never share a curve:
            // limit 0 gives y limit 1 and z limit 2.
            clamp.y = limits[(&limit - limits + 1) % 3];
            clamp.z = limits[(&limit - limits + 2) % 3];
            clamp.separateAxis = kind > 0;
            clamp.inWorldSpace = kind == 2;
            ParticleSystemReadOnlyState ro;
            ro.moveWithTransform = true;
            ParticleSystemState state;
            SetPose(state, pose);
            ParticleSystemParticles ps;
            FillSeededParticles(ps, 200, 61);
            const std::vector<Vector3f> before(ps.velocity.begin(), ps.velocity.end());
            clamp.Update(ro, state, ps, 0, ps.GetParticleCount());
            for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            {
                const float t = NormalizedAgeOf(ps, i);
                // The animated part is read after the update, which must leave it alone, and is
                // added to the velocity saved before it.
                const Vector3f total = before[i] + ps.animatedVelocity[i];
                Vector3f expected;
                if (kind == 0)
                {
                    float l = Magnitude(total);
                    // The total speed takes a single random number per particle, whereas the axes
                    // below take three in a row from a generator started with the same sum.
                    const float m = clamp.magnitude.Evaluate(t, ParticleRandom01(ps.randomSeed[i], 0x13371337u));
                    // Half of the excess goes, so a speed of 4 over a limit of 2 becomes 3.
                    if (l > m)
                        l = 0.5f * l + 0.5f * m;
                    expected = total / Magnitude(total) * l;
                }
                else
                {
                    RandomGenerator draw(ps.randomSeed[i] + 0x13371337u);
                    // A braced list is evaluated from left to right, so these are the x, y and z
                    // draws in that order.
                    const float r[3] = {draw.GetFloat(), draw.GetFloat(), draw.GetFloat()};
                    const MinMaxCurve* axes[3] = {&clamp.x, &clamp.y, &clamp.z};
                    Vector3f v = kind == 2 ? pose.MultiplyVector3(total) : total;
                    for (int a = 0; a < 3; ++a)
                    {
                        const float m = axes[a]->Evaluate(t, r[a]);
                        // Works on the absolute value and then restores the sign: -4 with a limit
                        // of 2 becomes -3.
                        if (std::fabs(v[a]) > m)
                            v[a] = std::copysign(0.5f * std::fabs(v[a]) + 0.5f * m, v[a]);
                    }
                    expected = kind == 2 ? worldToLocal.MultiplyVector3(v) : v;
                }
                const Vector3f actual = ps.velocity[i] + ps.animatedVelocity[i];
                ExpectCloseRelative(actual.x, expected.x, "x", i);
                ExpectCloseRelative(actual.y, expected.y, "y", i);
                ExpectCloseRelative(actual.z, expected.z, "z", i);
            }
        }
}

// Force and wind read their stored data back through their own transfer; the velocity limit as the
// system runs it, after the transfer.
TEST(ForceModules, NonFiniteStoredScalarsReadAsTheirDefaults)
{
    for (float bad : {NAN, INFINITY, -INFINITY})
    {
        SCOPED_TRACE(bad);
        ForceModule storedForce;
        // The curves are flat at 1, so the force equals the scalar. A scalar read back as its
        // default of 1 then gives exactly 1, whatever the age or the draw.
        storedForce.x = particletest::MakeCurve(kMinMaxCurveCurve, bad, particletest::LinearCurve({{0, 1}, {1, 1}}));
        storedForce.y.scalar = bad;
        storedForce.z = particletest::MakeCurve(kMinMaxCurveRandomBetweenConstants, bad, particletest::LinearCurve({{0, 1}, {1, 1}}),
                                                particletest::LinearCurve({{0, 1}, {1, 1}}));
        ForceModule force;
        // The transfer alone has to replace the bad values here, since the force is used below
        // without a consistency check.
        ReadFromBytes(WriteToBytes(storedForce), force);

        ExternalForcesModule storedWind;
        storedWind.multiplier = bad;
        ExternalForcesModule wind;
        ReadFromBytes(WriteToBytes(storedWind), wind);
        EXPECT_EQ(1.0f, wind.multiplier);

        ClampVelocityModule storedClamp;
        storedClamp.magnitude.scalar = bad;
        storedClamp.x.scalar = bad;
        ClampVelocityModule clamp;
        ReadFromBytes(WriteToBytes(storedClamp), clamp);
        // Unlike the force, the limit gets its consistency check before use, and the result is
        // judged after both.
        clamp.CheckConsistency();

        // Every default is 1: force (1, 1, 1), a speed limit of 1.
        ParticleSystemReadOnlyState ro;
        ParticleSystemState state;
        ParticleSystemParticles ps;
        MakeParticles(ps, {Vector3f()});
        ps.velocity[0] = Vector3f(3.0f, 0.0f, 0.0f);
        force.Update(ro, state, ps, 0, 1, 1.0f);
        EXPECT_EQ(Vector3f(4.0f, 1.0f, 1.0f), ps.velocity[0]);
        // The force has just changed the velocity, so each limit check starts again from (3, 0,
        // 0).
        ps.velocity[0] = Vector3f(3.0f, 0.0f, 0.0f);
        clamp.Update(ro, state, ps, 0, 1);
        EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), ps.velocity[0]);
        // The same module now uses its per-axis limits, of which x was stored with the bad scalar
        // as well.
        clamp.separateAxis = true;
        ps.velocity[0] = Vector3f(3.0f, 0.0f, 0.0f);
        clamp.Update(ro, state, ps, 0, 1);
        EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), ps.velocity[0]);
    }
}
} // namespace forcemoduletests
