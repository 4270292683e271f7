/*
 * Pins the exact float results, tolerances, hashes, texts and managed-object behaviour of Vector2,
 * Vector3 and Vector4, with a few checks of related value types such as Color and Bounds. Many
 * tests walk a table and push each row through several entry points, so the static, member and
 * operator forms have to agree. Same compares bits where the sign of zero matters, because the
 * vectors' own Equals treats 0 and -0 as equal. The tests that look up classes, box values or fill
 * collections call RegisterEngineApiImage first; the arithmetic tests run without it.
 */
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>

using namespace VelmoEngine;

namespace vector_tests {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// Same bits per component (NaN equals NaN, -0 differs from 0).
::testing::AssertionResult Same(const Vector3& expected, const Vector3& actual)
{
    const float e[] = {expected.x, expected.y, expected.z};
    const float v[] = {actual.x, actual.y, actual.z};
    // Only NaN differs from itself, so two NaNs pass even when their payload bits differ. The
    // first mismatch ends the loop, so later components go unreported.
    for (int i = 0; i < 3; ++i)
        if (Bits(e[i]) != Bits(v[i]) && !(e[i] != e[i] && v[i] != v[i]))
            return ::testing::AssertionFailure() << "component " << i << ": expected " << e[i] << ", got " << v[i];
    return ::testing::AssertionSuccess();
}

// A null string becomes "<null>", so it fails a text comparison readably instead of being
// dereferenced.
std::string Text(const managed::Ref<managed::String>& s)
{
    return s ? s->ToUtf8() : "<null>";
}

// Runs f and returns the class of the managed exception it raises, or nullptr when it returns
// normally. Callers compare the pointer with ClassOf, which demands that exact class rather than a
// base of it. Other C++ exceptions pass through to the test framework.
template <typename F>
const managed::Class* RaisedClass(F&& f)
{
    try
    {
        f();
    }
    catch (const managed::ThrownException& e)
    {
        return e.GetException()->GetClass();
    }
    return nullptr;
}

// The components are packed floats with no padding. DeclaredInTheImage expects the same 8, 12 and
// 16 bytes from the managed classes, so a layout change has to keep both in step.
static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(offsetof(Vector3, z) == 8 && offsetof(Vector4, w) == 12);

TEST(Vector, Normalising)
{
    // Input whose magnitude is not above the threshold becomes zero instead of being divided. A
    // NaN magnitude is not above it either, hence zero for the NaN row. For {3, 0, 4} the
    // magnitude is 5, giving 0.6 and 0.8.
    const struct
    {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-5f, 0, 0}, {0, 0, 0}},     // magnitude 9.99999975e-06 is not above the threshold
        {{2e-5f, 0, 0}, {1, 0, 0}},
        {{kNaNf, 1, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Same(c.out, Vector3::Normalize(c.in))) << c.in.x;
        EXPECT_TRUE(Same(c.out, c.in.get_normalized())) << c.in.x;
        Vector3 inPlace = c.in;
        inPlace.Normalize();
        EXPECT_TRUE(Same(c.out, inPlace)) << c.in.x;
        // Reuses the rows in two dimensions by dropping y. This holds because the rows with a
        // nonzero y expect 0 in both x and z: {0, -2, 0} becomes (0, 0), which stays (0, 0). A new
        // row must keep to that.
        const Vector2 v2 = Vector2(c.in.x, c.in.z).get_normalized();
        EXPECT_TRUE(Same({c.out.x, c.out.z, 0}, Vector2::op_Implicit(v2))) << c.in.x;
    }
}

