/*
 * Checks the easing library by value, mostly without any tolerance. A golden table drives the main
 * test: the row's index picks the delegate for a style, the row's name finds the declared function
 * by reflection, and both must give the same float bits at seven progress values. The remaining
 * tests cover what the table does not spell out: exact end values on other ranges, refused style
 * numbers, delegate identity, angles and the punch curve. They hand nothing on to each other and
 * share only constants and one bit-comparing helper.
 */
#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace easing_tests {

using GuiKit::dfEaseFunction;
using GuiKit::dfEaseLibrary;
using GuiKit::dfEaseStyle;
using managed::Ref;

class Easing : public guikittest::GuiKitTest
{
};

// Two values lie outside 0 to 1 to show which curves clamp and which run on. All seven are exact
// in binary, so the inputs carry no rounding of their own. Their order is the column order of the
// table, so changing one means recomputing that column.
constexpr std::array<float, 7> kTimes = {-0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f};

struct GoldenRow
{
    // Serves as the failure label and as the exact method name looked up by reflection, so it must
    // match the declared function.
    const char* name;
    // For example, QuadIn at 0.5 is 2 + 5 x 0.25 = 3.25, which is 0x40500000. CircIn at 1.5 takes
    // the root of 1 - 2.25, hence its NaN.
    std::array<uint32_t, 7> bits;  // at kTimes, start 2, end 7; 0x7FC00000 stands for any NaN
};

// Written once by a separate script that evaluates each curve in double from float-rounded inputs (end - start
// and every rescaled t rounded to float, the float constants widened) and rounds the result to float. Row i is
// style i.
constexpr GoldenRow kGolden[] = {
    {"Linear", {0x40000000, 0x40000000, 0x40500000, 0x40900000, 0x40B80000, 0x40E00000, 0x40E00000}},
    {"Bounce", {0x41374000, 0x40000000, 0x408BA000, 0x40BA8000, 0x40DBA000, 0x40E00000, 0x41916000}},
    {"BackIn", {0xBFE86114, 0x40000000, 0x3FD6F3DE, 0x3FC7DFA4, 0x403A6DCC, 0x40E00000, 0x41E39234}},
    {"BackOut", {0xC19B9234, 0x40000000, 0x40C2C91A, 0x40EE0817, 0x40EA4309, 0x40E00000, 0x412D0C22}},
    {"BackInOut", {0xC15797BF, 0x40000000, 0x3FC03421, 0x40900000, 0x40EFF2F8, 0x40E00000, 0x41B3CBDF}},
    {"CircIn", {0x402ADF33, 0x40000000, 0x400A294D, 0x402ADF33, 0x406C5703, 0x40E00000, 0x7FC00000}},
    {"CircOut", {0x7FC00000, 0x40000000, 0x40A9D47E, 0x40CA9067, 0x40DAEB59, 0x40E00000, 0x40CA9067}},
    {"CircInOut", {0x40900000, 0x40000000, 0x40156F99, 0x40900000, 0x40D54833, 0x40E00000, 0x40900000}},
    {"CubicIn", {0x3FB00000, 0x40000000, 0x40050000, 0x40280000, 0x40838000, 0x40E00000, 0x41970000}},
    {"CubicOut", {0xC11E0000, 0x40000000, 0x409C8000, 0x40CC0000, 0x40DD8000, 0x40E00000, 0x40F40000}},
    {"CubicInOut", {0xBF000000, 0x40000000, 0x40140000, 0x40900000, 0x40D60000, 0x40E00000, 0x41180000}},
    {"ExpoIn", {0x40000280, 0x40005000, 0x4001C48C, 0x400A0000, 0x4038918C, 0x40E00000, 0x43220000}},
    {"ExpoOut", {0xC3190000, 0x40000000, 0x40C3B73A, 0x40DB0000, 0x40DF1DBA, 0x40DFD800, 0x40DFFEC0}},
    {"ExpoInOut", {0x4000000A, 0x40002800, 0x40050000, 0x40900000, 0x40DD8000, 0x40DFEC00, 0x40DFFFFB}},
    {"QuadIn", {0x40500000, 0x40000000, 0x40140000, 0x40500000, 0x409A0000, 0x40E00000, 0x41540000}},
    {"QuadOut", {0xC0880000, 0x40000000, 0x40860000, 0x40B80000, 0x40D60000, 0x40E00000, 0x40B80000}},
    {"QuadInOut", {0x40900000, 0x40000000, 0x40280000, 0x40900000, 0x40CC0000, 0x40E00000, 0x40900000}},
    {"QuartIn", {0x40140000, 0x40000000, 0x40014000, 0x40140000, 0x40654000, 0x40E00000, 0x41DA8000}},
    {"QuartOut", {0xC1928000, 0x40000000, 0x40AD6000, 0x40D60000, 0x40DF6000, 0x40E00000, 0x40D60000}},
    {"QuartInOut", {0x40900000, 0x40000000, 0x400A0000, 0x40900000, 0x40DB0000, 0x40E00000, 0x40900000}},
    {"QuintIn", {0x3FEC0000, 0x40000000, 0x40005000, 0x400A0000, 0x404BF000, 0x40E00000, 0x421FE000}},
    {"QuintOut", {0xC1F7C000, 0x40000000, 0x40BA0800, 0x40DB0000, 0x40DFD800, 0x40E00000, 0x40E50000}},
    {"QuintInOut", {0xBF000000, 0x40000000, 0x40050000, 0x40900000, 0x40DD8000, 0x40E00000, 0x41180000}},
    {"SineIn", {0x405DB9D0, 0x40000000, 0x40185BCA, 0x405DB9D0, 0x40A2C54A, 0x40E00000, 0x4128918C}},
    {"SineOut", {0xBFC48C61, 0x40000000, 0x407A756D, 0x40B12318, 0x40D3D21B, 0x40E00000, 0x40B12318}},
    {"SineInOut", {0x40900000, 0x40000000, 0x402EDCE8, 0x40900000, 0x40C8918C, 0x40E00000, 0x408FFFFF}},
    {"Spring", {0x40000000, 0x40000000, 0x40AA2246, 0x40E8299C, 0x40DDD0B2, 0x40E00000, 0x40E00000}},
};
// The loop below runs to a literal 27 and indexes the table unchecked. A new style needs a row,
// this count, that bound and the first refused number in the GetFunction test changed together.
static_assert(std::size(kGolden) == 27);

