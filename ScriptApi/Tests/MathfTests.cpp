/*
 * Pins the numeric behaviour of the math functions, including NaN, infinities, signed zero, halves
 * and the int32 limits. Most tests feed literal values or small tables to the functions and
 * compare exactly, by bits where the sign of zero or the last digit matters. Tests built on the
 * fixture have an engine object for managed arrays, exceptions or the frame time. The last part
 * recomputes three formulas in float, searches fixed pseudo-random inputs for differences from the
 * real functions, and then pins one case of each.
 */
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// Same bits (NaN equals NaN, -0 differs from 0).
void ExpectSame(float expected, float actual, const char* what)
{
    // The values are printed next to the comparison because a mismatch of bits would otherwise
    // show two bare integers.
    EXPECT_EQ(std::bit_cast<uint32_t>(expected), std::bit_cast<uint32_t>(actual))
        << what << ": expected " << expected << ", got " << actual;
}

// A separate fixture, so that the purely numeric tests can run without a fake engine.
class MathfTest : public ::testing::Test
{
protected:
    FakeEngine engine;
};

TEST(Mathf, RoundingHalfToEvenAndToInt)
{
    // Mind the column order: input, Round, then ceiling before floor, then RoundToInt. For 2.5
    // that reads 2, 3, 2, 2, as the half goes to the even neighbour.
    struct Case { float in; float round; int32_t ceil, floor, roundInt; };
    const Case cases[] = {
        {0.5f, 0.0f, 1, 0, 0},    {1.5f, 2.0f, 2, 1, 2},     {2.5f, 2.0f, 3, 2, 2},     {3.5f, 4.0f, 4, 3, 4},
        {-0.5f, -0.0f, 0, -1, 0}, {-2.5f, -2.0f, -2, -3, -2}, {-1.2f, -1.0f, -1, -2, -1}, {2.6f, 3.0f, 3, 2, 3},
        // Saturation through one cast: NaN gives 0, the rest the nearest bound.
        {kNaN, kNaN, 0, 0, 0},   {kInf, kInf, kIntMax, kIntMax, kIntMax}, {-kInf, -kInf, kIntMin, kIntMin, kIntMin},
        {3e9f, 3e9f, kIntMax, kIntMax, kIntMax}, {-3e9f, -3e9f, kIntMin, kIntMin, kIntMin},
        {2147483648.0f, 2147483648.0f, kIntMax, kIntMax, kIntMax},
        {-2147483648.0f, -2147483648.0f, kIntMin, kIntMin, kIntMin},
        {2147483520.0f, 2147483520.0f, 2147483520, 2147483520, 2147483520},  // the largest float below 2^31
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        // Compared by bits because -0.5 must round to negative zero, which == cannot tell from
        // zero.
        ExpectSame(c.round, Mathf::Round(c.in), "Round");
        EXPECT_EQ(c.ceil, Mathf::CeilToInt(c.in));
        EXPECT_EQ(c.floor, Mathf::FloorToInt(c.in));
        EXPECT_EQ(c.roundInt, Mathf::RoundToInt(c.in));
    }
    // Checked at compile time with doubles, which can hold fractions this close to the limits.
    // 2147483646.9 is cut toward zero, not rounded, and -2147483648.5 ends on the lower bound.
    static_assert(detail::SaturatingToInt32(-2147483648.5) == kIntMin && detail::SaturatingToInt32(2147483646.9) == 2147483646);
}

