/*
 * Checks how many particles a step asks for and what values they start with. The emission tests
 * run CalculateEmissionCount over a time interval and, where fractions matter, carry one
 * ParticleEmissionState from call to call. The start tests append particles through a shared
 * fixture and compare them with a second generator on the same seed, so the seed must be reset
 * first and both sides must draw in the same order. Gravity arrives through the global physics
 * interface, which scoped objects replace and put back, so a test leaves nothing behind for the
 * next.
 */
#include <gtest/gtest.h>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Scene/PhysicsInterface.h"

namespace
{
// ---- Emission ----

// A module emitting only bursts (rate 0).
EmissionModule BurstModule(std::initializer_list<std::pair<float, UInt16>> bursts)
{
    EmissionModule emission;
    emission.rate.SetScalar(0.0f);
    int i = 0;
    // Fills the slots in list order without a bound of its own, so a caller may pass at most four
    // bursts, as many as the module holds.
    for (const auto& burst : bursts)
    {
        emission.time[i] = burst.first;
        emission.cnt[i] = burst.second;
        ++i;
    }
    emission.m_BurstCount = UInt8(i);
    return emission;
}

// Returns the total and drops the continuous share. Without a carried state each call starts from
// a fresh one, so calls cannot influence each other; tests about the fraction pass their own.
unsigned Count(const EmissionModule& emission, float t0, float t1, float dt = 0.1f, float lengthInSec = 2.0f,
               ParticleEmissionState* carried = nullptr, const Vector3f& velocity = Vector3f())
{
    ParticleEmissionState local;
    unsigned continuous = 0;
    return emission.CalculateEmissionCount(carried != nullptr ? *carried : local, continuous, velocity, t0, t1, dt,
                                           lengthInSec);
}

TEST(EmissionModule, BurstsFireInTheirIntervalsAcrossWraps)
{
    // Looping over 2 s: a burst at 0 (5) and one exactly at the cycle's end (7).
    const EmissionModule emission = BurstModule({{0.0f, 5}, {2.0f, 7}});
    struct Case
    {
        float t0, t1;
        unsigned expected;
    };
    // An end time below the start time means that the cycle wrapped. The interval then splits in
    // two: from 1.9 to 0.1 the burst at 0 gives 5 and the one at 2.0 gives 7, 12 together.
    const Case cases[] = {
        {0.0f, 0.5f, 5},  // the first step fires the burst at 0
        {0.5f, 1.0f, 0},
        {1.5f, 2.0f, 0},  // reaching the end without wrapping: [a, e) leaves 2.0 out
        {1.9f, 0.1f, 12}, // wrapped: [0, e) fires burst 0, [a, length + 0.0001) the one at 2.0
        {1.9f, 0.0f, 7},  // wrapped onto 0 exactly: [0, 0) is empty
        {2.0f, 2.0f, 0},  // the ended cycle of a non-looping system
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Count(emission, c.t0, c.t1)) << c.t0 << " -> " << c.t1;
}

TEST(EmissionModule, EndedCycleEmitsNothingEvenWithARate)
{
    EmissionModule emission = BurstModule({{0.0f, 5}, {2.0f, 7}});
    emission.rate.SetScalar(100.0f);
    // A rate of 100 over 0.1 s would give 10 particles, and the half particle carried over would
    // be changed by ordinary counting. An ended cycle has to return before either happens.
    ParticleEmissionState carried{0.0f, 0.5f};
    EXPECT_EQ(0u, Count(emission, 2.0f, 2.0f, 0.1f, 2.0f, &carried));
    EXPECT_FLOAT_EQ(0.5f, carried.fraction);
}

TEST(EmissionModule, RateTenAtSixtyHertzCarriesTheFraction)
{
    EmissionModule emission;
    emission.rate.SetScalar(10.0f);
    ParticleEmissionState carried;
    // Each step adds 10 / 60, about 0.167 of a particle, so the spacing, its inverse, is 6 steps
    // per particle.
    const float dt = 1.0f / 60.0f;
    float t = 0.0f;
    unsigned total = 0;
    int firstStep = -1;
    for (int step = 0; step < 60; ++step)
    {
        // The length of 5 s keeps the one second of steps clear of a wrap.
        const unsigned n = Count(emission, t, t + dt, dt, 5.0f, &carried);
        EXPECT_NEAR(6.0f, carried.spacing, 1e-3f);
        EXPECT_LE(n, 1u);
        if (n == 1 && firstStep < 0)
            firstStep = step;
        total += n;
        t += dt;
    }
    // About every sixth step; float rounding decides the exact one.
    EXPECT_GE(firstStep, 4);
    EXPECT_LE(firstStep, 6);
    // The exact sum is 10, but rounding may leave the last particle just short of a whole one at
    // step 60.
    EXPECT_GE(total, 9u);
    EXPECT_LE(total, 10u);
}

TEST(EmissionModule, TinyAmountUsesUnitSpacingAndStillEmitsFromTheFraction)
{
    EmissionModule emission;
    emission.rate.SetScalar(0.0f);
    // The amount is 0, whose inverse would be infinite, so the spacing falls back to 1. The
    // fraction of 0.999 stays below one particle and nothing is emitted.
    ParticleEmissionState carried{0.0f, 0.999f};
    EXPECT_EQ(0u, Count(emission, 0.0f, 0.1f, 0.1f, 5.0f, &carried));
    EXPECT_EQ(1.0f, carried.spacing);

    // 0.005 per second over 0.01 s: 5e-5 particles, below 0.0001.
    emission.rate.SetScalar(0.005f);
    // 0.99998 + 0.00005 passes 1, so the particle is due even though the amount of this step is
    // too small to derive a spacing from.
    carried = {0.0f, 0.99998f};
    // Starts at a wrong value to show that the call overwrites the count and does not add to it.
    unsigned continuous = 9;
    const unsigned n = emission.CalculateEmissionCount(carried, continuous, Vector3f(), 0.0f, 0.01f, 0.01f, 5.0f);
    EXPECT_EQ(1.0f, carried.spacing);
    EXPECT_EQ(1u, n);
    EXPECT_EQ(1u, continuous);
}

TEST(EmissionModule, DistanceModeFollowsTheEmitterSpeedAndHasNoBursts)
{
    // In time mode this burst would fire in the interval below, so a count of 0 shows that
    // distance mode ignores it.
    EmissionModule emission = BurstModule({{0.0f, 30}});
    emission.m_Type = kEmissionTypeDistance;
    emission.rate.SetScalar(10.0f);
    EXPECT_EQ(0u, Count(emission, 0.0f, 0.5f, 0.5f, 2.0f, nullptr, Vector3f()));
    // 2 units per second for 0.5 s at 10 per unit.
    EXPECT_EQ(10u, Count(emission, 0.0f, 0.5f, 0.5f, 2.0f, nullptr, Vector3f(0.0f, 2.0f, 0.0f)));
    emission.m_Type = 7; // any other value is distance too
    EXPECT_EQ(0u, Count(emission, 0.0f, 0.5f, 0.5f, 2.0f, nullptr, Vector3f()));
}

TEST(EmissionModule, RandomRatesUseTheirUpperSide)
{
    EmissionModule emission;
    emission.rate.minMaxState = kMinMaxCurveRandomBetweenConstants;
    emission.rate.isOptimizedCurve = emission.rate.BuildCurves();
    emission.rate.SetScalar(10.0f); // between 0 (min key) and 10 (max key)
    // The maximum of 10 over 1 s gives 10. An average or a draw between 0 and 10 would give fewer.
    EXPECT_EQ(10u, Count(emission, 0.0f, 1.0f, 1.0f, 5.0f));

    emission.rate.minMaxState = kMinMaxCurveRandomBetweenCurves;
    emission.rate.isOptimizedCurve = emission.rate.BuildCurves();
    EXPECT_EQ(10u, Count(emission, 0.0f, 1.0f, 1.0f, 5.0f));
}

TEST(EmissionModule, HugeRateSaturatesTheCount)
{
    EmissionModule emission;
    // Far beyond the range of an integer, where a plain conversion from float would be undefined
    // in C++. The count has to be capped before it is converted.
    emission.rate.SetScalar(1e30f);
    ParticleEmissionState carried;
    unsigned continuous = 0;
    const unsigned n = emission.CalculateEmissionCount(carried, continuous, Vector3f(), 0.0f, 1.0f, 1.0f, 5.0f);
    EXPECT_EQ(unsigned(INT_MAX), continuous);
    EXPECT_EQ(unsigned(INT_MAX), n);
    EXPECT_EQ(0.0f, carried.fraction);
    // The next step starts clean rather than from an unbounded remainder.
    emission.rate.SetScalar(10.0f);
    EXPECT_EQ(10u, emission.CalculateEmissionCount(carried, continuous, Vector3f(), 0.0f, 1.0f, 1.0f, 5.0f));
}

TEST(EmissionModule, CheckConsistencyClampsBadData)
{
    // The counts are powers of two, so the sum of 15 below proves that each burst was counted
    // exactly once. The times -1 and NAN become 0, which puts all four inside [0, 1).
    EmissionModule emission = BurstModule({{-1.0f, 1}, {0.5f, 2}, {NAN, 4}, {0.25f, 8}});
    emission.m_BurstCount = 9; // more than the four bursts held
    emission.rate.SetScalar(-3.0f);
    emission.CheckConsistency();
    EXPECT_EQ(4, emission.m_BurstCount);
    EXPECT_EQ(0.0f, emission.time[0]);
    EXPECT_EQ(0.0f, emission.time[2]);
    EXPECT_EQ(0.0f, emission.rate.scalar);
    EXPECT_EQ(1u + 2u + 4u + 8u, emission.CountBursts(0.0f, 1.0f));

    // NAN reads as the default rate of 1, whereas the negative rate above went to the lower bound
    // of 0.
    emission.rate.SetScalar(NAN);
    emission.CheckConsistency();
    EXPECT_EQ(1.0f, emission.rate.scalar);
}

TEST(EmissionModule, CountBurstsStaysInsideTheFourBursts)
{
    // A count written past the limit without a read still reads only the four bursts.
    EmissionModule emission = BurstModule({{0.0f, 1}, {0.0f, 2}, {0.0f, 3}, {0.0f, 4}});
    // Written without a consistency check afterwards, so CountBursts has to apply the limit of
    // four itself: 1 + 2 + 3 + 4 = 10.
    emission.m_BurstCount = 200;
    EXPECT_EQ(10u, emission.CountBursts(0.0f, 1.0f));
    emission.m_BurstCount = 2;
    EXPECT_EQ(3u, emission.CountBursts(0.0f, 1.0f));
}

// ---- Initial module ----

float DrawFloat(UInt32 u) { return float(u & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u); }

// Holds the module together with the seed, state and buffer it works on. Each test gets a new
// fixture, so particle indices start at 0 and no random sequence carries over.
class InitialModuleTest : public ::testing::Test
{
protected:
    InitialModuleTest() { ro.randomSeed = 1234; }