// Comparing bits catches a difference in the last place or in the sign of zero. NaNs are folded
// into one pattern because their sign and payload may vary, and because NaN never equals itself as
// a float.
uint32_t Bits(float value) { return std::isnan(value) ? 0x7FC00000u : std::bit_cast<uint32_t>(value); }

// Each style's delegate and its declared static function give the table's bits.
TEST_F(Easing, EveryStyleMatchesTheGoldenTable)
{
    const managed::Class* library = managed::ClassOf<dfEaseLibrary>();
    ASSERT_NE(library, nullptr);
    for (int32_t style = 0; style < 27; ++style)
    {
        const GoldenRow& row = kGolden[style];
        Ref<dfEaseFunction> function = dfEaseLibrary::GetFunction(static_cast<dfEaseStyle>(style));
        ASSERT_TRUE(function) << row.name;
        const managed::Method* method = library->FindMethod(row.name);
        ASSERT_NE(method, nullptr) << row.name;
        for (size_t i = 0; i < kTimes.size(); ++i)
        {
            EXPECT_EQ(Bits(function->Invoke(2.0f, 7.0f, kTimes[i])), row.bits[i]) << row.name << " t=" << kTimes[i];
            const std::vector<managed::Value> args = {managed::Value::Float(2.0f), managed::Value::Float(7.0f),
                                                      managed::Value::Float(kTimes[i])};
            managed::Value result;
            // The functions are static, so no target object is passed.
            ASSERT_TRUE(method->Invoke(nullptr, args, &result)) << row.name;
            EXPECT_EQ(Bits(result.float32), row.bits[i]) << row.name << " by reflection";
        }
    }
}