// RoundToInt has its own in-range path; Round keeps the floor-based one. Whole floats convert exactly, so the
// two must agree everywhere: halves and their neighbours, the 2^23 and 2^24 steps, the int32 edges, subnormals.
TEST(Mathf, RoundToIntAgreesWithRound)
{
    // 0.49999997 is the float just below one half: adding 0.5 in float gives exactly 1, so a
    // rounding built that way would return 1 instead of 0. The literal 16777217 is stored as
    // 16777216, since floats step by 2 from 2^24 on.
    std::vector<float> inputs = {0.0f, -0.0f, 1e-45f, -1e-45f, 0.49999997f, -0.49999997f, 8388607.5f, -8388607.5f,
                                 8388608.0f, 8388609.0f, 16777215.0f, 16777217.0f, 2147483520.0f, -2147483520.0f,
                                 2147483648.0f, -2147483648.0f, 4294967296.0f, -4294967296.0f, kNaN, kInf, -kInf,
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    // Quarters from -1024 to 1024, all exact in float, each with the next float on either side.
    // That puts inputs on the halves and as close to them as a float can get.
    for (int i = -4096; i <= 4096; ++i)
    {
        const float quarter = static_cast<float>(i) * 0.25f;
        inputs.push_back(quarter);
        inputs.push_back(std::nextafter(quarter, kInf));
        inputs.push_back(std::nextafter(quarter, -kInf));
    }
    for (const float f : inputs)
    {
        SCOPED_TRACE(f);
        // Round's result widens to double without loss, so a mismatch comes from the rounding and
        // not from the conversion.
        EXPECT_EQ(Mathf::RoundToInt(f), detail::SaturatingToInt32(static_cast<double>(Mathf::Round(f))));
    }
}

TEST(Mathf, SignAbsMinMaxAndClamps)
{
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    // NaN is not greater than or equal to zero, so it falls on the negative side, while both zeros
    // count as positive.
    EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    // Abs keeps the sign bit of negative zero; clearing that bit would fail this comparison.
    ExpectSame(-0.0f, Mathf::Abs(-0.0f), "Abs(-0)");
    ExpectSame(kNaN, Mathf::Abs(kNaN), "Abs(NaN)");
    EXPECT_EQ(Mathf::Abs(-2.0f), 2.0f);
    // A NaN in either argument gives the second one.
    EXPECT_EQ(Mathf::Min(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Min(1.0f, kNaN)));
    EXPECT_EQ(Mathf::Max(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Max(1.0f, kNaN)));
    EXPECT_EQ(Mathf::Min(-3, 2), -3);
    EXPECT_EQ(Mathf::Max(-3, 2), 2);
    // Lower bound first: with min > max a value below min gives min, any other max.
    EXPECT_EQ(Mathf::Clamp(0.0f, 5.0f, 1.0f), 5.0f);
    EXPECT_EQ(Mathf::Clamp(3.0f, 5.0f, 1.0f), 5.0f);
    EXPECT_EQ(Mathf::Clamp(7.0f, 5.0f, 1.0f), 1.0f);
    EXPECT_EQ(Mathf::Clamp(7, 5, 1), 1);
    EXPECT_EQ(Mathf::Clamp(2, 1, 5), 2);
    // NaN is neither below 0 nor above 1, so no bound replaces it, and Lerp below passes it on.
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(kNaN)));
    EXPECT_EQ(Mathf::Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Lerp(0.0f, 10.0f, kNaN)));
    // The weight is clamped to 1 first, so Lerp stops at the end value and does not reach 20.
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 0.25f), 2.5f);
}

TEST_F(MathfTest, MaxOfArrays)
{
    using A = managed::Array<float>;
    // An empty array is not an error and gives 0.
    EXPECT_EQ(Mathf::Max(A::Create(0)), 0.0f);
    EXPECT_TRUE(std::isnan(Mathf::Max(A::Create({kNaN, 1.0f}))));  // 1 is not greater than NaN
    // Here the NaN comes second and is not greater than 1, so it is passed over. A NaN decides the
    // result only from the first place.
    EXPECT_EQ(Mathf::Max(A::Create({1.0f, kNaN})), 1.0f);
    EXPECT_EQ(Mathf::Max(A::Create({3.0f, 7.0f, -1.0f, 5.0f})), 7.0f);
    // A null array must raise the managed exception. If nothing is thrown there is no such object,
    // the cast gives null and the check fails.
    Ref<managed::Exception> e = CatchManaged([] { Mathf::Max(Ref<A>()); });
    EXPECT_TRUE(dynamic_cast<managed::NullReferenceException*>(e.Get()));
}