    // count particles started at cycle time t with the emit matrix.
    void StartParticles(size_t count, float t = 0.0f, const Matrix4x4f& matrix = Matrix4x4f())
    {
        // The old count is taken before the buffer grows, because it is the index at which the new
        // particles begin. Repeated calls therefore append.
        const size_t first = ps.GetParticleCount();
        ps.Resize(first + count);
        initial.Start(ro, state, ps, matrix, first, t);
    }

    ParticleSystemReadOnlyState ro;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    InitialModule initial;
};

TEST_F(InitialModuleTest, StartTakesTwoDrawsPerParticleSharingOneFloat)
{
    // Lifetime, size and rotation between constants, all from the first draw's float; colour from its byte.
    initial.startLifetime.minMaxState = kMinMaxCurveRandomBetweenConstants;
    initial.startLifetime.isOptimizedCurve = initial.startLifetime.BuildCurves();
    initial.startLifetime.SetScalar(4.0f);
    initial.startSize.minMaxState = kMinMaxCurveRandomBetweenConstants;
    initial.startSize.isOptimizedCurve = initial.startSize.BuildCurves();
    initial.startSize.SetScalar(2.0f);
    initial.startColor.minMaxState = kMinMaxGradientRandomBetweenColors;
    initial.startColor.minColor = ColorRGBA32(0, 0, 0, 0);
    initial.startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
    // Restarts the module's sequence from the system's seed, without which the reference generator
    // below would not run in step with it.
    initial.ResetSeed(ro);
    StartParticles(3);

    RandomGenerator reference(1234);
    for (size_t i = 0; i < 3; ++i)
    {
        const UInt32 u = reference.Get();
        const float r = DrawFloat(u);
        // Takes the top 8 of the 23 bits that also make the float, so 0x7FFFFF gives 255 and
        // colour moves together with lifetime and size.
        const UInt8 b = UInt8((u & 0x7FFFFFu) >> 15);
        EXPECT_FLOAT_EQ(4.0f * r, ps.lifetime[i]);
        EXPECT_EQ(ps.lifetime[i], ps.startLifetime[i]);
        EXPECT_FLOAT_EQ(2.0f * r, ps.size[i]);
        EXPECT_EQ(initial.startColor.Evaluate(0.0f, b), ps.color[i]);
        // The second draw becomes the particle's own seed. It has to be taken here, after the
        // shared draw and before the next particle.
        EXPECT_EQ(reference.Get(), ps.randomSeed[i]);
    }
}

TEST_F(InitialModuleTest, NegativeStartValuesClampToZero)
{
    initial.startLifetime.SetScalar(-1.0f);
    initial.startSize.SetScalar(-1.0f);
    initial.startRotation.SetScalar(-2.0f);
    StartParticles(2);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(0.0f, ps.lifetime[i]);
        EXPECT_EQ(0.0f, ps.startLifetime[i]);
        EXPECT_EQ(0.0f, ps.size[i]);
        EXPECT_EQ(-2.0f, ps.rotation[i]); // a negative angle has a meaning
    }
}