// The exponential curves stop short of their ends; the others reach them; only Linear and Spring clamp.
TEST_F(Easing, EndsOvershootAndClamping)
{
    // The expected values are worked out by hand. ExpoIn at 0 is 2^-10 of the span, 5 / 1024 above
    // the start; the in-out form halves that to 5 / 2048.
    struct Case
    {
        const char* what;
        float value;
        float expected;
    } cases[] = {
        {"ExpoIn at 0", dfEaseLibrary::ExpoIn(2, 7, 0), 2 + 5.0f / 1024},
        {"ExpoOut at 1", dfEaseLibrary::ExpoOut(2, 7, 1), 7 - 5.0f / 1024},
        {"ExpoInOut at 0", dfEaseLibrary::ExpoInOut(2, 7, 0), 2 + 5.0f / 2048},
        {"ExpoInOut at 1", dfEaseLibrary::ExpoInOut(2, 7, 1), 7 - 5.0f / 2048},
        {"Linear clamps", dfEaseLibrary::Linear(2, 7, 1.5f), 7},
        {"Linear clamps below", dfEaseLibrary::Linear(2, 7, -1), 2},
        {"QuadIn extrapolates", dfEaseLibrary::QuadIn(2, 7, 1.5f), 2 + 2.25f * 5},
        {"Spring clamps", dfEaseLibrary::Spring(2, 7, 3), 7},
        {"Bounce at 1", dfEaseLibrary::Bounce(-3, 100, 1), 100},
        {"SineOut at 1", dfEaseLibrary::SineOut(-3, 100, 1), 100},
        {"BackInOut at 1", dfEaseLibrary::BackInOut(-3, 100, 1), 100},
    };
    // Equality is exact on purpose: a curve that ends one rounding step away from its target
    // fails.
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    // The back curves leave the range by about a tenth of the span.
    EXPECT_LT(dfEaseLibrary::BackIn(0, 10, 0.3f), -0.5f);
    // BackOut mirrors BackIn: about 10.8 here, against about -0.8 for BackIn at 0.3.
    EXPECT_GT(dfEaseLibrary::BackOut(0, 10, 0.7f), 10.5f);
    // A NaN progress takes the second half of an in-out curve and comes out as NaN, without raising.
    EXPECT_TRUE(std::isnan(dfEaseLibrary::QuadInOut(2, 7, std::nanf(""))));
}

TEST_F(Easing, GetFunctionMakesANewDelegateAndRefusesUndefinedStyles)
{
    // The numbers just past either end of the defined styles, 0 to 26.
    for (int32_t bad : {27, -1})
    {
        try
        {
            dfEaseLibrary::GetFunction(static_cast<dfEaseStyle>(bad));
            // Reached only when nothing was raised; the failure is not fatal, so the other number
            // is still tried.
            ADD_FAILURE() << bad << " gave a function";
        }
        catch (const managed::ThrownException& e)
        {
            EXPECT_TRUE(managed::Is<managed::NotImplementedException>(e.GetException())) << e.what();
        }
    }
    Ref<dfEaseFunction> first = dfEaseLibrary::GetFunction(dfEaseStyle::CubicInOut);
    Ref<dfEaseFunction> second = dfEaseLibrary::GetFunction(dfEaseStyle::CubicInOut);
    ASSERT_TRUE(first && second);
    // Two requests give distinct objects that compute the same curve.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(Bits(first->Invoke(1, 9, 0.3f)), Bits(second->Invoke(1, 9, 0.3f)));
    EXPECT_EQ(first->GetClass()->GetFullName(), "dfEaseFunction");
}

TEST_F(Easing, AngleLerpTakesTheShortWayAndPunchIsZeroAtItsEnds)
{
    // From 350 to 10 the short way is +20, so halfway is 360; the result is not wrapped back to 0.
    // From 10 to 350 it is -20, which gives 0. A difference of 90 is already the short way.
    EXPECT_EQ(dfEaseLibrary::AngleLerp(350, 10, 0.5f), 360.0f);
    EXPECT_EQ(dfEaseLibrary::AngleLerp(10, 350, 0.5f), 0.0f);
    EXPECT_EQ(dfEaseLibrary::AngleLerp(10, 100, 0.5f), 55.0f);
    // The period is 0.3, so progress 1 falls three and a third periods in, where the sine is not
    // zero. With an amplitude of 1e30 even the decayed remainder would be huge, so an exact 0
    // shows that the end does not come from the plain formula.
    for (float amplitude : {1.0f, -4.0f, 1e30f})
    {
        EXPECT_EQ(dfEaseLibrary::Punch(amplitude, 0), 0.0f) << amplitude;
        EXPECT_EQ(dfEaseLibrary::Punch(amplitude, 1), 0.0f) << amplitude;
    }
    // A quarter and three quarters of the first period: the peaks, decayed by 2^(-10 t).
    EXPECT_NEAR(dfEaseLibrary::Punch(2, 0.075f), 2 * std::pow(2.0, -0.75), 1e-6);
    // 0.225 is three quarters of 0.3, where the sine is -1: -2 x 2^-2.25 is about -0.42. The
    // tolerance allows for float rounding in the sine and the power.
    EXPECT_NEAR(dfEaseLibrary::Punch(2, 0.225f), -2 * std::pow(2.0, -2.25), 1e-6);
}

} // namespace easing_tests
