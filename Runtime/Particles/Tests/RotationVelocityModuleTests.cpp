// Rotation over lifetime, rotation by speed and velocity over lifetime: the
// per-step passes against their formulas on seeded particles, the analytic
// (catch-up) contributions, the space conversion and the bounds.
#include <cmath>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Particles/Modules/ClampVelocityModule.h"
#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/Modules/ForceModule.h"
#include "Runtime/Particles/Modules/RotationBySpeedModule.h"
#include "Runtime/Particles/Modules/RotationModule.h"
#include "Runtime/Particles/Modules/SizeModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModule.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Tests/SeededParticles.h"

using namespace particletest;

namespace
{
// Combined with a particle's seed, these give the random weight the tests below expect. They have
// to equal the offsets the two modules use themselves, or the random curve cases fail while the
// constant and single-curve cases still pass.
constexpr UInt32 kRotationOffset = 0x6AED452Eu;
constexpr UInt32 kRotationBySpeedOffset = 0xDEC4AEA1u;

// The parts are (0, sin 45°, 0, cos 45°), a 90 degree turn. It takes +x to -z and +z to +x, so (1,
// 1, 1) becomes (1, 1, -1); the inverse turn gives (-1, 1, 1). The space conversion and bounds
// tests rest on these results.
const Quaternionf kQuarterTurnAboutY(0.0f, 0.70710678f, 0.0f, 0.70710678f);

struct CurveCase
{
    const char* name;
    MinMaxCurve curve;
};

// Builds one curve per form the modules may handle differently. MakeCurve takes the mode, the
// scalar, the upper curve and then, for the random modes, the lower one. Other tests pick entries
// by position ([2] is the random curves, [3] the random constants), so new cases belong at the
// end.
std::vector<CurveCase> CurveCases()
{
    const AnimationCurve rising = LinearCurve({{0.0f, -1.0f}, {0.6f, 2.5f}, {1.0f, 0.5f}});
    const AnimationCurve falling = LinearCurve({{0.0f, 3.0f}, {1.0f, -2.0f}});
    // Four keys give three segments and the curve changes direction twice, unlike the shorter
    // curves above, so the cases built on it test the general evaluation.
    const AnimationCurve general = LinearCurve({{0.0f, 0.5f}, {0.2f, 4.0f}, {0.5f, -1.0f}, {1.0f, 1.0f}});
    return {
        {"constant", ConstantCurve(2.25f)},
        {"curve", MakeCurve(kMinMaxCurveCurve, 1.5f, rising)},
        {"random curves", MakeCurve(kMinMaxCurveRandomBetweenCurves, 2.0f, rising, falling)},
        {"random constants", MakeCurve(kMinMaxCurveRandomBetweenConstants, 1.0f, LinearCurve({{0, 6.28f}, {1, 6.28f}}),
                                       LinearCurve({{0, 0}, {1, 0}}))},
        {"general curve", MakeCurve(kMinMaxCurveCurve, 0.5f, general)},
        {"general random curves", MakeCurve(kMinMaxCurveRandomBetweenCurves, 1.0f, general, falling)},
        {"curve off 0..1", MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.2f, 1.0f}, {0.8f, 3.0f}}))},
        // Mode 3 reads the first keys only, however the stored curves run.
        {"random constants over curves that are not flat", MakeCurve(kMinMaxCurveRandomBetweenConstants, 1.5f, rising, falling)},
    };
}

// Switches the angular velocity array on before filling the buffer. Without the switch the array
// stays empty, and the tests that index it would read out of bounds.
void MakeSpinningParticles(ParticleSystemParticles& ps, size_t count, UInt32 seed)
{
    ps.SetUsesAngularVelocity();
    FillSeededParticles(ps, count, seed);
}
} // namespace

// Runs the pass once over 300 particles and compares the result with the curve's own Evaluate at
// the same age and weight. The expected value has no starting term, so the seeded buffer has to
// begin with zero angular velocity.
TEST(RotationModule, EveryFormEqualsTheGeneralEvaluationOnSeededParticles)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    for (const CurveCase& c : CurveCases())
    {
        SCOPED_TRACE(c.name);
        ParticleSystemParticles ps;
        MakeSpinningParticles(ps, 300, 21);
        RotationModule module;
        module.curve = c.curve;
        module.Update(roState, state, ps, 0, ps.GetParticleCount());
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
            ExpectCloseRelative(ps.angularVelocity[i], c.curve.Evaluate(NormalizedAgeOf(ps, i), ParticleRandom01(ps.randomSeed[i], kRotationOffset)), c.name, i);
    }
}