TEST_F(InitialModuleTest, StartPlacesAtTheEmitMatrixAndClearsTheOptionalChannels)
{
    // The optional channels are switched on before particles are added, so that Start finds them
    // in use and has to fill them.
    ps.SetUsesAxisOfRotation();
    ps.SetUsesAngularVelocity();
    ps.SetNumEmitAccumulators(2);
    // Local simulation: the identity, so the local origin moving along local +z.
    StartParticles(1);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), ps.position[0]);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), ps.velocity[0]);

    // World simulation: the emitter's position and its world z axis (here +x after a turn about y).
    Matrix4x4f world;
    // Column 2 is where local z points, here (1, 0, 0), and column 3 is the position. Start takes
    // the direction of motion from the one and the place from the other.
    world.Get(0, 0) = 0.0f;
    world.Get(2, 0) = -1.0f;
    world.Get(0, 2) = 1.0f;
    world.Get(2, 2) = 0.0f;
    world.Get(0, 3) = 3.0f;
    world.Get(1, 3) = 4.0f;
    world.Get(2, 3) = 5.0f;
    StartParticles(1, 0.0f, world);
    EXPECT_EQ(Vector3f(3.0f, 4.0f, 5.0f), ps.position[1]);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), ps.velocity[1]);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Vector3f(), ps.animatedVelocity[i]);
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), ps.axisOfRotation[i]);
        EXPECT_EQ(0.0f, ps.angularVelocity[i]);
        EXPECT_EQ(0.0f, ps.emitAccumulator[0][i]);
        EXPECT_EQ(0.0f, ps.emitAccumulator[1][i]);
    }
}