TEST(Vector, ToleranceComparisonAndEquals)
{
    // The operators compare the squared distance with the threshold: 0.000005 squared is 2.5e-11
    // and counts as equal, while a distance exactly on the threshold counts as unequal. Both
    // results are listed because NaN makes both operators false, so one is not the negation of the
    // other.
    const struct
    {
        Vector3 a, b;
        bool equal, unequal;
    } cases[] = {
        {{0, 0, 0}, {0.00001f, 0, 0}, false, true}, // 9.99999944e-11 is the threshold itself
        {{0, 0, 0}, {0.000005f, 0, 0}, true, false},
        {{kNaNf, 0, 0}, {kNaNf, 0, 0}, false, false},
        {{1, 2, 3}, {1, 2, 3}, true, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Vector3::op_Equality(c.a, c.b), c.equal) << c.b.x;
        EXPECT_EQ(Vector3::op_Inequality(c.a, c.b), c.unequal) << c.b.x;
        const Vector2 a2(c.a.x, c.a.y), b2(c.b.x, c.b.y);
        EXPECT_EQ(Vector2::op_Equality(a2, b2), c.equal) << c.b.x;
        EXPECT_EQ(Vector2::op_Inequality(a2, b2), c.unequal) << c.b.x;
        // Only inequality is checked for Vector4; DeclaredInTheImage expects no op_Equality on
        // that class.
        EXPECT_EQ(Vector4::op_Inequality(Vector4::op_Implicit(c.a), Vector4::op_Implicit(c.b)), c.unequal);
    }
    // Equals has no tolerance, unlike the operators: 3.0000002f is the next float after 3 and
    // already differs. It also accepts NaN against NaN. Since 0 equals -0 while their hashes
    // differ, a hash lookup can miss a key that Equals would accept.
    const Vector3 nan(kNaNf, 0, 0);
    EXPECT_TRUE(nan.Equals(nan));
    EXPECT_TRUE(Vector4(0, 0, kNaNf, 0).Equals(Vector4(0, 0, kNaNf, 0)));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(Vector3(1, 2, 3.0000002f)));
    EXPECT_TRUE(Vector2(0, 0).Equals(Vector2(-0.0f, 0)));
    EXPECT_NE(Vector2(0, 0).GetHashCode(), Vector2(-0.0f, 0).GetHashCode());
}