// Same comparison as for rotation over lifetime, but the curve is read at the normalized speed
// instead of the age, and the weight comes from the other random offset.
TEST(RotationBySpeedModule, EveryFormEqualsTheGeneralEvaluationOnSeededParticles)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    for (const CurveCase& c : CurveCases())
    {
        SCOPED_TRACE(c.name);
        ParticleSystemParticles ps;
        MakeSpinningParticles(ps, 300, 22);
        RotationBySpeedModule module;
        module.curve = c.curve;
        module.range = Vector2f(0.5f, 2.0f);
        module.Update(roState, state, ps, 0, ps.GetParticleCount());
        // Maps the speed range onto 0..1: scale is 1 / 1.5 = 0.667 and offset is -0.333. Speed 0.5
        // gives 0, speed 1.25 gives 0.5 and speed 2 gives 1.
        const float scale = 1.0f / (2.0f - 0.5f), offset = -0.5f * scale;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            // Speed is the length of the particle's own and animated velocity together, so leaving
            // either out gives a different t. Speeds outside the range are held at the ends of the
            // curve.
            const float t = std::clamp(Magnitude(ps.velocity[i] + ps.animatedVelocity[i]) * scale + offset, 0.0f, 1.0f);
            const float r = ParticleRandom01(ps.randomSeed[i], kRotationBySpeedOffset);
            ExpectCloseRelative(ps.angularVelocity[i], c.curve.Evaluate(t, r), c.name, i);
        }
    }
}

// 3.14159 radians per second is half a turn. The comparison is exact because a constant has to
// arrive unrounded, whatever the age.
TEST(RotationModule, ConstantSpinsHalfARevolutionPerSecondAtAnyAge)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    ps.SetUsesAngularVelocity();
    for (float age : {0.0f, 0.3f, 0.99f})
        AddParticle(ps, age);
    RotationModule module;
    module.curve = ConstantCurve(3.14159f);
    module.Update(roState, state, ps, 0, 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ps.angularVelocity[i], 3.14159f) << i;
}

// Two particles of the same seed, one young and one old, must get exactly the same rate: the
// weight depends on the seed and not on the age.
TEST(RotationModule, RandomBetweenConstantsKeepsOneRatePerParticle)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    RotationModule module;
    module.curve = CurveCases()[3].curve; // (0, 6.28)
    std::vector<float> rates;
    // A new buffer per seed keeps angular velocity from an earlier pass out of the result.
    for (UInt32 seed = 100; seed < 120; ++seed)
    {
        ParticleSystemParticles ps;
        ps.SetUsesAngularVelocity();
        AddParticle(ps, 0.05f, 0.0f, seed);
        AddParticle(ps, 0.95f, 0.0f, seed);
        module.Update(roState, state, ps, 0, 2);
        EXPECT_EQ(ps.angularVelocity[0], ps.angularVelocity[1]) << seed;
        EXPECT_GE(ps.angularVelocity[0], 0.0f);
        EXPECT_LE(ps.angularVelocity[0], 6.28f);
        rates.push_back(ps.angularVelocity[0]);
    }
    // Sorting puts the lowest rate first and the highest last, so their difference is the spread
    // over the 20 seeds.
    std::sort(rates.begin(), rates.end());
    EXPECT_GT(rates.back() - rates.front(), 3.0f); // seeds spread the rates
}

// The buffer is filled without SetUsesAngularVelocity, so it has ten particles but no angular
// velocity array. Both passes must neither write to the missing array nor create it.
TEST(RotationModules, LeaveABufferWithoutAngularVelocityAlone)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    FillSeededParticles(ps, 10, 3);
    RotationModule rotation;
    rotation.curve = CurveCases()[2].curve;
    RotationBySpeedModule bySpeed;
    bySpeed.curve = ConstantCurve(1.0f);
    rotation.Update(roState, state, ps, 0, 10);
    bySpeed.Update(roState, state, ps, 0, 10);
    EXPECT_TRUE(ps.angularVelocity.empty());
}

