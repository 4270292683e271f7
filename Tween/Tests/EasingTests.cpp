/*
 * Checks the easing curves and how an ease kind selects one. A single table pairs each kind with
 * its name, member function and sample values, and several tests walk it to compare selection,
 * scaling and the managed enum with the same data. Further tests cover what samples at three
 * points cannot show: clamping, overshoot, the joints between arcs, exact ends and NaN. The angle
 * and recoil helpers are tested separately because they do not come from the table. Selection
 * keeps its result in the tween's easeFunction, so the order of calls matters where a test relies
 * on an earlier choice.
 */
#include "Tween/Tests/TweenTestSupport.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <cmath>
#include <iterator>
#include <limits>

using Tween::Tweener;
using Tween::Tests::LoggedErrors;
using Tween::Tests::TweenTest;
using E = Tweener::EaseType;

namespace {

// A row's position in the table must equal the number of its kind, so rows cannot be reordered or
// inserted without changing the enum as well.
struct EasingRow
{
    E kind;
    const char* name;
    Tweener::EasingFunction function;
    float at0, atHalf, at1;  // easing(0, 1, v) at v = 0, 0.5, 1
};

// The exponential curves do not quite reach their ends. ExpoIn starts at 2^-10 = 1/1024 instead of
// 0, and ExpoOut stops the same distance short of 1. ExpoInOut squeezes each half into half the
// height, so its gap is 1/2048.
constexpr float kExpoEdge = 1.0f / 1024.0f;
constexpr float kExpoInOutEdge = 1.0f / 2048.0f;

// Every kind: its row number, name and function, and where it stands at the start, the middle and the end.
const EasingRow kEasingTable[] = {
    {E::QuadIn, "QuadIn", &Tweener::QuadIn, 0.0f, 0.25f, 1.0f},
    {E::QuadOut, "QuadOut", &Tweener::QuadOut, 0.0f, 0.75f, 1.0f},
    {E::QuadInOut, "QuadInOut", &Tweener::QuadInOut, 0.0f, 0.5f, 1.0f},
    {E::CubicIn, "CubicIn", &Tweener::CubicIn, 0.0f, 0.125f, 1.0f},
    {E::CubicOut, "CubicOut", &Tweener::CubicOut, 0.0f, 0.875f, 1.0f},
    {E::CubicInOut, "CubicInOut", &Tweener::CubicInOut, 0.0f, 0.5f, 1.0f},
    {E::QuartIn, "QuartIn", &Tweener::QuartIn, 0.0f, 0.0625f, 1.0f},
    {E::QuartOut, "QuartOut", &Tweener::QuartOut, 0.0f, 0.9375f, 1.0f},
    {E::QuartInOut, "QuartInOut", &Tweener::QuartInOut, 0.0f, 0.5f, 1.0f},
    {E::QuintIn, "QuintIn", &Tweener::QuintIn, 0.0f, 0.03125f, 1.0f},
    {E::QuintOut, "QuintOut", &Tweener::QuintOut, 0.0f, 0.96875f, 1.0f},
    {E::QuintInOut, "QuintInOut", &Tweener::QuintInOut, 0.0f, 0.5f, 1.0f},
    {E::SineIn, "SineIn", &Tweener::SineIn, 0.0f, 0.29289322f, 1.0f},
    {E::SineOut, "SineOut", &Tweener::SineOut, 0.0f, 0.70710678f, 1.0f},
    {E::SineInOut, "SineInOut", &Tweener::SineInOut, 0.0f, 0.5f, 1.0f},
    {E::ExpoIn, "ExpoIn", &Tweener::ExpoIn, kExpoEdge, 0.03125f, 1.0f},
    {E::ExpoOut, "ExpoOut", &Tweener::ExpoOut, 0.0f, 0.96875f, 1.0f - kExpoEdge},
    {E::ExpoInOut, "ExpoInOut", &Tweener::ExpoInOut, kExpoInOutEdge, 0.5f, 1.0f - kExpoInOutEdge},
    {E::CircIn, "CircIn", &Tweener::CircIn, 0.0f, 0.13397460f, 1.0f},
    {E::CircOut, "CircOut", &Tweener::CircOut, 0.0f, 0.86602540f, 1.0f},
    {E::CircInOut, "CircInOut", &Tweener::CircInOut, 0.0f, 0.5f, 1.0f},
    {E::Linear, "Linear", &Tweener::Linear, 0.0f, 0.5f, 1.0f},
    {E::Spring, "Spring", &Tweener::Spring, 0.0f, 1.0510158f, 1.0f},
    {E::BounceIn, "BounceIn", &Tweener::BounceIn, 0.0f, 0.234375f, 1.0f},
    {E::BounceOut, "BounceOut", &Tweener::BounceOut, 0.0f, 0.765625f, 1.0f},
    {E::BounceInOut, "BounceInOut", &Tweener::BounceInOut, 0.0f, 0.5f, 1.0f},
    {E::BackIn, "BackIn", &Tweener::BackIn, 0.0f, -0.0876975f, 1.0f},
    {E::BackOut, "BackOut", &Tweener::BackOut, 0.0f, 1.0876975f, 1.0f},
    {E::BackInOut, "BackInOut", &Tweener::BackInOut, 0.0f, 0.5f, 1.0f},
    {E::ElasticIn, "ElasticIn", &Tweener::ElasticIn, 0.0f, -0.015625f, 1.0f},
    {E::ElasticOut, "ElasticOut", &Tweener::ElasticOut, 0.0f, 1.015625f, 1.0f},
    {E::ElasticInOut, "ElasticInOut", &Tweener::ElasticInOut, 0.0f, 0.5f, 1.0f},
};
// The array takes its size from its rows, so a kind added without a row stops the build here.
static_assert(std::size(kEasingTable) == Tweener::kEaseTypeCount);

// Leaves room for float rounding in the curves and for the decimal constants in the table, such as
// 0.29289322, which are rounded themselves.
constexpr float kEaseTolerance = 2e-6f;

// The easings are member functions, so a pointer to one needs a tween to be called on.
float EaseWith(Tweener& tween, Tweener::EasingFunction f, float start, float end, float value)
{
    return (tween.*f)(start, end, value);
}

} // namespace