TEST(Vector, Hashes)
{
    // Most rows set a single component to show its share of the hash: x unshifted, y shifted left
    // by 2, z right by 2, w right by 1, joined by XOR. 0x3f800000 << 2 is 0xfe000000, so
    // Vector2(1, 1) gives 0x3f800000 ^ 0xfe000000 = 0xc1800000.
    const int32_t one = std::bit_cast<int32_t>(1.0f); // 0x3f800000
    EXPECT_EQ(Vector3(0, 0, 1).GetHashCode(), one >> 2);
    EXPECT_EQ(Vector3(0, 1, 0).GetHashCode(), static_cast<int32_t>(0xfe000000u)); // into the sign bit
    EXPECT_EQ(Vector3(-0.0f, 0, 0).GetHashCode(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Vector3(0, 0, -0.0f).GetHashCode(), static_cast<int32_t>(0xe0000000u)); // arithmetic shift
    EXPECT_EQ(Vector2(1, 1).GetHashCode(), one ^ static_cast<int32_t>(0xfe000000u));
    EXPECT_EQ(Vector4(0, 0, 0, 1).GetHashCode(), one >> 1);
    // Color shares Vector4's hash and comparison.
    EXPECT_EQ(Color(1, 2, 3, 4).GetHashCode(), Vector4(1, 2, 3, 4).GetHashCode());
}

TEST(Vector, LerpAngleAndDistance)
{
    // Lerp clamps t to 0..1, so 2 lands on b and -1 on a. At 0.5 the x component is 1 + 4 * 0.5 =
    // 3. A NaN t survives the clamp and spreads to every component.
    const Vector3 a(1, 2, 3), b(5, -2, 7);
    EXPECT_TRUE(Same(b, Vector3::Lerp(a, b, 2)));
    EXPECT_TRUE(Same(a, Vector3::Lerp(a, b, -1)));
    EXPECT_TRUE(Same({3, 0, 5}, Vector3::Lerp(a, b, 0.5f)));
    EXPECT_TRUE(Same({kNaNf, kNaNf, kNaNf}, Vector3::Lerp(a, b, kNaNf)));
    const Vector2 l2 = Vector2::Lerp({0, 0}, {2, 4}, kNaNf);
    EXPECT_TRUE(l2.x != l2.x && l2.y != l2.y);
    const Vector4 l4 = Vector4::Lerp({0, 0, 0, 0}, {4, 4, 4, 4}, 3);
    EXPECT_TRUE(l4.Equals({4, 4, 4, 4}));

    // A zero vector has no direction; it normalises to zero, the dot product is 0, and the angle
    // comes out as 90 degrees.
    EXPECT_EQ(Vector3::Angle({0, 0, 0}, {1, 0, 0}), 90.0f);
    EXPECT_EQ(Vector2::Angle({1, 0}, {0, 0}), 90.0f);
    // The product is formed in double and rounded to float once, to match the result bit for bit.
    // The length of 3 has no influence on the angle.
    EXPECT_EQ(Vector3::Angle({1, 0, 0}, {-3, 0, 0}), static_cast<float>(3.14159274101257324 * 57.2957802f));
    EXPECT_EQ(Vector3::Angle({1, 0, 0}, {0, 5, 0}), 90.0f);
    EXPECT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
    EXPECT_EQ(Vector2::Distance({1, 1}, {4, 5}), 5.0f);
    EXPECT_TRUE(Same({-3, 6, -3}, Vector3::Cross({1, 2, 3}, {4, 5, 6})));
}

TEST(Vector, IndexersThrowAndWriteNothing)
{
    const managed::Class* outOfRange = managed::ClassOf<managed::IndexOutOfRangeException>();
    Vector3 v(1, 2, 3);
    EXPECT_EQ(v.get_Item(2), 3.0f);
    v.set_Item(1, 7);
    EXPECT_TRUE(Same({1, 7, 3}, v));
    // Covers the values just outside 0..2 and the lowest int, which a check of the upper bound
    // alone would let through.
    for (int32_t bad : {-1, 3, INT32_MIN})
    {
        EXPECT_EQ(RaisedClass([&] { (void)v.get_Item(bad); }), outOfRange) << bad;
        EXPECT_EQ(RaisedClass([&] { v.set_Item(bad, 9); }), outOfRange) << bad;
    }
    // The 9 from the failed writes must not appear anywhere, so the index has to be checked before
    // anything is stored.
    EXPECT_TRUE(Same({1, 7, 3}, v));
    Vector2 w(4, 5);
    EXPECT_EQ(w.get_Item(1), 5.0f);
    EXPECT_EQ(RaisedClass([&] { (void)w.get_Item(2); }), outOfRange);
    EXPECT_EQ(RaisedClass([&] { w.set_Item(-1, 9); }), outOfRange);
    EXPECT_TRUE(w.Equals({4, 5}));
}

TEST(Vector, ToStringTexts)
{
    // 0.25 is exact in binary and therefore a true tie: it rounds away from zero to 0.3, where
    // half-to-even would give 0.2. Values that round to zero lose their minus sign, and large ones
    // keep seven significant digits followed by zeros.
    EXPECT_EQ(Text(Vector2(1, 0.25f).ToString()), "(1.0, 0.3)");
    EXPECT_EQ(Text(Vector3(kNaNf, -0.0f, 1e9f).ToString()), "(NaN, 0.0, 1000000000.0)");
    EXPECT_EQ(Text(Vector3(-0.04f, -2.5f, 3.40282347e38f).ToString()),
              "(0.0, -2.5, 340282300000000000000000000000000000000.0)");
    EXPECT_EQ(Text(Vector4(1, 2, 3, -4.75f).ToString()), "(1.0, 2.0, 3.0, -4.8)");
}

// Evaluated in float at every step, the way double evaluation must not do it.
float FloatDot(float a, float b, float c, float d)
{
    // volatile forces each product to be stored as a float, so the compiler can neither keep extra
    // precision nor fuse the multiplication with the addition.
    volatile float ac = a * c;
    volatile float bd = b * d;
    return ac + bd;
}

float FloatLerp(float a, float b, float t)
{
    volatile float difference = b - a;
    volatile float scaled = difference * t;
    return a + scaled;
}

TEST(Vector, DoubleEvaluationRoundsOnce)
{
    // Found by searching reciprocals (a = 1/i ...) for results where the two evaluations differ.
    const struct
    {
        float a, b, c, d, expected;
    } dots[] = {
        {0x1p+0f, 0x1.745d18p-4f, 0x1.8p+0f, 0x1.666666p-1f, 0x1.904a7ap+0f},
        {0x1.555556p-2f, 0x1.c71c72p-4f, 0x1.8p-1f, 0x1.cp-1f, 0x1.638e3ap-2f},
        {0x1.555556p-2f, 0x1.745d18p-5f, 0x1.8p-1f, 0x1.555556p-2f, 0x1.0f83e2p-2f},
    };
    for (const auto& c : dots)
    {
        // A product of two 24-bit float significands fits in a double's 53 bits, so both products
        // are exact and precision is lost only from the sum on. The first row is 1 * 1.5 + 1/11 *
        // 0.7, about 1.5636.
        EXPECT_EQ(Vector2::Dot({c.a, c.b}, {c.c, c.d}), c.expected);
        EXPECT_EQ(Vector3::Dot({c.a, c.b, 0}, {c.c, c.d, 0}), c.expected);
        // Guards the table: a row on which float evaluation gave the same answer would prove
        // nothing.
        EXPECT_NE(FloatDot(c.a, c.b, c.c, c.d), c.expected);
    }
    const struct
    {
        float a, b, t, expected;
    } lerps[] = {
        {0x1.24924ap-4f, 0x1.4p-2f, 0x1.af286cp-5f, 0x1.588a96p-4f},
        {0x1.c71c72p-5f, 0x1p-2f, 0x1.642c86p-5f, 0x1.062efep-4f},
        {0x1.2f684cp-5f, 0x1.611a7cp-3f, 0x1p-5f, 0x1.52105ap-5f},
    };
    for (const auto& c : lerps)
    {
        EXPECT_EQ(Vector3::Lerp({c.a, 0, 0}, {c.b, 0, 0}, c.t).x, c.expected);
        EXPECT_NE(FloatLerp(c.a, c.b, c.t), c.expected);
    }
}

TEST(Vector, DeclaredInTheImage)
{
    RegisterEngineApiImage();
    managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const struct
    {
        const char* name;
        size_t size;
        // 2 means both comparison operators are declared, 1 means op_Inequality alone.
        int comparisons;
    } types[] = {{"Vector2", 8, 2}, {"Vector3", 12, 2}, {"Vector4", 16, 1}};
    for (const auto& t : types)
    {
        const managed::Class* klass = image->FindClass("VelmoEngine", t.name);
        ASSERT_NE(klass, nullptr) << t.name;
        EXPECT_EQ(klass->GetRecordSize(), t.size);
        EXPECT_NE(klass->FindField("x"), nullptr);
        EXPECT_EQ(klass->FindMethod("op_Equality", 2, 0) != nullptr, t.comparisons == 2) << t.name;
        EXPECT_NE(klass->FindMethod("op_Inequality", 2, 0), nullptr) << t.name;
    }
    const managed::Class* vector3 = image->FindClass("VelmoEngine", "Vector3");
    Vector3 a(0, 0, 0), b(0.000005f, 0, 0);
    const managed::Value args[] = {managed::Value::Record(&a, vector3), managed::Value::Record(&b, vector3)};
    managed::Value result;
    // Calls the operator through the class description. The squared distance is 2.5e-11, so true
    // shows that the tolerant operator was reached; an exact comparison would give false.
    ASSERT_TRUE(vector3->FindMethod("op_Equality", 2, 0)->Invoke(nullptr, args, &result));
    EXPECT_TRUE(result.boolean);
}

TEST(Vector, EqualsTakesAnObjectAndBoxesAreTheValues)
{
    RegisterEngineApiImage();
    using managed::Box;
    using managed::Ref;
    const Vector3 v(1, 2, 3);
    Vector3 nan(kNaNf, 0, 0);
    struct Case
    {
        const char* name;
        std::function<bool()> equals;
        bool expected;
    };
    // The class has to match before the values count: the Vector4 in the second row starts with
    // the same three floats as v, and the Quaternion row holds the same four floats as its
    // Vector4, yet both are unequal.
    const Case cases[] = {
        {"null", [&] { return v.Equals(Ref<managed::Object>()); }, false},
        {"another class", [&] { return v.Equals(Box(Vector4(1, 2, 3, 0))); }, false},
        {"a boxed scalar", [&] { return Vector2(1, 0).Equals(Box(1.0f)); }, false},
        {"the same value", [&] { return v.Equals(Box(Vector3(1, 2, 3))); }, true},
        {"another value", [&] { return v.Equals(Box(Vector3(1, 2, 4))); }, false},
        {"NaN equals NaN", [&] { return nan.Equals(Box(nan)); }, true},
        {"0 and -0", [&] { return Vector2(0, 0).Equals(Box(Vector2(-0.0f, 0))); }, true},
        {"Vector4", [&] { return Vector4(1, 2, 3, 4).Equals(Box(Vector4(1, 2, 3, 4))); }, true},
        {"Quaternion", [&] { return Quaternion{0, 0, 0, 1}.Equals(Box(Quaternion{0, 0, 0, 1})); }, true},
        {"Quaternion and Vector4", [&] { return Quaternion{0, 0, 0, 1}.Equals(Box(Vector4(0, 0, 0, 1))); }, false},
        {"Color", [&] { return Color(1, 0, 0, 1).Equals(Box(Color(1, 0, 0, 1))); }, true},
        {"Rect", [&] { return Rect(0, 0, 2, 2).Equals(Box(Rect(0, 0, 2, 3))); }, false},
        {"Bounds", [&] { return Bounds(v, v).Equals(Box(Bounds(v, v))); }, true},
        {"Matrix4x4", [&] { return Matrix4x4::get_identity().Equals(Box(Matrix4x4::get_identity())); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.equals(), c.expected);
    }
    // (0, 0) and (-0, 0) are equal, but their hashes differ, boxed as unboxed.
    EXPECT_NE(Vector2(0, 0).GetHashCode(), Vector2(-0.0f, 0).GetHashCode());
    EXPECT_NE(managed::BoxHash(Box(Vector2(0, 0)).Get()), managed::BoxHash(Box(Vector2(-0.0f, 0)).Get()));
    EXPECT_TRUE(managed::ObjectsEqual(Box(Vector2(0, 0)).Get(), Box(Vector2(-0.0f, 0)).Get()));

    // A box is a copy of the value's class; composite formatting prints it through its ToString.
    Ref<managed::Object> box = Box(v);
    EXPECT_EQ(box->GetClass()->GetFullName(), "VelmoEngine.Vector3");
    const managed::Value args[] = {managed::Value::FromObject(box), managed::Value::FromObject(Box(u'x'))};
    EXPECT_EQ(Text(managed::Format(managed::String::FromUtf8("{0} {1}").Get(), args)), "(1.0, 2.0, 3.0) x");
    // Normalises the record inside the box, so v keeps (1, 2, 3) while the box now holds about
    // (0.267, 0.535, 0.802). It has to come after the Format check, which expects the original
    // numbers.
    managed::GetBoxedRecord<Vector3>(box.Get())->Normalize();
    EXPECT_TRUE(Same(Vector3(1, 2, 3), v));
    EXPECT_FALSE(managed::Unbox<Vector3>(box)->Equals(v));
}

TEST(Vector, CollectionsCompareAndHashVectorsByEquals)
{
    RegisterEngineApiImage();
    using managed::Box;
    auto list = managed::New<managed::List<Vector3>>();
    list->Add(Vector3(0, 1, 0));
    // The list searches with Equals, so -0 finds the stored 0 although the two vectors hash
    // differently.
    EXPECT_TRUE(list->Contains(Vector3(-0.0f, 1, 0)));
    EXPECT_EQ(list->IndexOf(Vector3(-0.0f, 1, 0)), 0);
    EXPECT_TRUE(list->Remove(Vector3(-0.0f, 1, 0)));
    EXPECT_EQ(list->GetCount(), 0);

    auto costs = managed::New<managed::Dictionary<Vector2, int32_t>>();
    costs->Add(Vector2(1, 2), 10);
    costs->Set(Vector2(3, 4), 20);
    EXPECT_EQ(costs->Get(Vector2(1, 2)), 10);
    EXPECT_FALSE(costs->ContainsKey(Vector2(2, 1)));
    EXPECT_TRUE(costs->Remove(Vector2(3, 4)));
    EXPECT_EQ(costs->GetCount(), 1);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_NE((managed::ClassOf<managed::Dictionary<Vector2, int32_t>>()), nullptr);

    auto table = managed::New<managed::Hashtable>();
    table->Set(Box(Vector2(1, 2)), Box(12));
    // This key is a different box with an equal value, so it replaces the first entry instead of
    // adding a second.
    table->Set(Box(Vector2(1, 2)), Box(21));
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_EQ(managed::Unbox<int32_t>(table->Get(Box(Vector2(1, 2)))), 21);
    // With z = 0 this key has the same hash as Vector2(1, 2), so only the comparison of classes
    // keeps them apart. A missing key yields null.
    EXPECT_EQ(table->Get(Box(Vector3(1, 2, 0))).Get(), nullptr);
}

} // namespace vector_tests