// The catch-up form writes straight to the rotation, so this buffer needs no angular velocity
// array.
TEST(RotationModule, AnalyticConstantAddsRateTimesAgeInSeconds)
{
    ParticleSystemState state;
    ParticleSystemParticles ps;
    FillSeededParticles(ps, 50, 8);
    RotationModule module;
    module.curve = ConstantCurve(1.7f);
    module.UpdateProcedural(state, ps);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        // lifetime counts down from startLifetime, so the difference is the time lived. With a
        // start of 4 s and 1 s left, the age is 3 s and the rotation 1.7 * 3 = 5.1.
        const float ageSeconds = ps.startLifetime[i] - ps.lifetime[i];
        // The tolerance grows with ages above one second, because the rounding error grows with
        // the size of the product.
        EXPECT_NEAR(ps.rotation[i], 1.7f * ageSeconds, 1e-5f * std::max(1.0f, ageSeconds)) << i;
    }
}

TEST(RotationModule, AnalyticCurveAddsItsIntegralSinceBirth)
{
    ParticleSystemState state;
    // A straight rise 0 -> 5 through the fast form, the same through the general form (keys off 0..1).
    const MinMaxCurve curves[] = {MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, 0.0f}, {1.0f, 5.0f}})),
                                  MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, 0.0f}, {0.5f, 2.5f}, {0.75f, 3.75f}, {1.0f, 5.0f}}))};
    for (const MinMaxCurve& curve : curves)
    {
        ParticleSystemParticles ps;
        FillSeededParticles(ps, 50, 9);
        RotationModule module;
        module.curve = curve;
        module.UpdateProcedural(state, ps);
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            const float t = NormalizedAgeOf(ps, i);
            // The integral of 5t over normalized age is 2.5t², and multiplying by the lifetime
            // turns it into seconds. A 2 s particle at t = 0.5 has turned 2 * 2.5 * 0.25 = 1.25.
            // Both curves describe the same line, so one formula serves both.
            EXPECT_NEAR(ps.rotation[i], ps.startLifetime[i] * 2.5f * t * t, 1e-4f) << i;
        }
    }
}

// CheckConsistency keeps the lower end and raises the upper end to at least 0.001 above it: (2, 1)
// and (2, 2) both become (2, 2.001), while (0, 1) is wide enough to stay. Mapping speed to curve
// time divides by this width, so it must not reach zero.
TEST(RotationBySpeedModule, RangeReadsBackAtLeastOneThousandthWide)
{
    const Vector2f stored[] = {Vector2f(2, 1), Vector2f(2, 2), Vector2f(0, 1)};
    const Vector2f expected[] = {Vector2f(2, 2.001f), Vector2f(2, 2.001f), Vector2f(0, 1)};
    for (int k = 0; k < 3; ++k)
    {
        RotationBySpeedModule module;
        module.range = stored[k];
        module.CheckConsistency();
        EXPECT_FLOAT_EQ(module.range.x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(module.range.y, expected[k].y) << k;
    }
}

// One particle rests and one moves at speed 30. A constant curve must give both exactly the same
// rate.
TEST(RotationBySpeedModule, ConstantAddsItsRateWhateverTheSpeed)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    ps.SetUsesAngularVelocity();
    AddParticle(ps, 0.5f, 0.0f);
    AddParticle(ps, 0.5f, 30.0f);
    RotationBySpeedModule module;
    module.curve = ConstantCurve(1.0f);
    module.Update(roState, state, ps, 0, 2);
    EXPECT_EQ(ps.angularVelocity[0], 1.0f);
    EXPECT_EQ(ps.angularVelocity[1], 1.0f);
}

// The range is left at its default, which the expected values show to be 0..1. Speed 0.5 reads the
// line at 0.5 and gives 2.5; speed 4 is clamped to 1 and gives 5, the same as speed 1.
TEST(RotationBySpeedModule, SpeedReadsARisingCurve)
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    const float speeds[] = {0.0f, 0.5f, 1.0f, 4.0f};
    const float expected[] = {0.0f, 2.5f, 5.0f, 5.0f};
    RotationBySpeedModule module;
    module.curve = MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, 0.0f}, {1.0f, 5.0f}}));
    for (int k = 0; k < 4; ++k)
    {
        ParticleSystemParticles ps;
        ps.SetUsesAngularVelocity();
        AddParticle(ps, 0.2f, speeds[k]);
        module.Update(roState, state, ps, 0, 1);
        EXPECT_NEAR(ps.angularVelocity[0], expected[k], 1e-5f) << speeds[k];
    }
}