TEST_F(InitialModuleTest, SameSeedGivesTheSameStartValues)
{
    initial.startLifetime.minMaxState = kMinMaxCurveRandomBetweenConstants;
    initial.startLifetime.isOptimizedCurve = initial.startLifetime.BuildCurves();
    initial.ResetSeed(ro);
    StartParticles(4);
    // Copies, because the buffer is emptied and filled again below.
    std::vector<float> first(ps.lifetime.begin(), ps.lifetime.end());
    std::vector<UInt32> seeds(ps.randomSeed.begin(), ps.randomSeed.end());
    ps.Resize(0);
    initial.ResetSeed(ro);
    StartParticles(4);
    EXPECT_EQ(first, std::vector<float>(ps.lifetime.begin(), ps.lifetime.end()));
    EXPECT_EQ(seeds, std::vector<UInt32>(ps.randomSeed.begin(), ps.randomSeed.end()));
}

TEST_F(InitialModuleTest, StartAgedAppendsOnlyTheLivingAndDrawsOncePerDeadParticle)
{
    initial.startLifetime.SetScalar(2.0f);
    struct Case
    {
        float age;
        std::vector<float> lifetimes; // of the appended particles
    };
    // Four continuous particles 0.5 s apart (fraction 0) and one burst particle.
    const Case cases[] = {
        {0.5f, {1.5f, 1.0f, 0.5f, 0.0f, 1.5f}},
        {1.2f, {0.8f, 0.3f, 0.8f}},
        {3.0f, {}},
    };
    for (const Case& c : cases)
    {
        // Both the buffer and the random sequence start afresh for each case, since the draw count
        // is checked from the seed onwards.
        ps.Resize(0);
        initial.ResetSeed(ro);
        ProceduralEmission batch;
        batch.time = 1.0f;
        batch.age = c.age;
        // Particle n of the continuous ones is age + n * 0.5 s old. At age 0.5 they have 1.5, 1.0,
        // 0.5 and 0.0 s left, and exactly 0 still counts as living. At age 1.2 the third and
        // fourth would be below zero and are dropped, while the burst particle keeps 0.8.
        batch.spacingTimesStep = 0.5f;
        batch.count = 5;
        batch.continuousCount = 4;
        initial.StartAged(ro, state, ps, batch);
        // Fatal on mismatch, since the loop below indexes the buffer by the expected count.
        ASSERT_EQ(c.lifetimes.size(), ps.GetParticleCount()) << c.age;
        for (size_t i = 0; i < c.lifetimes.size(); ++i)
        {
            EXPECT_NEAR(c.lifetimes[i], ps.lifetime[i], 1e-6f) << c.age;
            EXPECT_EQ(2.0f, ps.startLifetime[i]);
        }
        // One draw per batch particle plus a second one per appended particle.
        RandomGenerator reference(1234);
        // That makes 10, 8 and 5 draws for the three cases. If the next number agrees, the module
        // stands at the same place in the sequence.
        for (size_t n = 0; n < 5 + c.lifetimes.size(); ++n)
            reference.Get();
        EXPECT_EQ(reference.Get(), initial.random.Get()) << c.age;
    }
}

