/*
 * Checks Color and Color32 against fixed expected results: named colours, arithmetic,
 * interpolation, equality, hashes, conversions and texts. Many colour results go through Same,
 * which compares channel bits, so a result off by one float step fails. Cases sit in tables, and a
 * failure prints the row's index or inputs. The last test reaches the types through the registered
 * managed image and invokes an operator there by name.
 */
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Value.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <limits>
#include <string>

using namespace VelmoEngine;

namespace colour_tests {

// NaN compares unequal to itself, so an expected NaN channel has to be matched by its bits, as
// Same does, not with EXPECT_EQ.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Same bits per channel (NaN equals NaN, -0 differs from 0).
::testing::AssertionResult Same(const Color& expected, const Color& actual)
{
    const float e[] = {expected.r, expected.g, expected.b, expected.a};
    const float v[] = {actual.r, actual.g, actual.b, actual.a};
    // Stops at the first channel that differs and reports its index, 0 for r up to 3 for a.
    for (int i = 0; i < 4; ++i)
        if (std::bit_cast<uint32_t>(e[i]) != std::bit_cast<uint32_t>(v[i]))
            return ::testing::AssertionFailure() << "channel " << i << ": expected " << e[i] << ", got " << v[i];
    return ::testing::AssertionSuccess();
}

std::string Text(const managed::Ref<managed::String>& s)
{
    // A null string becomes a visible text, so the comparison fails with a message instead of
    // dereferencing null.
    return s ? s->ToUtf8() : "<null>";
}

TEST(Color, NamedColoursAndConstructors)
{
    EXPECT_TRUE(Same({1, 0.921568632f, 0.0156862754f, 1}, Color::get_yellow()));
    // The quotient is taken in double and rounded to float once; it must give the same float as
    // the literal above.
    EXPECT_EQ(Color::get_yellow().g, static_cast<float>(235.0 / 255.0));
    EXPECT_EQ(Color::get_yellow().b, static_cast<float>(4.0 / 255.0));
    EXPECT_TRUE(Same({0.5f, 0.5f, 0.5f, 1}, Color::get_gray()));
    EXPECT_TRUE(Same({0, 0, 0, 0}, Color::get_clear()));
    // Without arguments alpha is 0 too, unlike the three-argument form below, which fills in 1.
    EXPECT_TRUE(Same({0, 0, 0, 0}, Color()));
    EXPECT_TRUE(Same({0.25f, 0.5f, 0.75f, 1.0f}, Color(0.25f, 0.5f, 0.75f)));  // alpha exactly 1
}

TEST(Color, ArithmeticAndLerp)
{
    const Color white = Color::get_white(), black = Color::get_black(), clear = Color::get_clear();
    struct Case { Color actual, expected; };
    // Lerp limits t to 0..1 first: 1.5 acts as 1 and gives white, -1 acts as 0 and gives black.
    // Only t is limited, not the channels: in the last row a tenth of the way from 0 to -3 stays
    // -0.3.
    const Case cases[] = {
        {Color::op_Addition(white, white), {2, 2, 2, 2}},                  // no clamping, alpha too
        {Color::op_Multiply(white, 0.5f), {0.5f, 0.5f, 0.5f, 0.5f}},       // halves alpha
        {Color::Lerp(black, white, 1.5f), white},                           // t clamped
        {Color::Lerp(black, white, -1.0f), black},
        {Color::Lerp(clear, white, 0.5f), {0.5f, 0.5f, 0.5f, 0.5f}},        // alpha interpolated
        {Color::Lerp(black, white, kNaNf), {kNaNf, kNaNf, kNaNf, kNaNf}},        // NaN passes the clamp
        {Color::Lerp({0, 0, 0, 0}, {3, -3, 1e30f, 1}, 0.1f),
         {0.300000012f, -0.300000012f, 1.00000002e29f, 0.100000001f}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(Same(cases[i].expected, cases[i].actual)) << i;
}

// Lerp evaluated in float, each step stored (volatile: no contraction in this file).
float FloatLerp(float a, float b, float t)
{
    volatile float difference = b - a;
    volatile float step = difference * t;
    return a + step;
}

// Found by comparing FloatLerp with the double evaluation over a grid of channels and t.
TEST(Color, LerpEvaluatesInDouble)
{
    // Inputs where rounding each step to float changes the last digits: from 0.1 to 0 at t = 0.9
    // the double evaluation gives 0.0100000026, the float one 0.0100000054.
    struct Case { float a, b, t, expected, inFloat; };
    const Case cases[] = {
        {0.100000001f, 0.0f, 0.899999976f, 0.0100000026f, 0.0100000054f},
        {0.100000001f, 0.142857149f, 0.899999976f, 0.138571426f, 0.138571441f},
        {0.100000001f, 0.285714298f, 0.300000012f, 0.155714288f, 0.155714303f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Color::Lerp({c.a, c.a, c.a, c.a}, {c.b, 0, 0, c.b}, c.t).r, c.expected) << c.a << " " << c.b;
        EXPECT_EQ(Color::Lerp({c.a, c.a, c.a, c.a}, {c.b, 0, 0, c.b}, c.t).a, c.expected) << c.a << " " << c.b;
        // Keeps the row meaningful: if the float evaluation also gave c.expected, the two checks
        // above could not tell them apart.
        EXPECT_EQ(FloatLerp(c.a, c.b, c.t), c.inFloat) << c.a << " " << c.b;
    }
}

TEST(Color, InequalityHashAndEquals)
{
    struct Case { Color a, b; bool unequal, equals; };
    // op_Inequality has a tolerance on the squared difference, while Equals is exact. In the first
    // row four differences of about 1e-6 square and sum to about 4e-12, so the colours are not
    // unequal, yet Equals is false.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0.500001f, 0.500001f, 0.500001f, 0.500001f}, false, false},
        {{1, 0, 0, 1}, {1, 0, 0, 0.99f}, true, false},
        {{0, 0, 0, 0}, {0.00001f, 0, 0, 0}, true, false},     // squared 1e-10: at the threshold
        {{0, 0, 0, 0}, {0.000005f, 0, 0, 0}, false, false},
        {{kNaNf, 0, 0, 0}, {kNaNf, 0, 0, 0}, false, true},      // NaN: not unequal, yet Equals
        {{0, 0, 0, 0}, {-0.0f, 0, 0, 0}, false, true},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, false, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(Color::op_Inequality(cases[i].a, cases[i].b), cases[i].unequal) << i;
        EXPECT_EQ(cases[i].a.Equals(cases[i].b), cases[i].equals) << i;
    }

    // Bit patterns with shifts: << 2 drops high bits, >> keeps the sign.
    struct Hash { Color c; int32_t hash; };
    // The values fit r ^ (g << 2) ^ (b >> 2) ^ (a >> 1) on the channel bits. For {1, 2, 3, 4} that
    // is 0x3F800000 ^ 0 ^ 0x10100000 ^ 0x20400000 = 0x0FD00000, or 265289728.
    const Hash hashes[] = {
        {{0, 0, 0, 0}, 0},
        {{-0.0f, 0, 0, 0}, -2147483647 - 1},
        {{0, -0.0f, 0, 0}, 0},
        {{0, 0, -0.0f, 0}, -536870912},
        {{1, 2, 3, 4}, 265289728},
        {{0.5f, 0.25f, -1, 0.75f}, 893386752},
    };
    for (const Hash& h : hashes)
        EXPECT_EQ(h.c.GetHashCode(), h.hash) << h.c.r << " " << h.c.g << " " << h.c.b << " " << h.c.a;
}

TEST(Color, ConversionsAndColor32Rounding)
{
    struct ToBytes { Color in; Color32 out; };
    // Each channel is clamped to 0..1, multiplied by 255 and truncated: 0.999 gives 254.745 and so
    // 254.
    const ToBytes toBytes[] = {
        {{1, 0.5f, 0, 0.2f}, {255, 127, 0, 51}},              // 127.5 truncated
        {{1.5f, -0.5f, 0.999f, kNaNf}, {255, 0, 254, 0}},      // clamped; NaN gives 0
        {{1e30f, -1e30f, 0.00392156886f, 0.996078432f}, {255, 0, 1, 254}},
    };
    for (const ToBytes& c : toBytes)
    {
        const Color32 out = Color32::op_Implicit(c.in);
        // The bytes are widened to int so that a failure prints numbers, not characters.
        EXPECT_EQ((std::array<int, 4>{out.r, out.g, out.b, out.a}),
                  (std::array<int, 4>{c.out.r, c.out.g, c.out.b, c.out.a}))
            << c.in.r << " " << c.in.g << " " << c.in.b << " " << c.in.a;
    }

    EXPECT_TRUE(Same({1, 0.501960814f, 0, 1}, Color32::op_Implicit(Color32(255, 128, 0, 255))));
    // 0.5 does not survive the bytes: 127 / 255.
    EXPECT_EQ(Color32::op_Implicit(Color32::op_Implicit(Color(0.5f, 0.5f, 0.5f, 0.5f))).r, 0.498039216f);

    // Going to Vector4 and back neither clamps nor changes a channel. The check of v.y pins g to
    // y, since a round trip alone would also pass with swapped channels.
    const Vector4 v = Color::op_Implicit(Color(1, -2, kNaNf, 4));
    EXPECT_TRUE(Same({1, -2, kNaNf, 4}, Color::op_Implicit(v)));
    EXPECT_EQ(v.y, -2.0f);
}

TEST(Color, ToStringTexts)
{
    EXPECT_EQ(Text(Color(1, 0.5f, 0.25f, 0.0001f).ToString()), "RGBA(1.000, 0.500, 0.250, 0.000)");
    // A negative value that rounds to zero prints without its sign, as -0.0 and -0.0004 show.
    EXPECT_EQ(Text(Color(kNaNf, -0.0f, 1e9f, -0.0004f).ToString()), "RGBA(NaN, 0.000, 1000000000.000, 0.000)");
    // From 7 significant digits: 2.0005f (2.00049996) rounds up.
    EXPECT_EQ(Text(Color(3.40282347e38f, -1.5e-7f, 2.0005f, 0.0005f).ToString()),
              "RGBA(340282300000000000000000000000000000000.000, 0.000, 2.001, 0.001)");
    EXPECT_EQ(Text(Color32(255, 0, 7, 128).ToString()), "RGBA(255, 0, 7, 128)");
}

TEST(Color, DeclaredInTheImage)
{
    // Registration comes first, because the lookup by name below needs the image to exist.
    RegisterEngineApiImage();
    managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* color = image->FindClass("VelmoEngine", "Color");
    const managed::Class* color32 = image->FindClass("VelmoEngine", "Color32");
    ASSERT_NE(color, nullptr);
    ASSERT_NE(color32, nullptr);
    // Four floats take 16 bytes and four byte channels take 4, with no padding or extra field.
    EXPECT_EQ(color->GetRecordSize(), 16u);
    EXPECT_EQ(color32->GetRecordSize(), 4u);
    for (const char* name : {"r", "g", "b", "a"})
    {
        EXPECT_NE(color->FindField(name), nullptr) << name;
        EXPECT_NE(color32->FindField(name), nullptr) << name;
    }

    const managed::Method* unequal = color->FindMethod("op_Inequality", 2, 0);
    ASSERT_NE(unequal, nullptr);
    Color a(1, 0, 0, 1), b(1, 0, 0, 0.99f);
    // The argument values are built from the addresses of a and b, so both must outlive the Invoke
    // call. The pair is the 1 against 0.99 alpha row of the equality table, expected to be
    // unequal.
    const managed::Value args[] = {managed::Value::Record(&a, color), managed::Value::Record(&b, color)};
    managed::Value result;
    ASSERT_TRUE(unequal->Invoke(nullptr, args, &result));
    // The kind is checked as well, since result.boolean only has meaning for a Boolean value.
    EXPECT_EQ(result.kind, managed::ValueKind::Boolean);
    EXPECT_TRUE(result.boolean);
}

} // namespace colour_tests