namespace
{
// Shared setup for the velocity tests. The particle buffer starts empty, so a test adds its
// particles before calling Step.
struct VelocityFixture
{
    // The translation is there to be ignored: velocities are directions, so a conversion that
    // treated them as points would add (4, -2, 1) and fail the tests.
    VelocityFixture() { state.localToWorld.SetTR(Vector3f(4.0f, -2.0f, 1.0f), kQuarterTurnAboutY); }

    void Step(VelocityModule& module) { module.Update(roState, state, ps, 0, ps.GetParticleCount()); }

    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
};

// Compares per component with an absolute tolerance. The index is only printed on failure, to tell
// which particle or call went wrong.
void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float tolerance, size_t i)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << i;
    EXPECT_NEAR(a.y, b.y, tolerance) << i;
    EXPECT_NEAR(a.z, b.z, tolerance) << i;
}

// Expected value of one axis in the general form. Between two curves, r weights the upper one:
// with upper 4, lower 2, scalar 1 and r = 0.25 the result is 1 + 1.5 = 2.5. The other modes return
// the upper curve times the scalar and ignore r.
float GeneralAxis(const MinMaxCurve& curve, float t, float r)
{
    const float v = curve.maxCurve.Evaluate(t) * curve.scalar;
    return curve.minMaxState == kMinMaxCurveRandomBetweenCurves ? v * r + (1.0f - r) * curve.minCurve.Evaluate(t) * curve.scalar : v;
}
} // namespace

// The module's curves are left at their defaults, which add one on each axis. That makes the signs
// of the result show which turn was applied, if any.
TEST(VelocityModule, DefaultsAddOnePerAxisInTheSpaceOfTheCurves)
{
    // (moveWithTransform, inWorldSpace) -> the vector added.
    struct Case { bool moveWithTransform, inWorldSpace; Vector3f expected; };
    // moveWithTransform means local simulation, so the curves and the simulation disagree on the
    // space exactly when the two flags are equal. Those are the two cases with a turned result.
    const Case cases[] = {
        {true, false, Vector3f(1, 1, 1)},   // both local
        {false, true, Vector3f(1, 1, 1)},   // both world
        {false, false, Vector3f(1, 1, -1)}, // local curves, world simulation: turned by the transform
        {true, true, Vector3f(-1, 1, 1)},   // world curves, local simulation: turned back
    };
    for (const Case& c : cases)
    {
        VelocityFixture f;
        f.roState.moveWithTransform = c.moveWithTransform;
        AddParticle(f.ps, 0.4f);
        // The second particle has its own velocity along x, to show that the pass writes to
        // animatedVelocity and leaves velocity as it was.
        AddParticle(f.ps, 0.9f, 2.0f);
        VelocityModule module;
        module.inWorldSpace = c.inWorldSpace;
        f.Step(module);
        for (size_t i = 0; i < 2; ++i)
            ExpectVectorNear(f.ps.animatedVelocity[i], c.expected, 1e-6f, i);
        EXPECT_EQ(f.ps.velocity[1], Vector3f(2, 0, 0)); // the own velocity stays
    }
}

// Here x is random while y and z are plain curves. With this mix the random axis is not blended:
// its upper value is used for all particles.
TEST(VelocityModule, PolynomialCurvesNotAllRandomUseTheUpperSideAlone)
{
    VelocityFixture f;
    FillSeededParticles(f.ps, 100, 31);
    // The pass adds to animatedVelocity in place, so the seeded values are copied first to form
    // the expected sum.
    std::vector<Vector3f> before(f.ps.animatedVelocity.begin(), f.ps.animatedVelocity.end());
    VelocityModule module;
    module.x = MakeCurve(kMinMaxCurveRandomBetweenConstants, 1.0f, LinearCurve({{0, 3}, {1, 3}}), LinearCurve({{0, 0.5f}, {1, 0.5f}}));
    module.y = MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0, 0}, {1, 2}}));
    module.z = MakeCurve(kMinMaxCurveCurve, 2.0f, LinearCurve({{0, 1}, {0.5f, -1}, {1, 0}}));
    f.Step(module);
    for (size_t i = 0; i < f.ps.GetParticleCount(); ++i)
    {
        const float t = NormalizedAgeOf(f.ps, i);
        // x is 3 for each seed instead of spreading over 0.5..3. The z curve is scaled by 2, so at
        // t = 0.75 it gives -0.5 * 2 = -1. Nothing is turned here, as the default flags put curves
        // and simulation in the same space.
        ExpectVectorNear(f.ps.animatedVelocity[i], before[i] + Vector3f(3.0f, 2.0f * t, module.z.Evaluate(t, 0.0f)), 1e-5f, i);
    }
}