TEST_F(TweenTest, EachKindSelectsItsRowAndRunsFromStartToEnd)
{
    for (size_t row = 0; row < std::size(kEasingTable); ++row)
    {
        const EasingRow& r = kEasingTable[row];
        SCOPED_TRACE(r.name);
        // Ties the enum to the row order: Linear, for instance, must be 21 because 21 rows stand
        // before it.
        EXPECT_EQ(static_cast<size_t>(r.kind), row);
        tween->easeKind = r.kind;
        tween->SelectEasing();
        // Stops the test on a wrong selection, since the samples below call through this pointer
        // and it could be null.
        ASSERT_TRUE(tween->easeFunction == r.function);
        EXPECT_NEAR(EaseWith(*tween, tween->easeFunction, 0.0f, 1.0f, 0.0f), r.at0, kEaseTolerance);
        EXPECT_NEAR(EaseWith(*tween, tween->easeFunction, 0.0f, 1.0f, 0.5f), r.atHalf, kEaseTolerance);
        EXPECT_NEAR(EaseWith(*tween, tween->easeFunction, 0.0f, 1.0f, 1.0f), r.at1, kEaseTolerance);
    }
}

// Every kind is start plus the change times its unit curve, also for a falling change away from 0.
TEST_F(TweenTest, EachKindScalesWithTheChangeAndShiftsWithTheStart)
{
    for (const EasingRow& r : kEasingTable)
    {
        SCOPED_TRACE(r.name);
        for (float v : {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f})
        {
            const float unit = EaseWith(*tween, r.function, 0.0f, 1.0f, v);
            // The change is 1 - 5 = -4, so the expected value is 5 - 4 times the unit curve.
            // QuadIn at 0.5 has unit 0.25 and must give 4. The tolerance is wider than for the
            // table because the rounding grows with the larger numbers.
            EXPECT_NEAR(EaseWith(*tween, r.function, 5.0f, 1.0f, v), 5.0f - 4.0f * unit, 1e-5f) << "v " << v;
        }
    }
}