// Gravity from a stand-in physics module.
class GravityPhysics : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(); }
    Vector3f GetGravity() override { return gravity; }
    PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream&, PhysicsMeshKind) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsMesh*) override {}
    void ReleaseConvexMesh(PhysicsMesh*) override {}
    void SetCapsuleColliderHeight(CapsuleCollider&, float) override {}
    PhysicsMesh* CookAndCreateMesh(Mesh*, PhysicsMeshKind, const Matrix4x4f&, int) override { return nullptr; }
    CookedMeshStream* CookMeshToStream(Mesh*, PhysicsMeshKind) override { return nullptr; }
    void DeleteCookedStream(CookedMeshStream*) override {}
    // Public and writable, so a test can change gravity while this object is already installed.
    Vector3f gravity = Vector3f(0.0f, -10.0f, 0.0f);
};

// The physics interface (null: no physics module) for one scope; the previous one afterwards.
class ScopedPhysics
{
public:
    // The previous interface is read in the initialiser, before the body installs the new one. The
    // other way round, the destructor would restore the wrong pointer.
    explicit ScopedPhysics(IPhysics* physics) : m_Previous(GetIPhysics()) { SetIPhysics(physics); }
    ~ScopedPhysics() { SetIPhysics(m_Previous); }
    // A copy would put the previous interface back a second time, possibly after another one had
    // been installed.
    ScopedPhysics(const ScopedPhysics&) = delete;
    ScopedPhysics& operator=(const ScopedPhysics&) = delete;

private:
    IPhysics* m_Previous;
};

class InstalledPhysics
{
public:
    GravityPhysics physics;

private:
    // Declared after physics on purpose: members are built in order and destroyed in reverse, so
    // the object exists before its address is installed and outlives the moment it is taken out
    // again.
    ScopedPhysics m_Scope{&physics};
};