// Recomputes the added velocity from the seed and the age, then compares it per axis. The general
// flag of a case picks the formula for all three axes at once, so it must match the form the
// module chooses for those curves.
TEST(VelocityModule, RandomAndGeneralFormsEqualTheirFormulaOnSeededParticles)
{
    const AnimationCurve general = LinearCurve({{0.0f, 1.0f}, {0.25f, -2.0f}, {0.5f, 3.0f}, {1.0f, 0.0f}});
    const AnimationCurve low = LinearCurve({{0.0f, -1.0f}, {1.0f, 1.0f}});
    const AnimationCurve high = LinearCurve({{0.0f, 2.0f}, {0.3f, 4.0f}, {1.0f, 3.0f}});
    struct Case { const char* name; MinMaxCurve x, y, z; bool general; };
    const Case cases[] = {
        {"all random, polynomial", MakeCurve(2, 1.0f, high, low), MakeCurve(3, 1.5f, LinearCurve({{0, 2}, {1, 2}}), LinearCurve({{0, -1}, {1, -1}})),
         MakeCurve(2, 0.5f, low, high), false},
        // The polynomial blend follows the stored curves even in mode 3.
        {"all random, polynomial, mode 3 not flat", MakeCurve(3, 1.0f, high, low), MakeCurve(2, 1.5f, low, high),
         MakeCurve(3, 0.5f, low, high), false},
        {"general", MakeCurve(2, 1.0f, general, low), MakeCurve(1, 2.0f, high), ConstantCurve(0.75f), true},
    };
    // Weighs the two polynomials by r without looking at the mode. The scalar does not appear
    // although some cases use 1.5 or 0.5, so the polynomials must already include it.
    auto blend = [](const MinMaxCurve& curve, float t, float r) {
        return (1.0f - r) * curve.polyCurves.min.Evaluate(t) + r * curve.polyCurves.max.Evaluate(t);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelocityFixture f;
        f.roState.moveWithTransform = false; // world simulation, local curves: converted
        FillSeededParticles(f.ps, 300, 32);
        std::vector<Vector3f> before(f.ps.animatedVelocity.begin(), f.ps.animatedVelocity.end());
        VelocityModule module;
        module.x = c.x;
        module.y = c.y;
        module.z = c.z;
        f.Step(module);
        for (size_t i = 0; i < f.ps.GetParticleCount(); ++i)
        {
            const float t = NormalizedAgeOf(f.ps, i);
            // One generator per particle supplies the three weights in the order x, y, z. The
            // declarators below are evaluated from left to right, so reordering them would hand
            // the axes each other's weights.
            RandomGenerator generator(f.ps.randomSeed[i] + kParticleRandomOffsetVelocity);
            const float rx = generator.GetFloat(), ry = generator.GetFloat(), rz = generator.GetFloat();
            const Vector3f local = c.general ? Vector3f(GeneralAxis(c.x, t, rx), GeneralAxis(c.y, t, ry), GeneralAxis(c.z, t, rz))
                                             : Vector3f(blend(c.x, t, rx), blend(c.y, t, ry), blend(c.z, t, rz));
            // Only the module's share is turned into world space. The velocity that was already
            // there is added as it is.
            const Vector3f expected = before[i] + f.state.localToWorld.MultiplyVector3(local);
            ExpectCloseRelative(f.ps.animatedVelocity[i].x, expected.x, "x", i);
            ExpectCloseRelative(f.ps.animatedVelocity[i].y, expected.y, "y", i);
            ExpectCloseRelative(f.ps.animatedVelocity[i].z, expected.z, "z", i);
        }
    }
}

// A weight that changed between steps would make a particle jitter. All three axes are random
// here, so all three weights are in use.
TEST(VelocityModule, AParticleGetsTheSameWeightsInEveryStep)
{
    VelocityModule module;
    module.x = CurveCases()[3].curve;
    module.y = CurveCases()[3].curve;
    module.z = CurveCases()[2].curve;
    VelocityFixture f;
    AddParticle(f.ps, 0.25f, 0.0f, 99);
    f.Step(module);
    const Vector3f first = f.ps.animatedVelocity[0];
    // The pass adds to what is there, so the first result is cleared before the second step.
    // Otherwise the second value would be twice the first.
    f.ps.animatedVelocity[0] = Vector3f(0, 0, 0);
    f.Step(module);
    EXPECT_EQ(f.ps.animatedVelocity[0], first);
    // Guards against a trivial match: two steps that added nothing would also compare equal.
    EXPECT_NE(first.x, 0.0f);
}

