// The managed Quaternion: its own arithmetic, and what it hands the engine (fake bindings record the arguments).
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/QuaternionCalls.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <cmath>
#include <limits>

using namespace VelmoEngine;

namespace
{
const float kQuaternionNaN = std::numeric_limits<float>::quiet_NaN();

// Compares bit patterns, not values: 0.0f and -0.0f count as different, and a result that is off
// by one rounding step fails. The message prints decimals, which may look alike even when the bits
// differ.
void ExpectBits(float expected, float actual, const char* what)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(expected), std::bit_cast<uint32_t>(actual))
        << what << ": expected " << expected << ", got " << actual;
}

// The fakes copy their arguments here because the caller's vectors may be gone by the time a test
// looks. Nothing resets these between tests, so read them only after a call that fills them.
Vector3 g_Received;
Vector3 g_ReceivedUp;
// The answer (1, 2, 3, 4) is no unit quaternion, so a caller that normalised or recomputed the
// result would be noticed.
void FakeFromEulerRad(const Vector3* euler, Quaternion* value)
{
    g_Received = *euler;
    *value = {1.0f, 2.0f, 3.0f, 4.0f};
}
void FakeLookRotation(const Vector3* forward, const Vector3* up, Quaternion* value)
{
    g_Received = *forward;
    g_ReceivedUp = *up;
    *value = {0.0f, 0.0f, 0.0f, 1.0f};
}
// Ignores the quaternion and answers fixed radians, so the test sees only the conversion to
// degrees.
void FakeToEulerRad(const Quaternion*, Vector3* value)
{
    *value = {1.0f, -0.5f, 3.14159274f};
}

// Used by the tests that reach engine calls, managed strings or managed exceptions; pure
// arithmetic runs as plain TEST. The suite has a name of its own because GoogleTest does not allow
// TEST and TEST_F in one suite.
class QuaternionTest : public ::testing::Test
{
protected:
    Tests::FakeEngine engine;
};