// The tolerance grows with the values: a gap of about 0.0001 passes at 1000, while 0.00001 fails
// at 1. Near zero a fixed floor takes over, 2^-123 or about 9.4e-38, which lies between the 5e-38
// and 1e-37 tried here.
TEST(Mathf, ApproximatelyScalesDownToTwoToTheMinus123)
{
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 5e-38f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-37f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_TRUE(Mathf::Approximately(1000.0f, 1000.0001f));
    EXPECT_FALSE(Mathf::Approximately(kNaN, kNaN));
    EXPECT_EQ(Mathf::kApproximatelyFloor, std::ldexp(1.0f, -123));
}

TEST(Mathf, AnglesRepeatMovesAndInverseLerp)
{
    struct Case { float current, target, delta; };
    // The result lies above -180 and up to 180 inclusive, so a half turn is +180 whichever way it
    // is written. From 10 to 350 the raw 340 becomes -20, and from 0 to 190 it becomes -170.
    for (const Case& c : {Case{10, 350, -20}, Case{0, 180, 180}, Case{0, 540, 180}, Case{0, -180, 180}, Case{350, 10, 20},
                          Case{0, 190, -170}})
        EXPECT_EQ(Mathf::DeltaAngle(c.current, c.target), c.delta) << c.current << " -> " << c.target;
    EXPECT_EQ(Mathf::Repeat(370.0f, 360.0f), 10.0f);
    // The quotient is floored, not truncated: -10 / 360 goes down to -1, and -10 + 360 = 350.
    EXPECT_EQ(Mathf::Repeat(-10.0f, 360.0f), 350.0f);
    EXPECT_EQ(Mathf::Repeat(7.5f, 2.5f), 0.0f);
    // With length 0 the quotient is infinite, and infinity times zero is NaN.
    EXPECT_TRUE(std::isnan(Mathf::Repeat(5.0f, 0.0f)));

    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 2.0f, 3.0f), 2.0f);
    EXPECT_EQ(Mathf::MoveTowards(5.0f, -10.0f, 2.0f), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, -3.0f), -3.0f);  // a negative step moves away

    struct Inverse { float from, to, value, result; };
    // Equal ends give 0 for any value, so nothing divides by zero. With falling ends, 10 to 0 at
    // 2.5, the result is 1 - 2.5 / 10 = 0.75. A NaN end makes the range neither rising nor
    // falling, which also gives 0.
    for (const Inverse& c : {Inverse{5, 5, 0, 0}, Inverse{5, 5, 5, 0}, Inverse{5, 5, 10, 0}, Inverse{5, 5, kNaN, 0},
                             Inverse{10, 0, 2.5f, 0.75f}, Inverse{10, 0, -1, 1}, Inverse{10, 0, 11, 0},
                             Inverse{0, 10, 2.5f, 0.25f}, Inverse{0, 10, -1, 0}, Inverse{0, 10, 11, 1},
                             Inverse{kNaN, 10, 3, 0}, Inverse{0, kNaN, 3, 0}})
        EXPECT_EQ(Mathf::InverseLerp(c.from, c.to, c.value), c.result) << c.from << ".." << c.to << " at " << c.value;
}