// The catch-up pass does two things: it moves the position by the curve's integral since birth,
// and it adds the curve's present value to animatedVelocity.
TEST(VelocityModule, AnalyticUpdateAddsTheIntegralAndTheCurrentValue)
{
    VelocityFixture f;
    FillSeededParticles(f.ps, 60, 33);
    std::vector<Vector3f> start(f.ps.position.begin(), f.ps.position.end());
    std::vector<Vector3f> animated(f.ps.animatedVelocity.begin(), f.ps.animatedVelocity.end());
    VelocityModule module;
    module.x = ConstantCurve(2.0f);
    module.y = MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, 0.0f}, {1.0f, 4.0f}}));
    module.z = ConstantCurve(-1.0f);
    module.UpdateProcedural(f.roState, f.state, f.ps);
    for (size_t i = 0; i < f.ps.GetParticleCount(); ++i)
    {
        const float t = NormalizedAgeOf(f.ps, i), life = f.ps.startLifetime[i];
        // Each axis is the lifetime times the integral over normalized age: 2t for x, 2t² for y
        // and -t for z. A 2 s particle at t = 0.5 moves by (2, 1, -1), while its animated velocity
        // grows by (2, 2, -1).
        ExpectVectorNear(f.ps.position[i], start[i] + Vector3f(2.0f * life * t, life * 2.0f * t * t, -life * t), 1e-4f, i);
        ExpectVectorNear(f.ps.animatedVelocity[i], animated[i] + Vector3f(2.0f, 4.0f * t, -1.0f), 1e-5f, i);
    }

    // The general form (a curve off 0..1) integrates the same way.
    VelocityFixture g;
    AddParticle(g.ps, 0.5f);
    VelocityModule offRange;
    offRange.x = MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, 0.0f}, {0.5f, 2.0f}, {0.75f, 3.0f}, {1.0f, 4.0f}}));
    offRange.UpdateProcedural(g.roState, g.state, g.ps);
    EXPECT_NEAR(g.ps.position[0].x, 2.0f * 2.0f * 0.25f, 1e-4f); // life 2 x 2 t^2 at t = 0.5
    EXPECT_NEAR(g.ps.animatedVelocity[0].x, 2.0f, 1e-5f);
}

// Over a 3 s life the displacement spans 0..6 on x, -3..0 on y and 0..0.75 on z. Zero belongs to
// each span because a particle starts undisplaced. The z integral ends at 0 again, so its peak has
// to be found inside the life and not at its ends.
TEST(VelocityModule, BoundsSpanTheIntegratedCurvesOverTheLongestLife)
{
    VelocityModule module;
    module.x = ConstantCurve(2.0f);
    module.y = ConstantCurve(-1.0f);
    module.z = MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, 1.0f}, {1.0f, -1.0f}})); // integral rises to 0.25 at 0.5, back to 0
    Matrix4x4f localToWorld;
    localToWorld.SetTR(Vector3f(10.0f, 0.0f, 0.0f), kQuarterTurnAboutY);
    MinMaxAABB bounds;
    module.CalculateBounds(bounds, localToWorld, 3.0f);
    ExpectVectorNear(bounds.m_Min, Vector3f(0.0f, -3.0f, 0.0f), 1e-4f, 0);
    ExpectVectorNear(bounds.m_Max, Vector3f(6.0f, 0.0f, 0.75f), 1e-4f, 0);

    // World curves: the box is turned back into the emitter's space; the emitter's position
    // does not move displacements.
    module.inWorldSpace = true;
    // The inverse turn takes x to z and z to -x, so the x span 0..6 moves to z and the z span
    // 0..0.75 becomes -0.75..0 on x. The same box is passed in again, and its expected upper x of
    // 0 instead of 6 shows that the call replaces the old contents.
    module.CalculateBounds(bounds, localToWorld, 3.0f);
    ExpectVectorNear(bounds.m_Min, Vector3f(-0.75f, -3.0f, 0.0f), 1e-4f, 1);
    ExpectVectorNear(bounds.m_Max, Vector3f(0.0f, 0.0f, 6.0f), 1e-4f, 1);
}