TEST(Quaternion, InequalityIsTheDotProductAgainst0_99999899)
{
    const Quaternion q{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    const Quaternion minusQ{-q.x, -q.y, -q.z, -q.w};
    const Quaternion half{0.0f, 0.0f, 0.0f, 0.5f};
    const Quaternion nan{kQuaternionNaN, 0.0f, 0.0f, 1.0f};
    // Dots on both sides of the threshold: 0.99999899 is unequal, the next float above it equal.
    const float atThreshold = 0.99999899f;
    // The dot product of the identity with (0, 0, 0, w) is w itself, so these two neighbouring
    // floats hit the threshold exactly, with no rounding in between.
    const float above = std::nextafter(atThreshold, 2.0f);
    struct Case { Quaternion a, b; bool unequal; };
    const Case cases[] = {
        {Quaternion::get_identity(), Quaternion::get_identity(), false},
        {q, q, false},
        {q, minusQ, true},                   // the same rotation, dot -1
        {half, half, true},                  // dot 0.25: a non-unit quaternion unequal to itself
        {Quaternion{}, Quaternion{}, true},  // the default value too
        {nan, nan, false},                   // NaN compares false
        {Quaternion::get_identity(), Quaternion{0, 0, 0, atThreshold}, true},
        {Quaternion::get_identity(), Quaternion{0, 0, 0, above}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quaternion::op_Inequality(c.a, c.b), c.unequal)
            << c.a.x << "," << c.a.y << "," << c.a.z << "," << c.a.w << " / " << c.b.w;
    // Equals goes by components and takes NaN as equal to NaN, while op_Inequality goes by the dot
    // product. For nan both call the value equal to itself, but by different ways.
    EXPECT_TRUE(nan.Equals(nan));
    EXPECT_FALSE(q.Equals(minusQ));
}

TEST(Quaternion, ProductsAndRotationWithRoundedIntermediates)
{
    const Quaternion id = Quaternion::get_identity();
    const Quaternion q{0.1f, 0.2f, 0.3f, 0.9f};
    const Quaternion product = Quaternion::op_Multiply(id, q);
    EXPECT_TRUE(product.Equals(q));
    const Vector3 p{1.5f, -2.25f, 7.0f};
    const Vector3 same = Quaternion::op_Multiply(id, p);
    ExpectBits(p.x, same.x, "x");
    ExpectBits(p.y, same.y, "y");
    ExpectBits(p.z, same.z, "z");

    // Independently: each intermediate a float, each component one double expression.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    // The order of rounding matters: each product is formed in double and rounded to float once,
    // for example zz = 0.3 * 0.6, about 0.18. Doing it all in float, or all in double, can change
    // the last bit, and ExpectBits would then fail.
    const float xx = float(double(q.x) * x2), yy = float(double(q.y) * y2), zz = float(double(q.z) * z2);
    const float xy = float(double(q.x) * y2), xz = float(double(q.x) * z2), yz = float(double(q.y) * z2);
    const float wx = float(double(q.w) * x2), wy = float(double(q.w) * y2), wz = float(double(q.w) * z2);
    const Vector3 v{0.3f, 0.7f, -1.1f};
    const Vector3 r = Quaternion::op_Multiply(q, v);
    // The sums stay in double until the single cast at the end; the casts to double keep yy + zz
    // from being rounded as a float first.
    ExpectBits(float((1.0 - (double(yy) + zz)) * v.x + (double(xy) - wz) * v.y + (double(xz) + wy) * v.z), r.x, "x");
    ExpectBits(float((double(xy) + wz) * v.x + (1.0 - (double(xx) + zz)) * v.y + (double(yz) - wx) * v.z), r.y, "y");
    ExpectBits(float((double(xz) - wy) * v.x + (double(yz) + wx) * v.y + (1.0 - (double(xx) + yy)) * v.z), r.z, "z");
    // Not normalised first: (2, 0, 0, 0) gives y' = (1 - 8) y.
    const Vector3 scaled = Quaternion::op_Multiply(Quaternion{2.0f, 0.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f});
    // x2 is 4 and xx is 2 * 4 = 8, so y' = 1 - 8 = -7. With the quaternion normalised to (1, 0, 0,
    // 0) xx would be 2 and y' would be -1.
    EXPECT_EQ(scaled.y, -7.0f);
}

TEST(Quaternion, HashTextAndEquality)
{
    const Quaternion q{1.0f, -0.0f, 2.5f, kQuaternionNaN};
    // The hash joins x unshifted, y shifted left by 2, z right by 2 and w right by 1. The left
    // shift is done on unsigned bits and drops the sign of y: 0x80000000 << 2 is 0 in 32 bits, so
    // -0.0f adds nothing there.
    const int32_t h = [](float f) { return std::bit_cast<int32_t>(f); }(1.0f) ^
                      static_cast<int32_t>(std::bit_cast<uint32_t>(-0.0f) << 2) ^
                      (std::bit_cast<int32_t>(2.5f) >> 2) ^ (std::bit_cast<int32_t>(kQuaternionNaN) >> 1);
    EXPECT_EQ(q.GetHashCode(), h);
    EXPECT_TRUE((Quaternion{0, 0, 0, 0}).Equals(Quaternion{-0.0f, 0, 0, 0}));
    // Here -0.0f stands in x, which is not shifted, so its sign bit reaches the hash. Two
    // quaternions that are Equal can therefore have different hash codes.
    EXPECT_NE((Quaternion{0, 0, 0, 0}).GetHashCode(), (Quaternion{-0.0f, 0, 0, 0}).GetHashCode());
}

TEST_F(QuaternionTest, TextHasOneDecimalPerComponent)
{
    // 0.25 is exact in binary, so this is a true tie: it rounds away from zero to 0.3, where
    // rounding to even would give 0.2. A million is written out without an exponent.
    EXPECT_EQ((Quaternion{0.25f, -1.0f, 1e6f, 0.0f}).ToString()->ToUtf8(), "(0.3, -1.0, 1000000.0, 0.0)");
}

TEST_F(QuaternionTest, EulerPassesRadiansAndEulerAnglesGivesDegrees)
{
    // The fakes must be registered before the first call below, since Euler and get_eulerAngles
    // get their results from them.
    EngineCall::RegisterEngineCall(EngineCall::Quaternion_INTERNAL_CALL_Internal_FromEulerRad, &FakeFromEulerRad);
    EngineCall::RegisterEngineCall(EngineCall::Quaternion_INTERNAL_CALL_Internal_ToEulerRad, &FakeToEulerRad);
    const Quaternion answer = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    EXPECT_TRUE(answer.Equals(Quaternion{1, 2, 3, 4}));
    ExpectBits(0.0f, g_Received.x, "x");
    ExpectBits(1.57079637f, g_Received.y, "y");
    ExpectBits(0.0f, g_Received.z, "z");
    Quaternion::Euler(Vector3{180.0f, -45.0f, 1.0f});
    ExpectBits(3.14159274f, g_Received.x, "x");
    // The product is formed in double and rounded once. One degree, in the next check, yields the
    // conversion factor itself.
    ExpectBits(float(-45.0 * double(0.0174532924f)), g_Received.y, "y");
    ExpectBits(0.0174532924f, g_Received.z, "z");

    // The identity plays no part in the answer: the fake writes (1, -0.5, pi), so x comes out as
    // the bare factor from radians to degrees.
    const Vector3 degrees = Quaternion::get_identity().get_eulerAngles();
    ExpectBits(57.2957802f, degrees.x, "x");
    ExpectBits(float(-0.5 * double(57.2957802f)), degrees.y, "y");
    ExpectBits(float(double(3.14159274f) * double(57.2957802f)), degrees.z, "z");
}

TEST_F(QuaternionTest, LookRotationPassesUp)
{
    EngineCall::RegisterEngineCall(EngineCall::Quaternion_INTERNAL_CALL_LookRotation, &FakeLookRotation);
    Quaternion::LookRotation(Vector3{3.0f, 4.0f, 5.0f});
    EXPECT_EQ(g_Received.x, 3.0f);
    EXPECT_EQ(g_Received.z, 5.0f);
    // The call above gave only a forward vector, so this up vector of (0, 1, 0) is filled in by
    // the overload itself.
    EXPECT_EQ(g_ReceivedUp.x, 0.0f);
    EXPECT_EQ(g_ReceivedUp.y, 1.0f);
    EXPECT_EQ(g_ReceivedUp.z, 0.0f);
}
} // namespace

// Matrix4x4: element numbering, its index exception, transforms and equality.
namespace
{
// Gives each element its column-major number plus one, so a mixed-up row and column shows in the
// value. For example m12 is row 1 of column 2, number 1 + 2 * 4 = 9, and holds 10.
Matrix4x4 Numbered()
{
    Matrix4x4 m;
    // The order of this list defines the numbering: the row runs fastest, then the column.
    // Swapping two entries would change the expected values in the tests below.
    float* fields[16] = {&m.m00, &m.m10, &m.m20, &m.m30, &m.m01, &m.m11, &m.m21, &m.m31,
                         &m.m02, &m.m12, &m.m22, &m.m32, &m.m03, &m.m13, &m.m23, &m.m33};
    for (int n = 0; n < 16; ++n)
        *fields[n] = float(n + 1);
    return m;
}

TEST_F(QuaternionTest, MatrixItemsAreNumberedColumnMajorAndOnlyTheNumberIsTested)
{
    const Matrix4x4 m = Numbered();
    EXPECT_EQ(m.get_Item(0), 1.0f);
    EXPECT_EQ(m.get_Item(15), 16.0f);
    EXPECT_EQ(m.get_Item(1, 2), m.m12);
    EXPECT_EQ(m.get_Item(4, 0), m.m01);  // no exception: number 4 is (0, 1)
    const Vector4 column = m.GetColumn(3);
    EXPECT_EQ(column.x, 13.0f);
    EXPECT_EQ(column.w, 16.0f);
    // Row 0 with column 4 gives number 16, and row -1 with column 0 gives -1. Column 0x40000000
    // times 4 is 2^32, which would wrap to item 0 in 32 bits; it must throw all the same.
    const std::function<void()> bad[] = {
        [&] { m.get_Item(16); }, [&] { m.get_Item(-1); }, [&] { m.get_Item(0, 4); }, [&] { m.get_Item(-1, 0); },
        [&] { m.get_Item(0, 0x40000000); }, [&] { m.GetColumn(4); },
    };
    for (const auto& call : bad)
        EXPECT_THROW(call(), managed::ThrownException);
}

TEST(Matrix4x4, TransformsProductsAndEquality)
{
    const Matrix4x4 m = Numbered();
    EXPECT_TRUE(Matrix4x4::op_Multiply(Matrix4x4::get_identity(), m).Equals(m));
    EXPECT_TRUE(Matrix4x4::op_Multiply(m, Matrix4x4::get_identity()).Equals(m));
    const Vector3 p = Matrix4x4{}.MultiplyPoint(Vector3{1, 2, 3});  // 0 times the infinite 1 / 0
    EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z));

    const Vector3 v{1, 2, 3};
    const Vector3 a = m.MultiplyPoint3x4(v), d = m.MultiplyVector(v);
    // MultiplyPoint3x4 adds the translation column: 1 + 10 + 27 + 13 = 51. MultiplyVector leaves
    // it out and gives 38.
    EXPECT_EQ(a.x, 1 * 1 + 5 * 2 + 9 * 3 + 13.0f);
    EXPECT_EQ(d.x, 1 * 1 + 5 * 2 + 9 * 3.0f);
    EXPECT_EQ(a.z, 3 * 1 + 7 * 2 + 11 * 3 + 15.0f);
    const Vector3 projected = m.MultiplyPoint(v);  // w = 4 + 16 + 36 + 16 = 72
    // The point is multiplied by the reciprocal of w, already rounded to float, and not divided by
    // w: 51 * (1 / 72), about 0.708. A direct division could differ in the last bit.
    EXPECT_EQ(projected.x, float(double(a.x) * double(1.0f / 72.0f)));

    Matrix4x4 nan = m;
    nan.m23 = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(nan.Equals(nan));
    EXPECT_FALSE(nan.Equals(m));
    Matrix4x4 minusZero{};
    minusZero.m00 = -0.0f;
    EXPECT_TRUE(minusZero.Equals(Matrix4x4{}));
    // As with the quaternion, -0.0f equals 0.0f but hashes differently, so equal matrices need not
    // share a hash code.
    EXPECT_NE(minusZero.GetHashCode(), Matrix4x4{}.GetHashCode());
}

TEST_F(QuaternionTest, MatrixTextIsInRowOrder)
{
    // The text runs along the rows although the numbering runs down the columns: the first line is
    // m00, m01, m02, m03, that is 1, 5, 9, 13. Tabs stand between elements, and the last row ends
    // with a newline too.
    EXPECT_EQ(Numbered().ToString()->ToUtf8(), "1.00000\t5.00000\t9.00000\t13.00000\n2.00000\t6.00000\t10.00000\t14.00000\n"
                                               "3.00000\t7.00000\t11.00000\t15.00000\n4.00000\t8.00000\t12.00000\t16.00000\n");
}
} // namespace