TEST(Mathf, FunctionsOfTheClassLibrary)
{
    EXPECT_EQ(Mathf::Sqrt(2.0f), 1.41421354f);
    EXPECT_TRUE(std::isnan(Mathf::Sqrt(-1.0f)));
    EXPECT_EQ(Mathf::Atan2(1.0f, 0.0f), 1.57079637f);  // y first
    EXPECT_EQ(Mathf::Pow(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(Mathf::Sin(0.0f), 0.0f);
    EXPECT_EQ(Mathf::Cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Acos(2.0f)));
    EXPECT_EQ(Mathf::Floor(-1.5f), -2.0f);
    EXPECT_EQ(Mathf::Ceil(-1.5f), -1.0f);
    EXPECT_EQ(Mathf::Deg2Rad, 0.0174532924f);
    EXPECT_EQ(Mathf::Rad2Deg, 57.2957802f);
}

TEST(Mathf, SmoothDampSteps)
{
    struct Case { float current, target, velocity, smoothTime, maxSpeed, deltaTime, output, velocityAfter; };
    // The hexadecimal literals name exact floats, so a change in the last bit of the output or the
    // velocity fails the test.
    const Case cases[] = {
        // A plain step, one limited by maxSpeed, and one that would pass the target (ends on it, velocity 0).
        {0, 10, 0, 0.3f, kInf, 0.02f, 0x1.45ebfep-4f, 0x1.f1f774p+2f},
        {0, 10, 0, 1, 2, 0.1f, 0x1.1ad816p-5f, 0x1.4f70d6p-1f},
        {0, 1, 100, 1, kInf, 0.1f, 1, 0},
    };
    for (const Case& c : cases)
    {
        // SmoothDamp updates the velocity through a reference, so each case works on its own copy
        // of the constant table's value.
        float velocity = c.velocity;
        ExpectSame(c.output, Mathf::SmoothDamp(c.current, c.target, velocity, c.smoothTime, c.maxSpeed, c.deltaTime),
                   "output");
        ExpectSame(c.velocityAfter, velocity, "velocity");
    }
    // smoothTime 0 behaves as 0.0001.
    float atZero = 1.0f, atMinimum = 1.0f;
    // Each call gets its own velocity with the same start. The order in which the two arguments
    // are evaluated therefore cannot matter.
    ExpectSame(Mathf::SmoothDamp(0, 10, atMinimum, 9.99999975e-05f, kInf, 0.02f),
               Mathf::SmoothDamp(0, 10, atZero, 0, kInf, 0.02f), "smoothTime 0");
    ExpectSame(atMinimum, atZero, "smoothTime 0 velocity");
    // Overshooting with a zero step leaves NaN in the velocity.
    float stopped = 5.0f;
    EXPECT_EQ(Mathf::SmoothDamp(1, 1, stopped, 1, kInf, 0), 1.0f);
    EXPECT_TRUE(std::isnan(stopped));
    // The angle form heads for the nearest equal angle: 350 -> 10 is 350 -> 370.
    float angleVelocity = 0.0f, plainVelocity = 0.0f;
    ExpectSame(Mathf::SmoothDamp(350, 370, plainVelocity, 0.3f, kInf, 0.02f),
               Mathf::SmoothDampAngle(350, 10, angleVelocity, 0.3f, kInf, 0.02f), "SmoothDampAngle");
    ExpectSame(plainVelocity, angleVelocity, "SmoothDampAngle velocity");
}

// Read by the plain function below, which is registered as the engine call; a test sets it to
// choose the frame time.
float g_FakeDeltaTime = 0.0f;
float FakeDeltaTime() { return g_FakeDeltaTime; }

TEST_F(MathfTest, ShortSmoothDampFormsReadTheFrameStep)
{
    EngineCall::RegisterEngineCall(EngineCall::Time_get_deltaTime, &FakeDeltaTime);
    g_FakeDeltaTime = 0.05f;
    // Confirms that the fake is in place before the short forms rely on it.
    EXPECT_EQ(VelmoEngine::Time::get_deltaTime(), 0.05f);
    float shortVelocity = 1.0f, longVelocity = 1.0f;
    ExpectSame(Mathf::SmoothDamp(0, 10, longVelocity, 0.5f, kInf, 0.05f),
               Mathf::SmoothDamp(0, 10, shortVelocity, 0.5f), "SmoothDamp");
    ExpectSame(longVelocity, shortVelocity, "SmoothDamp velocity");
    // The velocities carry on from the first pair of calls. They were just shown to be equal, so
    // any difference here comes from the angle form.
    ExpectSame(Mathf::SmoothDampAngle(350, 10, longVelocity, 0.5f, kInf, 0.05f),
               Mathf::SmoothDampAngle(350, 10, shortVelocity, 0.5f), "SmoothDampAngle");
}

// The same formulas evaluated in float throughout, for the cases where double evaluation rounds differently.
float FloatLerp(float a, float b, float t)
{
    // Each volatile store forces the intermediate down to float and keeps the compiler from fusing
    // the multiply and the add. Without it the helper might keep extra precision and hide the
    // difference it exists to show.
    volatile float d = b - a;
    volatile float p = d * Mathf::Clamp01(t);
    return a + p;
}
float FloatRepeat(float t, float length)
{
    volatile float p = Mathf::Floor(t / length) * length;
    return t - p;
}
// Covers falling ranges only, from above to, and divides by their difference, so the ends must not
// be equal.
float FloatInverseLerpDown(float from, float to, float value)
{
    volatile float q = (value - to) / (from - to);
    return 1.0f - q;
}

// A fixed pseudo-random float in [-100, 100).
float Draw(uint32_t& state)
{
    // Unsigned arithmetic wraps at 2^32 by definition, so a given start gives the same sequence on
    // every platform.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly. Dividing by 2^24 gives a fraction below 1, which is
    // then stretched and shifted.
    return static_cast<float>(state >> 8) / 16777216.0f * 200.0f - 100.0f;
}

// Counts the draws where double evaluation and float evaluation round differently.
TEST(Mathf, SearchFindsDoubleEvaluationRoundingDifferently)
{
    uint32_t state = 12345u;
    int lerps = 0, repeats = 0, inverses = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // The declarators run left to right, so a, b and t always take their draws in that order.
        // The last is mapped back to a weight between 0 and 1.
        const float a = Draw(state), b = Draw(state), t = (Draw(state) + 100.0f) / 200.0f;
        lerps += Mathf::Lerp(a, b, t) != FloatLerp(a, b, t);
        // Adding 101 keeps the length at 1 or more, away from a division by zero.
        const float length = Draw(state) + 101.0f;
        // The factor 7 spreads the input up to 700 either way, so it often spans several lengths
        // and the rounded product matters.
        repeats += Mathf::Repeat(a * 7.0f, length) != FloatRepeat(a * 7.0f, length);
        const float lo = std::fmin(a, b), hi = std::fmax(a, b), v = lo + (hi - lo) * t;
        // The larger end goes first, to match the falling form of the helper, and equal ends are
        // skipped before it could divide by zero.
        inverses += lo < hi && Mathf::InverseLerp(hi, lo, v) != FloatInverseLerpDown(hi, lo, v);
    }
    // A count of zero would mean that the function cannot be told from its float version on these
    // inputs.
    EXPECT_GT(lerps, 0);
    EXPECT_GT(repeats, 0);
    EXPECT_GT(inverses, 0);
}