// Particle 0 is born with no lifetime (a stored lifetime of -1 reads as 0), particle 1 of the
// same seed is exactly at the end of a 2 s life: every over-lifetime module treats them alike.
TEST(OverLifetimeModules, AParticleBornWithoutLifetimeReadsEveryCurveAtItsEnd)
{
    // Both curves end on a different value than they start with (0.5 and 2, 0.1 and 0.7), so a
    // module that read the start for the particle without a lifetime would differ from its
    // neighbour.
    const AnimationCurve ramp = LinearCurve({{0.0f, 0.5f}, {0.5f, -1.0f}, {1.0f, 2.0f}});
    const AnimationCurve general = LinearCurve({{0.0f, 0.1f}, {0.25f, 0.9f}, {0.5f, 0.2f}, {1.0f, 0.7f}});
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    ps.SetUsesAngularVelocity();
    // Seed and speed are the same for both, so random weights and starting velocity cannot cause a
    // difference.
    AddParticle(ps, 0.0f, 2.0f, 31);
    AddParticle(ps, 1.0f, 2.0f, 31);
    // Set by hand after adding the particle. Dividing age by start lifetime would now be 0 / 0,
    // which is NaN, so the modules need to treat this case separately.
    ps.startLifetime[0] = 0.0f;
    ps.lifetime[0] = 0.0f;

    VelocityModule velocity;
    velocity.x = MakeCurve(kMinMaxCurveCurve, 1.0f, ramp);
    velocity.y = MakeCurve(kMinMaxCurveRandomBetweenCurves, 2.0f, general, ramp);
    velocity.Update(roState, state, ps, 0, 2);
    RotationModule rotation;
    rotation.curve = MakeCurve(kMinMaxCurveRandomBetweenCurves, 1.0f, ramp, general);
    rotation.Update(roState, state, ps, 0, 2);
    ForceModule force;
    force.x = MakeCurve(kMinMaxCurveCurve, 1.0f, general);
    force.Update(roState, state, ps, 0, 2, 0.1f);
    ClampVelocityModule clamp;
    clamp.magnitude = MakeCurve(kMinMaxCurveCurve, 1.0f, general);
    clamp.Update(roState, state, ps, 0, 2);

    // The size, colour and frame passes write to arrays given by the caller. Both entries start
    // out equal, so a difference afterwards comes from the pass.
    float sizes[2] = {1.0f, 1.0f};
    SizeModule size;
    size.curve = MakeCurve(kMinMaxCurveCurve, 1.0f, general);
    size.Update(ps, sizes, 0, 2);
    ColorRGBA32 colors[2] = {ps.color[0], ps.color[1]};
    ColorModule color;
    color.gradient.minMaxState = kMinMaxGradientGradient;
    // Colour and alpha both change along the gradient, from opaque red to (0, 0.5, 1) at alpha
    // 0.5, so the end can be told from the start.
    GradientColorKey colorKeys[2] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0.5f, 1), 1.0f}};
    GradientAlphaKey alphaKeys[2] = {{1.0f, 0.0f}, {0.5f, 1.0f}};
    color.gradient.maxGradient.SetKeys(colorKeys, 2, alphaKeys, 2);
    color.Update(ps, colors, 0, 2);
    float frames[2] = {-1.0f, -1.0f};
    UVModule sheet;
    sheet.tilesX = 3;
    sheet.tilesY = 3;
    sheet.animationType = kUVAnimationSingleRow;
    sheet.frameOverTime = MakeCurve(kMinMaxCurveCurve, 1.0f, general);
    sheet.Update(ps, frames, 0, 2);

    // Equality alone would not be enough, since two infinities of the same sign compare equal.
    EXPECT_TRUE(std::isfinite(ps.velocity[0].x) && std::isfinite(ps.animatedVelocity[0].y));
    // The comparisons are exact: both particles must read the curves at the very same point, not
    // just close to it.
    EXPECT_EQ(ps.velocity[0], ps.velocity[1]);
    EXPECT_EQ(ps.animatedVelocity[0], ps.animatedVelocity[1]);
    EXPECT_EQ(ps.angularVelocity[0], ps.angularVelocity[1]);
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_EQ(colors[0], colors[1]);
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_TRUE(std::isfinite(frames[0]));
}