TEST_F(InitialModuleTest, UpdateAddsGravityAndClearsTheRebuiltChannels)
{
    ps.SetUsesAngularVelocity();
    StartParticles(3);
    // Each channel gets a value that differs from its cleared state, so that clearing it, or
    // leaving it alone outside the range, can be seen.
    for (size_t i = 0; i < 3; ++i)
    {
        ps.velocity[i] = Vector3f(1.0f, 0.0f, 0.0f);
        ps.animatedVelocity[i] = Vector3f(5.0f, 5.0f, 5.0f);
        ps.angularVelocity[i] = 2.0f;
    }
    initial.gravityModifier = 0.5f;
    {
        InstalledPhysics physics;
        // Local simulation with the emitter turned 90 degrees about z: world -y is local -x.
        Matrix4x4f turn;
        turn.Get(0, 0) = 0.0f;
        turn.Get(1, 0) = 1.0f;
        turn.Get(0, 1) = -1.0f;
        turn.Get(1, 1) = 0.0f;
        state.localToWorld = turn;
        const Vector3f g = initial.GetGravity(ro, state);
        EXPECT_NEAR(-5.0f, g.x, 1e-6f);
        EXPECT_NEAR(0.0f, g.y, 1e-6f);

        // The pose stays turned, so a result of straight -y shows that a world simulation takes
        // gravity without converting it.
        ro.moveWithTransform = false;
        EXPECT_EQ(Vector3f(0.0f, -5.0f, 0.0f), initial.GetGravity(ro, state));
        // One step of 0.1 s at half gravity adds -5 * 0.1 = -0.5 to y.
        initial.Update(ro, state, ps, 1, 3, 0.1f); // the first particle is outside the range
    }
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), ps.velocity[0]);
    EXPECT_EQ(Vector3f(5.0f, 5.0f, 5.0f), ps.animatedVelocity[0]);
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_NEAR(-0.5f, ps.velocity[i].y, 1e-6f);
        EXPECT_EQ(Vector3f(), ps.animatedVelocity[i]);
        EXPECT_EQ(0.0f, ps.angularVelocity[i]);
    }
}

TEST_F(InitialModuleTest, NegligibleOrMissingGravityLeavesVelocity)
{
    StartParticles(1);
    ps.velocity[0] = Vector3f(1.0f, 2.0f, 3.0f);
    initial.gravityModifier = 1.0f;
    {
        ScopedPhysics none(nullptr); // no physics module: zero gravity
        initial.Update(ro, state, ps, 0, 1, 0.1f);
        EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), ps.velocity[0]);
        EXPECT_EQ(Vector3f(), initial.GetGravity(ro, state));
    }

    InstalledPhysics physics;
    // Changes the object that is already installed. The squared step is about 9.98e-9, so it is
    // dropped and the velocity must stay exactly the same.
    physics.physics.gravity = Vector3f(0.0f, -9.99e-4f, 0.0f); // a step of 9.99e-5: squared just below 1e-8
    initial.Update(ro, state, ps, 0, 1, 0.1f);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), ps.velocity[0]);
}

TEST(InitialModule, CheckConsistencyClampsBadData)
{
    struct Case
    {
        int stored;
        int expected;
        bool warns;
    };
    // The upper limit of 100000 is itself allowed. Exceeding it logs a warning, whereas a negative
    // count is raised to 0 silently.
    const Case cases[] = {{-5, 0, false}, {1000, 1000, false}, {100000, 100000, false}, {INT_MAX, 100000, true}};
    for (const Case& c : cases)
    {
        InitialModule initial;
        initial.maxNumParticles = c.stored;
        LogCapture log;
        initial.CheckConsistency();
        EXPECT_EQ(c.expected, initial.maxNumParticles);
        EXPECT_EQ(c.warns ? 1u : 0u, log.Count()) << c.stored;
    }

    struct ScalarCase
    {
        float lifetime, size;
        float expectedLifetime, expectedSize;
    };
    // Lifetime is held between 0.05 and 100000 and size at 0 or more. Values that are not finite
    // read as the default of 1 and not as one of those bounds.
    const ScalarCase scalars[] = {
        {0.01f, -1.0f, 0.05f, 0.0f},
        {2e5f, 3.0f, 100000.0f, 3.0f},
        {NAN, INFINITY, 1.0f, 1.0f},
    };
    for (const ScalarCase& c : scalars)
    {
        InitialModule initial;
        // Uses a curve because BuildCurves folds the scale into its derived form. Clamping the
        // scalar alone would leave Evaluate returning the old scale.
        initial.startLifetime.minMaxState = kMinMaxCurveCurve;
        initial.startLifetime.isOptimizedCurve = initial.startLifetime.BuildCurves();
        initial.startLifetime.SetScalar(c.lifetime);
        initial.startSize.SetScalar(c.size);
        initial.gravityModifier = NAN;
        initial.CheckConsistency();
        EXPECT_EQ(c.expectedLifetime, initial.startLifetime.scalar);
        EXPECT_EQ(c.expectedSize, initial.startSize.scalar);
        // The curve's folded-in scale follows the clamp.
        EXPECT_FLOAT_EQ(c.expectedLifetime, initial.startLifetime.Evaluate(0.5f, 0.5f));
        EXPECT_EQ(0.0f, initial.gravityModifier);
        EXPECT_TRUE(initial.enabled);
    }
}
} // namespace