// The first case of each kind that the search above meets, pinned: the double result, and the float one it is not.
TEST(Mathf, DoubleEvaluationPinned)
{
    // Cancellation makes the difference visible: about 82.0 - 79.1 leaves 2.9, so an error in the
    // last place of the product is large next to the small result.
    ExpectSame(0x1.73d0cap+1f, Mathf::Lerp(0x1.480608p+6f, -0x1.3607dcp+6f, 0x1.fbca6cp-2f), "Lerp");
    ExpectSame(0x1.73d0cp+1f, FloatLerp(0x1.480608p+6f, -0x1.3607dcp+6f, 0x1.fbca6cp-2f), "float Lerp");
    // Roughly 574.04 with length 110.67: five whole lengths are taken off, leaving about 20.69.
    ExpectSame(0x1.4b142p+4f, Mathf::Repeat(0x1.1f0548p+9f, 0x1.baadd8p+6f), "Repeat");
    ExpectSame(0x1.4b14p+4f, FloatRepeat(0x1.1f0548p+9f, 0x1.baadd8p+6f), "float Repeat");
    // The two results, near 0.457, are neighbouring floats, so only a comparison by bits or exact
    // value separates them.
    ExpectSame(0x1.d3cdbap-2f, Mathf::InverseLerp(-0x1.7fad88p+6f, -0x1.82c302p+6f, -0x1.811632p+6f), "InverseLerp");
    ExpectSame(0x1.d3cdbcp-2f, FloatInverseLerpDown(-0x1.7fad88p+6f, -0x1.82c302p+6f, -0x1.811632p+6f),
               "float InverseLerp");
}

} // namespace