TEST_F(TweenTest, ManagedEaseTypeNamesTheRows)
{
    const managed::Class* klass = managed::Image::Find(Tween::kTweenImageName)->FindClass("", "Tweener+EaseType");
    ASSERT_NE(klass, nullptr);
    ASSERT_TRUE(klass->IsEnum());
    // The curves' rows, then the recoil kind, which has none.
    ASSERT_EQ(klass->GetEnumValues().size(), std::size(kEasingTable) + 1);
    for (const EasingRow& r : kEasingTable)
    {
        // Starts at -1 because 0 is a real kind, so a failed lookup cannot pass for QuadIn.
        int64_t value = -1;
        EXPECT_TRUE(klass->FindEnumValue(r.name, &value)) << r.name;
        EXPECT_EQ(value, static_cast<int64_t>(r.kind)) << r.name;
    }
    int64_t recoil = -1;
    EXPECT_TRUE(klass->FindEnumValue("Recoil", &recoil));
    // 32 equals the number of curves, one past the last row, so selecting this kind finds no
    // easing function.
    EXPECT_EQ(recoil, 32);
}

// A kind outside the table is ignored without an error. The function is neither cleared nor
// replaced, so a caller who needs to detect a bad kind has to clear it first.
TEST_F(TweenTest, KindOutsideTheTableLeavesEasingAsItIs)
{
    EXPECT_TRUE(tween->easeFunction == nullptr);  // a new component has none
    for (int32_t kind : {-1, 32, 1000})
    {
        tween->easeKind = static_cast<E>(kind);
        tween->SelectEasing();
        EXPECT_TRUE(tween->easeFunction == nullptr) << kind;
    }
    tween->easeKind = E::CubicInOut;
    tween->SelectEasing();
    // The same check with an easing already chosen: kind 32 follows CubicInOut, and CubicInOut
    // must survive.
    tween->easeKind = static_cast<E>(Tweener::kEaseTypeCount);
    tween->SelectEasing();
    EXPECT_TRUE(tween->easeFunction == &Tweener::CubicInOut);
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(TweenTest, OnlyLinearAndSpringClampTheProgress)
{
    for (Tweener::EasingFunction f : {&Tweener::Linear, &Tweener::Spring})
    {
        // Exact equality is right here, because a clamped -0.5 becomes 0 and then goes through the
        // same arithmetic as 0 itself.
        EXPECT_EQ(EaseWith(*tween, f, 2.0f, 6.0f, -0.5f), EaseWith(*tween, f, 2.0f, 6.0f, 0.0f));
        EXPECT_EQ(EaseWith(*tween, f, 2.0f, 6.0f, 1.5f), EaseWith(*tween, f, 2.0f, 6.0f, 1.0f));
    }
    EXPECT_NEAR(tween->Linear(2.0f, 6.0f, 1.5f), 6.0f, 1e-6f);
    EXPECT_NEAR(tween->Spring(2.0f, 6.0f, -0.5f), 2.0f, 1e-6f);
    // The others go on past the ends.
    EXPECT_NEAR(tween->QuadIn(0.0f, 1.0f, 2.0f), 4.0f, 1e-6f);
    // The plain formula carries on outside 0 to 1: the cube of -1 is -1. On the next line, ExpoOut
    // at 2 is 1 - 2^-20, which is the 1/1048576 written there.
    EXPECT_NEAR(tween->CubicIn(0.0f, 1.0f, -1.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(tween->ExpoOut(0.0f, 1.0f, 2.0f), 1.0f - 1.0f / 1048576.0f, 1e-6f);
}

TEST_F(TweenTest, BackDipsBeforeStartAndOvershootsEnd)
{
    // The starting extremes lie on the far side of what is searched for, so the first sample
    // already replaces the lowest value and any rise above 0 replaces the highest.
    float lowest = 1.0f, lowestAt = 0.0f, highest = 0.0f, highestAt = 0.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const float v = static_cast<float>(i) / 1000.0f;
        const float in = tween->BackIn(0.0f, 1.0f, v);
        const float out = tween->BackOut(0.0f, 1.0f, v);
        if (in < lowest)
        {
            lowest = in;
            lowestAt = v;
        }
        if (out > highest)
        {
            highest = out;
            highestAt = v;
        }
    }
    // The positions get a wider tolerance than the heights because a curve is nearly flat at its
    // extreme, so neighbouring samples differ very little. The two extremes mirror each other:
    // 0.42 and 0.58 add up to 1, as do -0.1 and 1.1.
    EXPECT_NEAR(lowest, -0.1f, 0.001f);
    EXPECT_NEAR(lowestAt, 0.42f, 0.01f);
    EXPECT_NEAR(highest, 1.1f, 0.001f);
    EXPECT_NEAR(highestAt, 0.58f, 0.01f);
}

// Each arc of BounceOut ends where the next begins, at the top.
TEST_F(TweenTest, BounceOutArcsMeetAtOne)
{
    for (float joint : {1.0f / 2.75f, 2.0f / 2.75f, 2.5f / 2.75f})
    {
        // The largest float below the joint still falls in the earlier arc, while the joint itself
        // begins the next one. Testing both shows that there is no jump between them.
        const float before = std::nextafter(joint, 0.0f);
        EXPECT_NEAR(tween->BounceOut(0.0f, 1.0f, before), 1.0f, 1e-6f) << joint;
        EXPECT_NEAR(tween->BounceOut(0.0f, 1.0f, joint), 1.0f, 1e-6f) << joint;
    }
    EXPECT_NEAR(tween->BounceOut(0.0f, 1.0f, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(tween->BounceIn(0.0f, 1.0f, 0.0f), 0.0f, 1e-6f);
}

TEST_F(TweenTest, ElasticKindsEndExactly)
{
    for (Tweener::EasingFunction f : {&Tweener::ElasticIn, &Tweener::ElasticOut, &Tweener::ElasticInOut})
    {
        EXPECT_EQ(EaseWith(*tween, f, 3.0f, 7.3f, 0.0f), 3.0f);
        // Written as start plus change because 3.0f + (7.3f - 3.0f) need not round back to 7.3f,
        // and the comparison is exact.
        EXPECT_EQ(EaseWith(*tween, f, 3.0f, 7.3f, 1.0f), 3.0f + (7.3f - 3.0f));
        // Between, they swing past the ends.
        EXPECT_NE(EaseWith(*tween, f, 3.0f, 7.3f, 0.95f), 7.3f);
    }
}

TEST_F(TweenTest, AngleLerpTakesTheShortWayAndDoesNotWrap)
{
    struct AngleCase
    {
        float start, end, value, expected;
    };
    // A difference of more than half a turn is taken the other way round. From 350 to 10 it is
    // -340, which becomes +20, so halfway is 360 and the end is 370. From 10 to 350 it becomes
    // -20, giving 0 and -10.
    const AngleCase cases[] = {
        {350.0f, 10.0f, 0.5f, 360.0f},  // across 0 upwards
        {10.0f, 350.0f, 0.5f, 0.0f},    // across 0 downwards
        {350.0f, 10.0f, 1.0f, 370.0f},  // not wrapped into 0..360
        {10.0f, 350.0f, 1.0f, -10.0f},
        {30.0f, 90.0f, 0.5f, 60.0f},    // within half a turn: straight
        {0.0f, 180.0f, 0.5f, 90.0f},    // exactly half a turn counts as within
        {30.0f, 90.0f, 2.0f, 150.0f},   // value not clamped
    };
    for (const AngleCase& c : cases)
        EXPECT_FLOAT_EQ(tween->shortestTurn(c.start, c.end, c.value), c.expected)
            << c.start << " to " << c.end << " at " << c.value;
}

// The end at 1 is not a natural zero of the swing. With a period of 0.3, progress 1 lies three and
// a third periods in, where the sine is not 0, so the exact zero has to be produced separately. A
// negative amplitude must end at zero too.
TEST_F(TweenTest, RecoilIsZeroAtBothEndsAndSwingsBetween)
{
    for (float amplitude : {0.5f, 3.0f, -2.0f})
    {
        EXPECT_EQ(tween->recoilCurve(amplitude, 0.0f), 0.0f);
        EXPECT_EQ(tween->recoilCurve(amplitude, 1.0f), 0.0f);
    }
    // A quarter period in: the sine is at its top, the decay 2^-0.75.
    EXPECT_NEAR(tween->recoilCurve(3.0f, 0.075f), 3.0f * std::pow(2.0f, -0.75f), 1e-5f);
    // Three quarters of a period: the swing back.
    EXPECT_LT(tween->recoilCurve(3.0f, 0.225f), 0.0f);
}

// Comparisons with NaN are false, so it matches no end check and no arc limit. It must still come
// out as NaN and not as an ordinary number.
TEST_F(TweenTest, NotANumberPassesThroughTheEasing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(tween->QuadIn(0.0f, 1.0f, nan)));
    EXPECT_TRUE(std::isnan(tween->BounceOut(0.0f, 1.0f, nan)));
    EXPECT_TRUE(std::isnan(tween->ElasticInOut(0.0f, 1.0f, nan)));
}
