/*
 * Checks the particle system's min/max curves and gradients by comparing their fast, prebuilt
 * forms with slower general evaluation, hand-worked numbers and numeric integration. Small
 * builders at the top write keys straight into curves, and MakeMinMax then prebuilds the
 * polynomials, so a test can hold malformed or oversized key sets as easily as good ones. The
 * curve tests go from which curves fit the fast form, through evaluation by mode, integrals and
 * ranges, to reading stored bytes back and repairing them. The gradient tests do the same with
 * fixed-point reference blends, where most comparisons are exact to the bit. Random inputs come
 * from generators seeded with constants inside each test, so no test depends on another having
 * run.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/Tests/SeededParticles.h"

namespace minmaxcurvetests
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Filled by position in braces throughout the tests, so the field order is part of every key
// literal: {0.5f, 1, 0, 0} is time 0.5, value 1 and flat slopes on both sides.
struct Key
{
    float time, value, inSlope, outSlope;
};

// Keys are appended in the order given, without sorting or checking, which is how later tests get
// unsorted, duplicate and non-finite keys into a curve. Since m_Curve is written directly, the
// cache has to be invalidated by hand before the curve is evaluated.
AnimationCurve MakeCurve(std::initializer_list<Key> keys)
{
    AnimationCurve curve;
    for (const Key& k : keys)
    {
        Keyframe key(k.time, k.value);
        key.inSlope = k.inSlope;
        key.outSlope = k.outSlope;
        curve.m_Curve.push_back(key);
    }
    curve.InvalidateCache();
    return curve;
}

// Both curves are passed whatever the mode, with the max curve before the min curve.
MinMaxCurve MakeMinMax(int mode, float scalar, const AnimationCurve& maxCurve, const AnimationCurve& minCurve)
{
    MinMaxCurve curve;
    curve.minMaxState = SInt16(mode);
    curve.scalar = scalar;
    curve.maxCurve = maxCurve;
    curve.minCurve = minCurve;
    // BuildCurves has to come last because its result depends on the mode, the scalar and both
    // curves. Its return value becomes the flag that decides between the polynomial and the
    // keyframe path in Evaluate, so the two must be set together.
    curve.isOptimizedCurve = curve.BuildCurves();
    return curve;
}

// Keys at 0, an inner time and 1 (or just the ends), random values and slopes.
AnimationCurve RandomCurve(RandomGenerator& random, int keyCount)
{
    AnimationCurve curve;
    for (int i = 0; i < keyCount; ++i)
    {
        // The first test wins for a single key, which lands at 0. With three keys there is one
        // inner time between 0.1 and 0.9, so the times ascend; four or more keys would draw
        // several inner times in no particular order.
        float time = i == 0 ? 0.0f : i == keyCount - 1 ? 1.0f : RangedRandom(random, 0.1f, 0.9f);
        Keyframe key(time, RangedRandom(random, -2.0f, 2.0f));
        key.inSlope = RangedRandom(random, -3.0f, 3.0f);
        key.outSlope = RangedRandom(random, -3.0f, 3.0f);
        curve.m_Curve.push_back(key);
    }
    curve.InvalidateCache();
    return curve;
}

// Simpson over n intervals of f on [0, t].
template<class F>
double Integrate(const F& f, double t, int n = 2000)
{
    // The interval count n must be even, since Simpson's weights run 1, 4, 2, 4, ..., 4, 1 and an
    // odd n would end on the wrong weight. For t = 0 the step h is 0 and so is the result.
    double h = t / n, sum = f(0.0) + f(t);
    for (int i = 1; i < n; ++i)
        sum += f(i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3.0;
}

TEST(MinMaxCurve, DefaultsAreConstantOneOverUnitCurves)
{
    MinMaxCurve curve;
    EXPECT_EQ(curve.scalar, 1.0f);
    EXPECT_EQ(curve.minMaxState, kMinMaxCurveConstant);
    EXPECT_FALSE(curve.isOptimizedCurve);
    ASSERT_EQ(curve.maxCurve.GetKeyCount(), 2);
    ASSERT_EQ(curve.minCurve.GetKeyCount(), 2);
    EXPECT_EQ(curve.maxCurve.GetKey(1).time, 1.0f);
    EXPECT_EQ(curve.maxCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(curve.minCurve.GetKey(1).value, 0.0f);
    EXPECT_EQ(curve.maxCurve.m_PreInfinity, kCurveWrapClamp);
    // The polynomials are usable in a default object although isOptimizedCurve is false: max is
    // the constant 1 and min the constant 0.
    EXPECT_EQ(curve.polyCurves.max.Evaluate(0.3f), 1.0f);
    EXPECT_EQ(curve.polyCurves.min.Evaluate(0.3f), 0.0f);
    EXPECT_EQ(curve.Evaluate(0.5f, 0.5f), 1.0f);
}

TEST(MinMaxCurve, OptimizedBuildAcceptsOnlyShortCurvesOverTheUnitInterval)
{
    struct Case
    {
        AnimationCurve curve;
        bool fits;
    };
    // The time tolerance at either end lies between the accepted 0.00005 and the rejected 0.001.
    // It applies only from two keys up: an empty curve, or one key at 0.4, is a constant and fits
    // anywhere. Four keys would need three segments, while the fast form holds two.
    const Case cases[] = {
        {MakeCurve({}), true},
        {MakeCurve({{0.4f, 2, 0, 0}}), true},
        {MakeCurve({{0, 0, 0, 0}, {1.00005f, 1, 0, 0}}), true},
        {MakeCurve({{-0.00005f, 0, 0, 0}, {1, 1, 0, 0}}), true},
        {MakeCurve({{0, 0, 0, 0}, {0.999f, 1, 0, 0}}), false},
        {MakeCurve({{0.001f, 0, 0, 0}, {1, 1, 0, 0}}), false},
        {MakeCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}}), true},
        {MakeCurve({{0, 0, 0, 0}, {0.3f, 1, 0, 0}, {0.6f, 1, 0, 0}, {1, 0, 0, 0}}), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(CanBuildOptimizedCurve(cases[i].curve), cases[i].fits) << "case " << i;
        OptimizedPolynomialCurve poly;
        // A marker in the constant term of the first segment, so that a build that fails halfway
        // through writing would show.
        poly.segments[0][3] = 42.0f;
        EXPECT_EQ(poly.BuildOptimizedCurve(cases[i].curve, 1.0f), cases[i].fits) << "case " << i;
        // A failed build leaves the polynomial as it was.
        if (!cases[i].fits)
        {
            EXPECT_EQ(poly.segments[0][3], 42.0f);
        }
    }
}

TEST(MinMaxCurve, OptimizedCurveSplitsAtTheMiddleKeyAndKeepsSegmentZeroThere)
{
    // The first segment is stepped (constant 0), the second starts at 1.
    AnimationCurve curve = MakeCurve({{0, 0, 0, kInf}, {0.5f, 1, 0, 0}, {1, 3, 0, 0}});
    OptimizedPolynomialCurve poly;
    ASSERT_TRUE(poly.BuildOptimizedCurve(curve, 2.0f));
    EXPECT_EQ(poly.splitTime, 0.5f);
    // The split time itself belongs to segment 0. That segment is stepped by the infinite slope
    // and holds 0, so exactly 0.5 gives 0, while just past it segment 1 starts at 1 x scale 2 = 2.
    EXPECT_EQ(poly.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(poly.Evaluate(0.25f), 0.0f);
    EXPECT_NEAR(poly.Evaluate(0.50001f), 2.0f, 1e-3f);
    EXPECT_NEAR(poly.Evaluate(1.0f), 6.0f, 1e-5f);

    // Two keys: segment 1 copies segment 0 and the split stays at 1.
    OptimizedPolynomialCurve two;
    ASSERT_TRUE(two.BuildOptimizedCurve(MakeCurve({{0, 1, 0, 2}, {1, 2, 0, 0}}), 1.0f));
    EXPECT_EQ(two.splitTime, 1.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(two.segments[0][c], two.segments[1][c]);

    // One key: a constant of scale x value in both segments.
    OptimizedPolynomialCurve one;
    ASSERT_TRUE(one.BuildOptimizedCurve(MakeCurve({{0.7f, 3, 5, 5}}), 2.0f));
    EXPECT_EQ(one.Evaluate(0.1f), 6.0f);
    EXPECT_EQ(one.Evaluate(0.9f), 6.0f);
    // The linear term is 0 although the key has slopes of 5: with one key there is no segment for
    // a slope to act on.
    EXPECT_EQ(one.segments[0][2], 0.0f);
}

TEST(MinMaxCurve, OptimizedCurveMatchesKeyframeEvaluation)
{
    RandomGenerator random(2024);
    for (int trial = 0; trial < 200; ++trial)
    {
        // Cycles through 1, 2 and 3 keys, which covers the constant, the copied segment and the
        // split.
        int keyCount = 1 + trial % 3;
        AnimationCurve curve = RandomCurve(random, keyCount);
        float scale = RangedRandom(random, -4.0f, 4.0f);
        OptimizedPolynomialCurve poly;
        ASSERT_TRUE(poly.BuildOptimizedCurve(curve, scale));
        for (int i = 0; i <= 100; ++i)
        {
            float t = i / 100.0f;
            float expected = curve.Evaluate(t) * scale;
            // The tolerance is absolute for values up to 1 and grows with larger ones: an expected
            // value of 8 allows an error of 8e-5.
            EXPECT_NEAR(poly.Evaluate(t), expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << "trial " << trial << " t " << t;
        }
    }
}

TEST(MinMaxCurve, EvaluateByMode)
{
    AnimationCurve rising = MakeCurve({{0, 1, 0, 0}, {1, 3, 0, 0}});
    AnimationCurve low = MakeCurve({{0, -1, 0, 0}, {1, -1, 0, 0}});
    // Five keys are more than the fast form takes, so a pair containing this curve is evaluated
    // from its keyframes.
    AnimationCurve longCurve = MakeCurve({{0, 0, 0, 0}, {0.25f, 2, 0, 0}, {0.5f, 1, 0, 0}, {0.75f, 4, 0, 0}, {1, 1, 0, 0}});

    MinMaxCurve constant = MakeMinMax(kMinMaxCurveConstant, 2.5f, rising, low);
    EXPECT_EQ(constant.Evaluate(0.7f, 0.3f), 2.5f);

    // Mode 1: the max curve whatever the random value.
    MinMaxCurve curveMode = MakeMinMax(kMinMaxCurveCurve, 2.0f, rising, low);
    ASSERT_TRUE(curveMode.isOptimizedCurve);
    for (float r : {0.0f, 0.4f, 1.0f})
        for (float t : {0.0f, 0.3f, 1.0f})
            EXPECT_NEAR(curveMode.Evaluate(t, r), rising.Evaluate(t) * 2.0f, 1e-5f) << t << " " << r;

    // Mode 2 through the keyframe path: random 0 gives the min curve.
    MinMaxCurve between = MakeMinMax(kMinMaxCurveRandomBetweenCurves, 3.0f, longCurve, rising);
    ASSERT_FALSE(between.isOptimizedCurve);
    for (float t : {0.1f, 0.6f, 0.9f})
    {
        EXPECT_EQ(between.Evaluate(t, 0.0f), rising.Evaluate(t) * 3.0f);
        EXPECT_EQ(between.Evaluate(t, 1.0f), longCurve.Evaluate(t) * 3.0f);
        float r = 0.25f;
        // Compared exactly, so the order of the float operations matters here: the max side is
        // scaled before it is weighted, the min side is weighted first and scaled last. Regrouping
        // either product can change the last bit.
        EXPECT_EQ(between.Evaluate(t, r), r * (longCurve.Evaluate(t) * 3.0f) + (1.0f - r) * rising.Evaluate(t) * 3.0f);
    }
    // Mode 2 optimized: the blend of the two polynomials.
    MinMaxCurve betweenFast = MakeMinMax(kMinMaxCurveRandomBetweenCurves, 1.0f, rising, low);
    ASSERT_TRUE(betweenFast.isOptimizedCurve);
    // With flat slopes the rising curve is halfway between 1 and 3 at t = 0.5, so the blend is
    // 0.75 x -1 + 0.25 x 2 = -0.25.
    EXPECT_NEAR(betweenFast.Evaluate(0.5f, 0.25f), 0.75f * -1.0f + 0.25f * rising.Evaluate(0.5f), 1e-6f);

    // Mode 3: only the first keys, whatever t.
    MinMaxCurve constants = MakeMinMax(kMinMaxCurveRandomBetweenConstants, 2.0f, rising, low);
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        EXPECT_EQ(constants.Evaluate(t, 0.0f), -2.0f);
        EXPECT_EQ(constants.Evaluate(t, 1.0f), 2.0f);
        // The first keys are -1 and 1, so with scalar 2 this is 0.25 x -2 + 0.75 x 2 = 1.
        EXPECT_EQ(constants.Evaluate(t, 0.75f), (1.0f - 0.75f) * 2.0f * -1.0f + 0.75f * 2.0f * 1.0f);
    }
    // Empty curves give 0 instead of reading a missing key.
    MinMaxCurve empty = MakeMinMax(kMinMaxCurveRandomBetweenConstants, 2.0f, AnimationCurve(), AnimationCurve());
    EXPECT_EQ(empty.Evaluate(0.5f, 0.5f), 0.0f);
}

TEST(MinMaxCurve, KeysJustShortOfOneGoThroughTheKeyframeCurve)
{
    AnimationCurve nearOne = MakeCurve({{0, 0, 0, 0}, {0.999f, 1, 0, 0}});
    MinMaxCurve curve = MakeMinMax(kMinMaxCurveCurve, 2.0f, nearOne, nearOne);
    EXPECT_FALSE(curve.isOptimizedCurve);
    // The times 0.9995 and 1 lie past the last key at 0.999, where the curve holds its end value
    // of 1 and the scaled result is 2. Stretching the cubic to 1 instead would give other values.
    for (float t : {0.2f, 0.5f, 0.9995f, 1.0f})
        EXPECT_EQ(curve.Evaluate(t, 0.5f), nearOne.Evaluate(t) * 2.0f) << t;
    EXPECT_EQ(curve.Evaluate(1.0f, 0.0f), 2.0f);

    MinMaxCurve withinTolerance = MakeMinMax(kMinMaxCurveCurve, 1.0f, MakeCurve({{0, 0, 0, 0}, {1.00005f, 1, 0, 0}}), nearOne);
    EXPECT_TRUE(withinTolerance.isOptimizedCurve) << "mode 1 builds the min side from the max curve";
}

TEST(MinMaxCurve, BuildCurvesUsesTheMinCurveOnlyInRandomModes)
{
    AnimationCurve fits = MakeCurve({{0, 1, 0, 0}, {1, 1, 0, 0}});
    AnimationCurve tooLong = MakeCurve({{0, 0, 0, 0}, {0.2f, 0, 0, 0}, {0.4f, 0, 0, 0}, {0.6f, 0, 0, 0}, {1, 0, 0, 0}});
    struct Case
    {
        int mode;
        bool optimized;
    };
    // The min curve has five keys and cannot be built, yet modes 0 and 1 still succeed because
    // they never look at it. Modes 2 and 3 need both sides, so one unfit curve fails the pair.
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}})
        EXPECT_EQ(MakeMinMax(c.mode, 1.0f, fits, tooLong).BuildCurves(), c.optimized) << "mode " << c.mode;
    // With the curves swapped, mode 1 fails as well, since the max curve is the one it depends on.
    EXPECT_FALSE(MakeMinMax(1, 1.0f, tooLong, fits).BuildCurves());
}

TEST(MinMaxCurve, SetScalarFoldsTheNewScaleIn)
{
    MinMaxCurve curve = MakeMinMax(kMinMaxCurveCurve, 1.0f, MakeCurve({{0, 1, 0, 0}, {1, 2, 0, 0}}), AnimationCurve());
    ASSERT_TRUE(curve.isOptimizedCurve);
    curve.SetScalar(3.0f);
    EXPECT_EQ(curve.scalar, 3.0f);
    EXPECT_TRUE(curve.isOptimizedCurve);
    // The polynomials carry the scale inside their coefficients, so assigning scalar alone would
    // leave the old result of 2 here. SetScalar has to bring them up to date to give 2 x 3 = 6.
    EXPECT_NEAR(curve.Evaluate(1.0f, 1.0f), 6.0f, 1e-5f);

    // The last key is at 0.5, so the fast form is refused and the scalar is applied at evaluation:
    // the held end value 2 x 2 = 4.
    MinMaxCurve plain = MakeMinMax(kMinMaxCurveCurve, 1.0f, MakeCurve({{0, 1, 0, 0}, {0.5f, 2, 0, 0}}), AnimationCurve());
    ASSERT_FALSE(plain.isOptimizedCurve);
    plain.SetScalar(2.0f);
    EXPECT_FALSE(plain.isOptimizedCurve);
    EXPECT_EQ(plain.Evaluate(1.0f, 1.0f), 4.0f);
}

TEST(MinMaxCurve, PolynomialSegmentCounts)
{
    struct Case
    {
        AnimationCurve curve;
        bool valid;
        int segments;
        std::vector<float> endTimes;
    };
    // Nine keys from 0.1 to 0.9 make 8 pairs and a constant at either end, 10 segments in total,
    // which is over the limit of 8.
    AnimationCurve nine;
    for (int i = 1; i <= 9; ++i)
        nine.m_Curve.push_back(Keyframe(i / 10.0f, float(i)));
    AnimationCurve sevenInside; // 6 pairs + 2 constants = 8
    for (int i = 1; i <= 7; ++i)
        sevenInside.m_Curve.push_back(Keyframe(i / 8.0f, float(i)));
    // A curve of n keys gives n - 1 cubic segments, plus a constant one for each end it does not
    // reach: keys at 0.2 and 0.8 make 1 + 2 = 3. The last segment ends at 1.01 rather than 1, so t
    // = 1 still falls inside it. For the curve that does not fit, the count stops at 8 and the end
    // times are left unchecked.
    const Case cases[] = {
        {MakeCurve({}), true, 1, {1.01f}},
        {MakeCurve({{0.5f, 2, 0, 0}}), true, 1, {1.01f}},
        {MakeCurve({{0.2f, 1, 0, 0}, {0.8f, 2, 0, 0}}), true, 3, {0.2f, 0.8f, 1.01f}},
        {MakeCurve({{0, 1, 0, 0}, {1, 2, 0, 0}}), true, 1, {1.01f}},
        {MakeCurve({{0, 1, 0, 0}, {0.5f, 0, 0, 0}, {1, 2, 0, 0}}), true, 2, {0.5f, 1.01f}},
        {sevenInside, true, 8, {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.01f}},
        {nine, false, 8, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(IsValidPolynomialCurve(c.curve), c.valid) << "case " << i;
        PolynomialCurve poly;
        poly.BuildCurve(c.curve, 1.0f);
        EXPECT_EQ(poly.segmentCount, c.segments) << "case " << i;
        for (size_t s = 0; s < c.endTimes.size(); ++s)
            EXPECT_FLOAT_EQ(poly.segmentEndTimes[s], c.endTimes[s]) << "case " << i << " segment " << s;
    }

    // The min curve is the nine-key one. Mode 1 ignores it, and switching to a random mode brings
    // it into the check, which then fails.
    MinMaxCurve fitting = MakeMinMax(kMinMaxCurveCurve, 1.0f, sevenInside, nine);
    EXPECT_TRUE(fitting.FitsPolynomialCurves());
    fitting.minMaxState = kMinMaxCurveRandomBetweenConstants;
    EXPECT_FALSE(fitting.FitsPolynomialCurves());
}

TEST(MinMaxCurve, PolynomialCurveConstantEndsHoldTheEndKeys)
{
    PolynomialCurve poly;
    poly.BuildCurve(MakeCurve({{0.2f, 1, 0, 0}, {0.8f, 2, 0, 0}}), 3.0f);
    // Index 3 is the constant term and index 2 the linear one. The leading segment holds 1 x 3 = 3
    // with no slope, the trailing one 2 x 3 = 6.
    EXPECT_EQ(poly.segments[0][3], 3.0f);
    EXPECT_EQ(poly.segments[0][2], 0.0f);
    EXPECT_EQ(poly.segments[2][3], 6.0f);
    // The cubic runs in its own local time.
    EXPECT_EQ(poly.segments[1][3], 3.0f);
}

TEST(MinMaxCurve, SolveCubicRoots)
{
    struct Case
    {
        double a, b, c, d;
        std::vector<double> roots;
    };
    // Coefficients run from the cubic term down to the constant. Repeated roots are reported as
    // often as they occur, so the triple root counts three times. Near-zero leading terms drop to
    // the lower degree: the 0.000001 case has a second root near -2,000,000 that must not be
    // reported.
    const Case cases[] = {
        {1, -6, 11, -6, {1, 2, 3}},        // three real roots (trigonometric form)
        {2, -1, -2, 1, {-1, 0.5, 1}},      // scaled leading term
        {1, 0, 0, -8, {2}},                // one real root, complex pair dropped
        {1, -3, 3, -1, {1, 1, 1}},         // a triple root
        {0.00005, 1, -3, 2, {1, 2}},       // a tiny cubic term counts as a quadratic
        {0, 0, 2, -4, {2}},                // linear
        {0, 0.000001, 2, -4, {2}},
        {0, 1, 0, 1, {}},                  // no real roots
        {0, 0, 0, 5, {}},                  // constant
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        double roots[3];
        int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        // This must stop the test on a mismatch, because the loop below indexes the expected roots
        // by the returned count.
        ASSERT_EQ(count, int(c.roots.size())) << "case " << i;
        std::vector<double> found(roots, roots + count);
        // The order in which SolveCubic writes its roots is not part of what is checked, so they
        // are sorted to line up with the ascending expected lists.
        std::sort(found.begin(), found.end());
        for (int r = 0; r < count; ++r)
            EXPECT_NEAR(found[r], c.roots[r], 1e-4) << "case " << i;
    }
}

TEST(MinMaxCurve, IntegralsMatchNumericIntegration)
{
    RandomGenerator random(77);
    for (int trial = 0; trial < 40; ++trial)
    {
        AnimationCurve curve = RandomCurve(random, 2 + trial % 2);
        float scale = RangedRandom(random, 0.5f, 2.0f);
        auto f = [&](double t) { return double(curve.Evaluate(float(t))) * scale; };
        // The single integral as a function of its upper bound, so that it can be fed to Integrate
        // again for the double integral. Each outer step then costs 401 curve evaluations, which
        // is why both interval counts are far below the default.
        auto once = [&](double t) { return Integrate(f, t, 400); };

        OptimizedPolynomialCurve optimizedOnce, optimizedTwice;
        ASSERT_TRUE(optimizedOnce.BuildOptimizedCurve(curve, scale));
        // Integration rewrites the coefficients in place, and both Integrate and DoubleIntegrate
        // start from the plain value form. The copy has to be taken before either runs.
        optimizedTwice = optimizedOnce;
        optimizedOnce.Integrate();
        optimizedTwice.DoubleIntegrate();
        PolynomialCurve polyOnce, polyTwice;
        polyOnce.BuildCurve(curve, scale);
        polyTwice = polyOnce;
        polyOnce.Integrate();
        polyTwice.DoubleIntegrate();

        // Simpson's rule is exact for one cubic but not across the slope jump at an inner key, nor
        // for the quartic that is integrated the second time, hence the looser bound on the double
        // integrals.
        for (float t : {0.0f, 0.2f, 0.5f, 0.77f, 1.0f})
        {
            double expected = once(t);
            double expectedTwice = Integrate(once, t, 40);
            EXPECT_NEAR(optimizedOnce.EvaluateIntegrated(t), expected, 1e-4) << "trial " << trial << " t " << t;
            EXPECT_NEAR(polyOnce.EvaluateIntegrated(t), expected, 1e-4) << "trial " << trial << " t " << t;
            EXPECT_NEAR(optimizedTwice.EvaluateDoubleIntegrated(t), expectedTwice, 1e-3) << "trial " << trial << " t " << t;
            EXPECT_NEAR(polyTwice.EvaluateDoubleIntegrated(t), expectedTwice, 1e-3) << "trial " << trial << " t " << t;
        }
    }
}

TEST(MinMaxCurve, PolynomialIntegralsCarryAcrossConstantEnds)
{
    // 1 until 0.2, linear 1 -> 3 until 0.8, then 3.
    AnimationCurve curve = MakeCurve({{0.2f, 1, 0, 10.0f / 3.0f}, {0.8f, 3, 10.0f / 3.0f, 0}});
    PolynomialCurve once, twice;
    once.BuildCurve(curve, 1.0f);
    twice = once;
    once.Integrate();
    twice.DoubleIntegrate();
    EXPECT_NEAR(once.EvaluateIntegrated(0.2f), 0.2f, 1e-6f);
    // The ramp covers 0.6 at an average height of 2, adding 1.2 to the 0.2 gathered by the
    // constant start. A segment that dropped the earlier total would return 1.2.
    EXPECT_NEAR(once.EvaluateIntegrated(0.8f), 0.2f + 1.2f, 1e-5f);
    EXPECT_NEAR(once.EvaluateIntegrated(1.0f), 1.4f + 0.6f, 1e-5f);
    // The double integral of the constant 1 is t^2 / 2, so 0.04 / 2 = 0.02.
    EXPECT_NEAR(twice.EvaluateDoubleIntegrated(0.2f), 0.02f, 1e-6f);
    // Past 0.8: 1.4 per unit already gathered plus 3 t^2 / 2.
    double at08 = 0.02 + 0.2 * 0.6 + 0.6 * 0.6 * 0.5 + (2.0 / 0.6) * 0.6 * 0.6 * 0.6 / 6.0;
    // The four parts are the double integral at 0.2, the single integral 0.2 carried over 0.6, the
    // constant 1 and the ramp: 0.02 + 0.12 + 0.18 + 0.12 = 0.44.
    EXPECT_NEAR(twice.EvaluateDoubleIntegrated(0.8f), at08, 1e-5);
    // Over the last 0.2 this adds 1.4 x 0.2 = 0.28 and 3 x 0.04 / 2 = 0.06, giving 0.78.
    EXPECT_NEAR(twice.EvaluateDoubleIntegrated(1.0f), at08 + 1.4 * 0.2 + 3.0 * 0.04 / 2.0, 1e-5);
}

TEST(MinMaxCurve, RangesOfValuesAndIntegrals)
{
    // 4t - 4t^2: peak 1 at t = 0.5.
    AnimationCurve bump = MakeCurve({{0, 0, 0, 4}, {1, 0, -4, 0}});
    AnimationCurve low = MakeCurve({{0, -1, 0, 0}, {1, -1, 0, 0}});
    std::pair<float, float> range = MakeMinMax(kMinMaxCurveCurve, 2.0f, bump, low).FindMinMax();
    EXPECT_NEAR(range.first, 0.0f, 1e-6f);
    EXPECT_NEAR(range.second, 2.0f, 1e-5f);
    // A random mode can return anything between the two curves, so the range spans both: -1 x 2
    // from the low curve up to 1 x 2 from the peak of the bump.
    range = MakeMinMax(kMinMaxCurveRandomBetweenCurves, 2.0f, bump, low).FindMinMax();
    EXPECT_NEAR(range.first, -2.0f, 1e-6f);
    EXPECT_NEAR(range.second, 2.0f, 1e-5f);

    // Positive everywhere: from 0 to the integral at 1.
    MinMaxCurve positive = MakeMinMax(kMinMaxCurveCurve, 3.0f, bump, low);
    ASSERT_TRUE(positive.isOptimizedCurve);
    // The integral of 4t - 4t^2 is 2t^2 - 4t^3 / 3, which is 2/3 at t = 1 and 2 after the scalar
    // of 3. The range begins at 0 because an integral starts there.
    std::pair<float, float> integrated = positive.FindMinMaxIntegrated();
    EXPECT_EQ(integrated.first, 0.0f);
    EXPECT_NEAR(integrated.second, 3.0f * 2.0f / 3.0f, 1e-5f);

    // Negative then positive: the minimum is inside.
    MinMaxCurve dip = MakeMinMax(kMinMaxCurveCurve, 1.0f, MakeCurve({{0, -1, 0, 2}, {1, 1, 2, 0}}), low);
    // The curve is -1 + 2t and its integral t^2 - t, which is 0 at both ends and lowest at t = 0.5
    // with 0.25 - 0.5 = -0.25. Looking only at the ends would miss it; the extreme sits where the
    // curve itself crosses zero.
    integrated = dip.FindMinMaxIntegrated();
    EXPECT_NEAR(integrated.first, -0.25f, 1e-5f);
    EXPECT_NEAR(integrated.second, 0.0f, 1e-5f);

    // Random between the bump and -1: the pair's extremes.
    MinMaxCurve both = MakeMinMax(kMinMaxCurveRandomBetweenCurves, 1.0f, bump, low);
    // The constant -1 integrates to -1 at t = 1 and the bump to 2/3, so each bound comes from a
    // different curve.
    integrated = both.FindMinMaxIntegrated();
    EXPECT_NEAR(integrated.first, -1.0f, 1e-5f);
    EXPECT_NEAR(integrated.second, 2.0f / 3.0f, 1e-5f);
    std::pair<float, float> twice = both.FindMinMaxDoubleIntegrated();
    EXPECT_NEAR(twice.first, -0.5f, 1e-5f);
    EXPECT_NEAR(twice.second, 1.0f / 3.0f, 1e-5f); // 2t^3/3 - t^4/3 at 1

    // The general form gives the same ranges as the optimized one.
    MinMaxCurve general = both;
    // Clearing the flag sends the same curves through the segmented polynomials instead of the
    // two-segment form.
    general.isOptimizedCurve = false;
    std::pair<float, float> generalIntegrated = general.FindMinMaxIntegrated();
    EXPECT_NEAR(generalIntegrated.first, -1.01f, 1e-5f) << "the last segment ends at 1.01";
    // Unlike the single integral, the double one is taken only up to 1: running to 1.01 would give
    // about -0.51 instead of -0.5.
    EXPECT_NEAR(general.FindMinMaxDoubleIntegrated().first, twice.first, 1e-5f);
}

TEST(MinMaxCurve, TransferRoundTripsAndRebuildsTheFastForm)
{
    MinMaxCurve curve = MakeMinMax(kMinMaxCurveRandomBetweenCurves, 2.5f, MakeCurve({{0, 1, 0, 0}, {1, 2, 0, 0}}),
        MakeCurve({{0, 0, 0, 0}, {0.5f, 3, 1, 1}, {1, 0, 0, 0}}));
    dynamic_array<UInt8> bytes = WriteToBytes(curve);
    // scalar, two curves of (count, keys, two modes), the mode and its padding.
    EXPECT_EQ(bytes.size(), 4u + (4 + 2 * 16 + 8) + (4 + 3 * 16 + 8) + 4);
    float scalar;
    std::memcpy(&scalar, bytes.data(), 4);
    EXPECT_EQ(scalar, 2.5f);
    // The mode opens the last four bytes, at offset 108 of 112, followed by its padding.
    EXPECT_EQ(bytes[bytes.size() - 4], kMinMaxCurveRandomBetweenCurves);

    MinMaxCurve read;
    EXPECT_EQ(ReadFromBytes(bytes, read), bytes.size());
    // The flag and the polynomials are not among the stored bytes, as the size above shows, so
    // reading has to rebuild them.
    EXPECT_TRUE(read.isOptimizedCurve);
    EXPECT_EQ(read.minMaxState, kMinMaxCurveRandomBetweenCurves);
    EXPECT_EQ(read.minCurve.GetKeyCount(), 3);
    EXPECT_EQ(read.Evaluate(0.3f, 0.4f), curve.Evaluate(0.3f, 0.4f));
    dynamic_array<UInt8> again = WriteToBytes(read);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
}

TEST(MinMaxCurve, BadStoredValuesReadAsDefaults)
{
    struct Case
    {
        float scalar;
        AnimationCurve maxCurve;
        float expectedScalar;
        bool maxReplaced;
    };
    // Times must be finite and must not go backwards, but two keys at the same time are allowed.
    // Values must be finite, and slopes may be neither NaN nor -infinity. One bad key replaces the
    // whole curve with its default, while a non-finite scalar is replaced by the fallback passed
    // to CheckConsistency and leaves the curve alone.
    const Case cases[] = {
        {kNaN, MakeCurve({{0, 2, 0, 0}, {1, 2, 0, 0}}), 5.0f, false},
        {kInf, MakeCurve({{0, 2, 0, 0}, {1, 2, 0, 0}}), 5.0f, false},
        {2.0f, MakeCurve({{0.5f, 2, 0, 0}, {0.2f, 2, 0, 0}}), 2.0f, true},
        {2.0f, MakeCurve({{0, kNaN, 0, 0}, {1, 2, 0, 0}}), 2.0f, true},
        {2.0f, MakeCurve({{kInf, 2, 0, 0}}), 2.0f, true},
        {2.0f, MakeCurve({{0, 2, kNaN, 0}, {1, 2, 0, 0}}), 2.0f, true},
        {2.0f, MakeCurve({{0, 2, 0, -kInf}, {1, 2, 0, 0}}), 2.0f, true},
        // A +infinity slope steps the segment: kept.
        {2.0f, MakeCurve({{0, 2, 0, kInf}, {1, 4, 0, 0}}), 2.0f, false},
        {2.0f, MakeCurve({{0, 2, 0, 0}, {0, 3, 0, 0}, {1, 4, 0, 0}}), 2.0f, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        MinMaxCurve curve;
        curve.minMaxState = kMinMaxCurveCurve;
        curve.scalar = c.scalar;
        curve.maxCurve = c.maxCurve;
        // Times run backwards here in every case, so the min side is always replaced, also when
        // the max curve is kept.
        curve.minCurve = MakeCurve({{1, 0, 0, 0}, {0, 0, 0, 0}});
        curve.CheckConsistency(5.0f);
        EXPECT_EQ(curve.scalar, c.expectedScalar) << "case " << i;
        ASSERT_EQ(curve.maxCurve.GetKeyCount(), c.maxReplaced ? 2 : c.maxCurve.GetKeyCount()) << "case " << i;
        // Most replaced curves also had two keys, so the count alone does not prove a replacement.
        // The first value does: the default holds 1 where the finite stored values are 2.
        if (c.maxReplaced)
        {
            EXPECT_EQ(curve.maxCurve.GetKey(0).value, 1.0f) << "case " << i;
        }
        EXPECT_EQ(curve.minCurve.GetKey(0).time, 0.0f) << "unsorted min curve";
        // The repair may swap an unfit curve for a fitting one, so the flag must agree with a
        // fresh build on the repaired curves.
        EXPECT_EQ(curve.isOptimizedCurve, curve.BuildCurves());
        EXPECT_TRUE(std::isfinite(curve.Evaluate(0.5f, 0.5f))) << "case " << i;
    }
}

TEST(MinMaxCurve, ReadRepairsCurvesAndTheModuleRepairsTheScalar)
{
    MinMaxCurve stored;
    stored.minMaxState = kMinMaxCurveRandomBetweenCurves;
    stored.scalar = kNaN;
    stored.maxCurve = MakeCurve({{0.8f, 5, 0, 0}, {0.1f, 6, 0, 0}});
    stored.minCurve = MakeCurve({{0, kInf, 0, 0}, {1, 0, 0, 0}});
    dynamic_array<UInt8> bytes = WriteToBytes(stored);

    MinMaxCurve read;
    ReadFromBytes(bytes, read);
    EXPECT_EQ(read.maxCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(read.minCurve.GetKey(0).value, 0.0f);
    EXPECT_TRUE(read.isOptimizedCurve);
    // Reading repairs the curves without knowing a suitable scalar. The fallback comes from the
    // caller, and the polynomials must take it in again, or the NaN would stay in their
    // coefficients.
    read.CheckConsistency(4.0f);
    EXPECT_EQ(read.scalar, 4.0f);
    // Halfway between the default curves, 0 and 1, times the new scalar: 0.5 x 4 = 2.
    EXPECT_NEAR(read.Evaluate(0.5f, 0.5f), 2.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Gradients

// Per channel a + floor((b - a) s / 256).
ColorRGBA32 ReferenceLerp(ColorRGBA32 a, ColorRGBA32 b, int s)
{
    // floor rounds toward minus infinity, where integer division would round toward zero, and the
    // two differ when y is below x. The divisor is 256 while s stops at 255, so a rising channel
    // never quite gets to its end: 0 to 255 gives 254 at most.
    auto channel = [s](int x, int y) { return UInt8(x + int(std::floor((y - x) * s / 256.0))); };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

ColorRGBA32 RandomColor(RandomGenerator& random)
{
    UInt32 v = random.Get();
    return ColorRGBA32(UInt8(v), UInt8(v >> 8), UInt8(v >> 16), UInt8(v >> 24));
}

Gradient RandomGradient(RandomGenerator& random)
{
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    // Between 2 and 8 keys of each kind, 8 being the size of the arrays. The times are drawn in no
    // order and passed to SetKeys as they are.
    int colorCount = 2 + int(random.Get() % 7), alphaCount = 2 + int(random.Get() % 7);
    for (int i = 0; i < colorCount; ++i)
        colors[i] = {ColorRGBAf(random.GetFloat(), random.GetFloat(), random.GetFloat(), 1.0f), random.GetFloat()};
    for (int i = 0; i < alphaCount; ++i)
        alphas[i] = {random.GetFloat(), random.GetFloat()};
    Gradient gradient;
    gradient.SetKeys(colors, colorCount, alphas, alphaCount);
    return gradient;
}

bool SameColor(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(MinMaxGradient, RandomBetweenColorsLerpsPerChannelByFloor)
{
    MinMaxGradient gradient;
    gradient.minMaxState = kMinMaxGradientRandomBetweenColors;
    gradient.minColor = ColorRGBA32(0, 255, 10, 200);
    gradient.maxColor = ColorRGBA32(255, 0, 10, 100);
    EXPECT_TRUE(SameColor(gradient.Evaluate(0.5f, 0), gradient.minColor));
    ColorRGBA32 top = gradient.Evaluate(0.5f, 255);
    EXPECT_EQ(top.r, 254);
    EXPECT_EQ(top.g, 0);
    EXPECT_EQ(top.b, 10);
    // The product is -99.6 and floors to -100, so the falling alpha does reach 100, whereas the
    // rising red above stops at 254.
    EXPECT_EQ(top.a, 200 + int(std::floor(255 * -100 / 256.0)));

    RandomGenerator random(8);
    for (int trial = 0; trial < 200; ++trial)
    {
        gradient.minColor = RandomColor(random);
        gradient.maxColor = RandomColor(random);
        for (int s = 0; s < 256; ++s)
            ASSERT_TRUE(SameColor(gradient.Evaluate(0.0f, UInt8(s)), ReferenceLerp(gradient.minColor, gradient.maxColor, s))) << s;
    }
}

TEST(MinMaxGradient, EvaluateByMode)
{
    RandomGenerator random(3);
    MinMaxGradient gradient;
    gradient.maxGradient = RandomGradient(random);
    gradient.minGradient = RandomGradient(random);
    gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    gradient.maxColor = ColorRGBA32(5, 6, 7, 8);
    const float t = 0.37f;
    struct Case
    {
        int mode;
        ColorRGBA32 expected;
    };
    // Mode 9 stands for an unknown value and is treated like mode 3, blending the two gradients.
    // Modes 0 and 1 ignore the random byte 77.
    const Case cases[] = {
        {0, gradient.maxColor},
        {1, gradient.maxGradient.Evaluate(t)},
        {2, ReferenceLerp(gradient.minColor, gradient.maxColor, 77)},
        {3, ReferenceLerp(gradient.minGradient.Evaluate(t), gradient.maxGradient.Evaluate(t), 77)},
        {9, ReferenceLerp(gradient.minGradient.Evaluate(t), gradient.maxGradient.Evaluate(t), 77)},
    };
    for (const Case& c : cases)
    {
        gradient.minMaxState = SInt16(c.mode);
        EXPECT_TRUE(SameColor(gradient.Evaluate(t, 77), c.expected)) << "mode " << c.mode;
    }
}

// The general evaluation written out: keys blended in 16-bit fixed point.
ColorRGBA32 ReferenceGradient(const Gradient& g, UInt32 t16)
{
    auto blend = [t16](const UInt16* times, int n, int channel, const Gradient& gr) {
        // Clamping to the first and last key makes the ends hold their colours and keeps the
        // subtraction below from wrapping around.
        UInt32 x = std::clamp<UInt32>(t16, times[0], times[n - 1]);
        int k = 1;
        // Stops at the first key that is not before x, so a time exactly on a key belongs to the
        // segment ending there. k starts at 1 and stays below n, so k - 1 and k are both valid.
        while (k < n - 1 && times[k] < x)
            ++k;
        // Keys sharing a time would divide by zero. With a span of 1 the distance is 0 in that
        // case, so the weight is 0 and the earlier key is used.
        UInt32 span = times[k] == times[k - 1] ? 1u : UInt32(times[k] - times[k - 1]);
        // The weight runs from 0 to 256, so a segment's end gives exactly its second key. Halfway
        // between 0 and 32768 it is 16384 x 65536 / 32768 >> 8 = 128. The largest product, 65535 x
        // 65536, still fits in 32 unsigned bits.
        UInt32 w = (((x - times[k - 1]) * 65536u) / span) >> 8;
        auto byte = [channel](ColorRGBA32 c) { return int(channel == 0 ? c.r : channel == 1 ? c.g : channel == 2 ? c.b : c.a); };
        int a = byte(gr.m_Keys[k - 1]), b = byte(gr.m_Keys[k]);
        return UInt8((a + (((b - a) * int(w)) >> 8)) & 0xFF);
    };
    int nc = g.GetColorKeyCount(), na = g.GetAlphaKeyCount();
    // Colour and alpha keys have their own times and counts but share m_Keys, so alpha is blended
    // over a different segment from the other three channels.
    return ColorRGBA32(blend(g.m_ColorTimes, nc, 0, g), blend(g.m_ColorTimes, nc, 1, g), blend(g.m_ColorTimes, nc, 2, g),
        blend(g.m_AlphaTimes, na, 3, g));
}

TEST(MinMaxGradient, CoreGradientEvaluationIsTheFixedPointBlend)
{
    RandomGenerator random(11);
    for (int trial = 0; trial < 30; ++trial)
    {
        Gradient gradient = RandomGradient(random);
        for (UInt32 t16 = 0; t16 <= 65535; t16 += 7)
            ASSERT_TRUE(SameColor(gradient.Evaluate(float(t16 / 65535.0)), ReferenceGradient(gradient, t16))) << t16;
    }
}

TEST(MinMaxGradient, OptimizedFormMergesTheKeyTimes)
{
    Gradient gradient;
    GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    GradientAlphaKey alphas[3] = {{1.0f, 0.0f}, {0.0f, 0.75f}, {0.5f, 0.5f}};
    gradient.SetKeys(colors, 3, alphas, 3);
    MinMaxGradient minMax;
    minMax.minMaxState = kMinMaxGradientGradient;
    minMax.maxGradient = gradient;
    MinMaxOptimizedGradients optimized;
    // A marker that shows whether the min side gets written.
    optimized.min.keyCount = 12345;
    minMax.InitializeOptimized(optimized);

    // The union of the colour times 0, 0.5, 1 and the alpha times 0, 0.5, 0.75, sorted and without
    // repeats. Scaled by 65535 and rounded, 0.5 becomes 32768 and 0.75 becomes 49151.
    const UInt32 times[] = {0, 32768, 49151, 65535};
    ASSERT_EQ(optimized.max.keyCount, 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(optimized.max.times[i], times[i]);
        EXPECT_TRUE(SameColor(optimized.max.colors[i], gradient.Evaluate(float(times[i] / 65535.0))));
        if (i > 0)
        {
            // A 24-bit fixed-point reciprocal of the distance to the previous key: 0x1000000 /
            // 32768 + 1 = 513 for the first segment. The added 1 makes up for the truncated
            // division, so distance times reciprocal does not fall short of 0x1000000 at the
            // segment's end. Key 0 has no previous key and is not checked.
            EXPECT_EQ(optimized.max.reciprocals[i], 0x1000000u / (times[i] - times[i - 1]) + 1u);
        }
    }
    // The min side is built only when both gradients blend.
    EXPECT_EQ(optimized.min.keyCount, 12345u);
    minMax.minGradient = gradient;
    minMax.minMaxState = kMinMaxGradientRandomBetweenGradients;
    minMax.InitializeOptimized(optimized);
    EXPECT_EQ(optimized.min.keyCount, 4u);
}

// Largest per-channel difference between the fast and the general evaluation over every t16.
int LargestOptimizedDifference(const Gradient& gradient)
{
    MinMaxGradient minMax;
    minMax.maxGradient = gradient;
    MinMaxOptimizedGradients optimized;
    minMax.InitializeOptimized(optimized);
    int largest = 0;
    // The counter has to be wider than 16 bits, or it would wrap before exceeding 65535 and the
    // loop would not end.
    for (UInt32 t16 = 0; t16 <= 65535; ++t16)
    {
        float t = float(t16 / 65535.0);
        ColorRGBA32 fast = EvaluateOptimizedGradient(optimized.max, t);
        ColorRGBA32 general = gradient.Evaluate(t);
        largest = std::max({largest, std::abs(fast.r - general.r), std::abs(fast.g - general.g), std::abs(fast.b - general.b),
            std::abs(fast.a - general.a)});
    }
    return largest;
}

TEST(MinMaxGradient, OptimizedEvaluationFollowsTheGeneralOne)
{
    RandomGenerator random(21);
    for (int trial = 0; trial < 40; ++trial)
    {
        // Alpha keys at the colour keys' times: the fast form holds the keys
        // themselves, only the blend weight rounds differently.
        Gradient shared = RandomGradient(random);
        // The count and the whole time array are copied together, so merging the two sets of times
        // adds no keys beyond the colour keys.
        shared.m_NumAlphaKeys = shared.m_NumColorKeys;
        for (int i = 0; i < Gradient::kMaxNumKeys; ++i)
            shared.m_AlphaTimes[i] = shared.m_ColorTimes[i];
        EXPECT_LE(LargestOptimizedDifference(shared), 1) << "trial " << trial;

        // Independent alpha times split colour segments at colours that are
        // already rounded, so the two roundings can add up to 2.
        EXPECT_LE(LargestOptimizedDifference(RandomGradient(random)), 2) << "trial " << trial;
    }
}

TEST(MinMaxGradient, OptimizedEvaluationIsTheFixedPointLookupBitForBit)
{
    RandomGenerator random(22);
    for (int trial = 0; trial < 40; ++trial)
    {
        MinMaxGradient minMax;
        minMax.maxGradient = RandomGradient(random);
        MinMaxOptimizedGradients optimized;
        minMax.InitializeOptimized(optimized);
        for (UInt32 t16 = 0; t16 <= 65535; ++t16)
        {
            const float t = float(t16 / 65535.0);
            ASSERT_TRUE(SameColor(EvaluateOptimizedGradient(optimized.max, t), particletest::ReferenceOptimizedGradient(optimized.max, t)))
                << "trial " << trial << ", t16 " << t16;
        }
        // Times outside the range and NaN must also agree with the reference, since the integer
        // steps above only cover 0 to 1.
        for (float t : {-0.5f, 1.5f, kNaN})
            EXPECT_TRUE(SameColor(EvaluateOptimizedGradient(optimized.max, t), particletest::ReferenceOptimizedGradient(optimized.max, t)));
    }
}

TEST(MinMaxGradient, OptimizedEvaluationClampsTimeLikeTheGeneralOne)
{
    RandomGenerator random(4);
    MinMaxGradient minMax;
    minMax.maxGradient = RandomGradient(random);
    MinMaxOptimizedGradients optimized;
    minMax.InitializeOptimized(optimized);
    for (float t : {-1.0f, 0.0f, 1.0f, 2.0f})
        EXPECT_TRUE(SameColor(EvaluateOptimizedGradient(optimized.max, t), minMax.maxGradient.Evaluate(t))) << t;
    // NaN cannot be clamped by ordinary comparison with both limits, so its result is pinned down:
    // it counts as time 0.
    EXPECT_TRUE(SameColor(EvaluateOptimizedGradient(optimized.max, kNaN), EvaluateOptimizedGradient(optimized.max, 0.0f)));
}

TEST(MinMaxGradient, OptimizedEvaluationOfASingleKeyIsWhite)
{
    Gradient gradient;
    GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.3f}, {ColorRGBAf(0, 1, 0, 1), 0.3f}};
    GradientAlphaKey alphas[2] = {{0.5f, 0.3f}, {0.5f, 0.3f}};
    gradient.SetKeys(colors, 2, alphas, 2);
    OptimizedGradient optimized;
    optimized.Generate(gradient);
    // All four keys share the time 0.3 and merge into one, which leaves no segment to blend. The
    // result is then opaque white, not one of the key colours or their alpha of 0.5.
    ASSERT_EQ(optimized.keyCount, 1u);
    EXPECT_TRUE(SameColor(EvaluateOptimizedGradient(optimized, 0.3f), ColorRGBA32(255, 255, 255, 255)));
}

TEST(MinMaxGradient, TransferRoundTripsAndUnsortedKeysReadAsDefault)
{
    RandomGenerator random(5);
    MinMaxGradient gradient;
    gradient.maxGradient = RandomGradient(random);
    gradient.minGradient = RandomGradient(random);
    gradient.minColor = ColorRGBA32(9, 8, 7, 6);
    gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
    gradient.minMaxState = kMinMaxGradientRandomBetweenGradients;
    dynamic_array<UInt8> bytes = WriteToBytes(gradient);
    EXPECT_EQ(bytes.size(), 68u + 68u + 4u + 4u + 4u);
    // The two gradients take 68 bytes each, so the min colour starts at 136, the max colour at 140
    // and the mode at 144.
    EXPECT_EQ(bytes[136], 9);
    EXPECT_EQ(bytes[140], 1);
    EXPECT_EQ(bytes[144], kMinMaxGradientRandomBetweenGradients);

    MinMaxGradient read;
    EXPECT_EQ(ReadFromBytes(bytes, read), bytes.size());
    // A raw comparison also covers key slots beyond the counts, so those have to survive the round
    // trip too.
    EXPECT_EQ(std::memcmp(&read.maxGradient, &gradient.maxGradient, sizeof(Gradient)), 0);
    EXPECT_EQ(read.minMaxState, gradient.minMaxState);
    dynamic_array<UInt8> again = WriteToBytes(read);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));

    // One pair out of order is enough to reject a gradient, in the colour times here and in the
    // alpha times below. RandomGradient makes at least two keys of each kind, so both entries are
    // in use.
    gradient.maxGradient.m_ColorTimes[0] = 60000;
    gradient.maxGradient.m_ColorTimes[1] = 100;
    gradient.minGradient.m_AlphaTimes[0] = 65535;
    gradient.minGradient.m_AlphaTimes[1] = 0;
    MinMaxGradient unsorted;
    ReadFromBytes(WriteToBytes(gradient), unsorted);
    const Gradient defaults;
    // The whole gradient falls back to the default, not just the unsorted times, while the plain
    // colours stored beside it are kept.
    EXPECT_EQ(std::memcmp(&unsorted.maxGradient, &defaults, sizeof(Gradient)), 0);
    EXPECT_EQ(std::memcmp(&unsorted.minGradient, &defaults, sizeof(Gradient)), 0);
    EXPECT_TRUE(SameColor(unsorted.minColor, gradient.minColor));
}
} // namespace minmaxcurvetests
