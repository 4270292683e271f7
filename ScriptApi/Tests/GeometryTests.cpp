/*
 * Pins down the exact arithmetic of the geometry value types (rectangle, bounds, plane, ray, bone
 * weight), the object lookups of ray hits, and how all of them are declared to the managed side.
 * The value tests are mostly tables of inputs and expected results, compared bit by bit where NaN,
 * negative zero or rounding matter. The hit tests need a fake engine, because a hit stores only
 * its collider and reaches the rigid body and transform through it. The last test reads the
 * registered image, so a change to a field, size or parent class has to be made there too.
 */
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>

using namespace VelmoEngine;
using VelmoEngine::Tests::FakeEngine;
using VelmoEngine::Tests::FakeNode;
using VelmoEngine::Tests::U;

namespace geometry_tests {

// Used wherever a comparison by == and one by Equals must give different answers.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// Same bits per field (NaN equals NaN, -0 differs from 0).
bool SameBits(float a, float b)
{
    // a != a holds only for NaN, so two NaNs match even if their payload bits differ. Comparing
    // bits separates 0x80000000 (-0) from 0, which == would treat as the same.
    return Bits(a) == Bits(b) || (a != a && b != b);
}

::testing::AssertionResult Same(const Rect& expected, const Rect& actual)
{
    if (SameBits(expected.x, actual.x) && SameBits(expected.y, actual.y) &&
        SameBits(expected.width, actual.width) && SameBits(expected.height, actual.height))
        return ::testing::AssertionSuccess();
    // Reports the actual fields on failure, since EXPECT_TRUE alone would print only the
    // expression.
    return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                         << actual.height << ")";
}

::testing::AssertionResult Same(const Vector3& expected, const Vector3& actual)
{
    if (SameBits(expected.x, actual.x) && SameBits(expected.y, actual.y) && SameBits(expected.z, actual.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST(Rect, ContainsKeepsMinimumEdgesInside)
{
    // The maximum edges are outside: x = 10 fails while 9.99 passes. In the inverted rectangle x
    // would have to be at least 5 and below 1, so no point is inside. A comparison with NaN is
    // false, so a NaN in the point or in the size gives outside.
    const Rect square(0, 0, 10, 10);
    const Rect inverted = Rect::MinMaxRect(5, 5, 1, 1);
    const struct
    {
        Rect rect;
        Vector2 point;
        bool inside;
    } cases[] = {
        {square, {0, 0}, true},         {square, {9.99f, 5}, true},     {square, {10, 5}, false},
        {square, {5, 10}, false},       {square, {-0.01f, 5}, false},   {square, {kNaNf, 5}, false},
        {square, {5, kNaNf}, false},    {{0, 0, kNaNf, 10}, {5, 5}, false},
        {inverted, {3, 3}, false},      {inverted, {5, 5}, false},      {inverted, {1, 1}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.rect.Contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
        // The Vector3 form ignores z; 100 is far from anything in the rectangle.
        EXPECT_EQ(c.rect.Contains(Vector3(c.point.x, c.point.y, 100.0f)), c.inside) << c.point.x;
    }
    // MinMaxRect stores the differences as they come, 1 - 5 = -4, and does not swap the corners.
    EXPECT_TRUE(Same({5, 5, -4, -4}, inverted));
}

TEST(Rect, EdgeSettersKeepTheOppositeEdge)
{
    // Each step works on the result of the one before. Moving the left edge to 2 keeps the right
    // one at 10, so the width becomes 8; moving the right edge to 4 keeps the left one at 2, so
    // the width becomes 2. The y setters work alike.
    Rect r(0, 0, 10, 10);
    r.set_xMin(2);
    EXPECT_TRUE(Same({2, 0, 8, 10}, r));
    r.set_xMax(4);
    EXPECT_TRUE(Same({2, 0, 2, 10}, r));
    r.set_yMin(3);
    EXPECT_TRUE(Same({2, 3, 2, 7}, r));
    r.set_yMax(5);
    EXPECT_TRUE(Same({2, 3, 2, 2}, r));
    EXPECT_EQ(r.get_xMax(), 4.0f);
    EXPECT_EQ(r.get_yMax(), 5.0f);
    EXPECT_EQ(r.get_xMin(), 2.0f);
    EXPECT_EQ(r.get_yMin(), 3.0f);

    // The kept edge is the rounded sum: 1e8 + 1 is 1e8 in float, so moving the left edge to 0 gives width 1e8.
    Rect wide(1, 0, 1e8f, 1);
    wide.set_xMin(0);
    EXPECT_TRUE(Same({0, 0, 1e8f, 1}, wide));
    // A minimum past the maximum turns the size negative.
    Rect narrow(0, 0, 1, 1);
    narrow.set_yMin(3);
    EXPECT_TRUE(Same({0, 3, 1, -2}, narrow));

    Rect plain;
    // Unlike the edge setters, these write one field and leave the others alone. The centre is
    // then 1 + 3 / 2 = 2.5 and 2 + 4 / 2 = 4.
    plain.set_x(1);
    plain.set_y(2);
    plain.set_width(3);
    plain.set_height(4);
    EXPECT_TRUE(Same({1, 2, 3, 4}, plain));
    EXPECT_EQ(plain.get_width(), 3.0f);
    const Vector2 center = plain.get_center();
    EXPECT_EQ(center.x, 2.5f);
    EXPECT_EQ(center.y, 4.0f);
    EXPECT_TRUE(Same({1, 2, 3, 4}, Rect(plain)));
}

TEST(Rect, InequalityEqualsAndHash)
{
    const Rect withNaN(kNaNf, 0, 1, 1);
    // The operator compares as floats do, while Equals accepts NaN against NaN, so a value can be
    // unequal to itself by one and equal by the other. The two are not interchangeable. Both treat
    // -0 and 0 as the same.
    EXPECT_TRUE(Rect::op_Inequality(withNaN, withNaN));  // same bits, still different
    EXPECT_TRUE(withNaN.Equals(withNaN));
    EXPECT_FALSE(Rect::op_Inequality({1, 2, 3, 4}, {1, 2, 3, 4}));
    EXPECT_TRUE(Rect::op_Inequality({1, 2, 3, 4}, {1, 2, 3, 4.5f}));
    EXPECT_FALSE(Rect::op_Inequality({-0.0f, 0, 0, 0}, {0, 0, 0, 0}));
    EXPECT_TRUE(Rect(-0.0f, 0, 0, 0).Equals({0, 0, 0, 0}));
    // Width and height are swapped here, so each field has to be compared with its own
    // counterpart.
    EXPECT_FALSE(Rect(1, 2, 3, 4).Equals({1, 2, 4, 3}));

    // The hash is h(x) ^ h(width) << 2 ^ h(y) >> 2 ^ h(height) >> 1, where h is the float's bit
    // pattern. For (1, 2, 3, 4) that is 0x3f800000 ^ 0x01000000 ^ 0x10000000 ^ 0x20400000 =
    // 0x0ec00000.
    const struct
    {
        Rect rect;
        int32_t hash;
    } hashes[] = {
        {{1, 2, 3, 4}, 0x0ec00000},         // h(width) << 2 drops its top bits
        {{0, -2, 0, 0}, -268435456},        // h(y) >> 2 is arithmetic: 0xf0000000
        {{-0.0f, 0, 0, 0}, INT32_MIN},      // the sign bit is part of the pattern
        {{0, 0, 0, 0}, 0},
    };
    for (const auto& c : hashes)
        EXPECT_EQ(c.rect.GetHashCode(), c.hash) << c.rect.x << ", " << c.rect.y;
}

TEST(Bounds, Members)
{
    // The second argument is the full size and the type stores half of it: (2, 4, 6) gives extents
    // (1, 2, 3).
    const Bounds b({0, 0, 0}, {2, 4, 6});
    EXPECT_TRUE(Same({0, 0, 0}, b.get_center()));
    EXPECT_TRUE(Same({1, 2, 3}, b.get_extents()));
    const Bounds moved({1, kNaNf, -3}, {1, 1, 1});
    EXPECT_TRUE(Same({1, kNaNf, -3}, moved.center));
    EXPECT_TRUE(Same({0.5f, 0.5f, 0.5f}, moved.extents));

    EXPECT_TRUE(moved.Equals(moved));  // NaN equals NaN
    EXPECT_FALSE(b.Equals(moved));
    // The centres match, so the extents alone must make the difference.
    EXPECT_FALSE(b.Equals(Bounds({0, 0, 0}, {2, 4, 6.5f})));  // same centre, other extents
    const Bounds negativeZero({-0.0f, 0, 0}, {0, 0, 0});
    const Bounds zero({0, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(negativeZero.Equals(zero));
    // The hash reads bit patterns, so -0 and 0 in the centre give different hashes although Equals
    // matches them.
    EXPECT_NE(negativeZero.GetHashCode(), zero.GetHashCode());

    // Vector3's hash of (0, 0, 1) is 0x3f800000 >> 2; the extents' is shifted left by 2 more.
    const Bounds unitZ({0, 0, 1}, {0, 0, 2});
    // Both vectors are (0, 0, 1), since a size of 2 halves to 1. Each hashes to 0x0fe00000, and
    // the shift of the second one keeps the two from cancelling to 0.
    EXPECT_EQ(unitZ.GetHashCode(), 0x0fe00000 ^ 0x3f800000);
}

TEST(Plane, NormalIsNormalisedButDistanceIsNot)
{
    // The distance is minus the dot product of the normal as given and the point: -(2 * 1) = -2.
    // The stored normal has length 1, so (0, 1, 0) measures 1 - 2 = -1 and (5, 3, 5) measures 3 -
    // 2 = 1.
    const Plane p({0, 2, 0}, {0, 1, 0});
    EXPECT_TRUE(Same({0, 1, 0}, p.get_normal()));
    EXPECT_EQ(p.get_distance(), -2.0f);
    EXPECT_EQ(p.GetDistanceToPoint({0, 1, 0}), -1.0f);
    EXPECT_EQ(p.GetDistanceToPoint({5, 3, 5}), 1.0f);

    // With a normal of length 1 the given point lies on the plane: 1 - 1 = 0.
    const Plane unit({0, 1, 0}, {0, 1, 0});
    EXPECT_EQ(unit.get_distance(), -1.0f);
    EXPECT_EQ(unit.GetDistanceToPoint({0, 1, 0}), 0.0f);
    EXPECT_TRUE(unit.GetSide({0, 1.5f, 0}));
    // GetSide needs a distance strictly above 0, so a point on the plane counts as the other side.
    EXPECT_FALSE(unit.GetSide({0, 1, 0}));  // on the plane
    EXPECT_FALSE(unit.GetSide({0, 0, 0}));
}

TEST(Plane, Raycast)
{
    // The plane y = 1. The ray parameter is (1 - origin.y) / direction.y, and a hit needs it above
    // 0. From y = 3 with direction -2, stored as -1, it is -2 / -1 = 2; without normalising it
    // would be 1. A ray starting on the plane gives 0, which is a miss.
    const Plane floor({0, 1, 0}, {0, 1, 0});
    const struct
    {
        Ray ray;
        bool hit;
        float enter;
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}}, false, 0.0f},    // parallel
        {{{0, 0, 0}, {0, -1, 0}}, false, -1.0f},  // pointing away: the plane is behind
        {{{0, 0, 0}, {0, 1, 0}}, true, 1.0f},
        {{{0, 3, 0}, {0, -2, 0}}, true, 2.0f},    // the direction was normalised
        {{{0, 1, 0}, {0, 1, 0}}, false, 0.0f},    // starting on the plane
        {{{0, 0, 0}, {0, 0, 0}}, false, 0.0f},    // a zero direction counts as parallel
    };
    for (const auto& c : cases)
    {
        // No case expects 123, so the check below proves that enter is written on a miss too: 0
        // when parallel, and the negative parameter when the plane is behind.
        float enter = 123.0f;
        EXPECT_EQ(floor.Raycast(c.ray, enter), c.hit) << c.ray.origin.y << " " << c.ray.direction.y;
        EXPECT_EQ(enter, c.enter) << c.ray.origin.y << " " << c.ray.direction.y;
    }
}

TEST(Ray, NormalisesItsDirection)
{
    // A direction that is too short (1e-6) or contains NaN is stored as zero instead of being
    // divided by its length. For (3, 0, -4) the length is 5, giving 0.6 and -0.8.
    const struct
    {
        Vector3 direction, stored;
    } cases[] = {
        {{0, 0, 5}, {0, 0, 1}},
        {{0, 0, 1e-6f}, {0, 0, 0}},
        {{kNaNf, 0, 1}, {0, 0, 0}},
        {{3, 0, -4}, {0.6f, 0, -0.8f}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Same(c.stored, Ray({1, 1, 1}, c.direction).get_direction())) << c.direction.z;
    const Ray r({1, 1, 1}, {0, 0, 5});
    EXPECT_TRUE(Same({1, 1, 1}, r.get_origin()));
    // The parameter is a distance along the unit direction: 1 + 2 = 3, where the given length of 5
    // would have led to 11.
    EXPECT_TRUE(Same({1, 1, 3}, r.GetPoint(2)));
    EXPECT_TRUE(Same({1, 1, 1}, r.GetPoint(0)));
}

TEST(Geometry, ToStringTexts)
{
    // Rect prints two decimals, Bounds and Ray one. The tie 3.125 goes up to 3.13, and a value
    // that is or rounds to negative zero loses its sign. No float holds 3e10 exactly, yet the text
    // shows plain zeros, so digits beyond a float's precision are not printed.
    const struct
    {
        managed::Ref<managed::String> text;
        const char* expected;
    } cases[] = {
        {Rect(1, 2.5f, 3.125f, 4).ToString(), "(x:1.00, y:2.50, width:3.13, height:4.00)"},
        {Rect(kNaNf, -0.0f, -0.001f, 1e10f).ToString(), "(x:NaN, y:0.00, width:0.00, height:10000000000.00)"},
        {Bounds({1, 2, 3}, {1, 1, 1}).ToString(), "Center: (1.0, 2.0, 3.0), Extents: (0.5, 0.5, 0.5)"},
        {Bounds({kNaNf, -0.0f, 1e9f}, {-2, 0, 0}).ToString(),
         "Center: (NaN, 0.0, 1000000000.0), Extents: (-1.0, 0.0, 0.0)"},
        {Ray({0, 1, 2}, {0, 0, 5}).ToString(), "Origin: (0.0, 1.0, 2.0), Dir: (0.0, 0.0, 1.0)"},
        {Ray({kNaNf, -0.0f, 3e10f}, {0, 0, 0}).ToString(), "Origin: (NaN, 0.0, 30000000000.0), Dir: (0.0, 0.0, 0.0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U(c.text), c.expected);
}

TEST(BoneWeight, HashAndEquals)
{
    // Fills the fields directly in the order weights, then indices, so each row of the tables
    // reads like the record.
    const auto make = [](float w0, float w1, float w2, float w3, int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
        BoneWeight b;
        b.m_Weight0 = w0;
        b.m_Weight1 = w1;
        b.m_Weight2 = w2;
        b.m_Weight3 = w3;
        b.m_BoneIndex0 = i0;
        b.m_BoneIndex1 = i1;
        b.m_BoneIndex2 = i2;
        b.m_BoneIndex3 = i3;
        return b;
    };
    // Expected values computed from the bit patterns: i0 ^ i1 << 2 ^ i2 >> 2 ^ i3 >> 1 ^ h(w0) << 5 ^
    // h(w1) << 4 ^ h(w2) >> 4 ^ h(w3) >> 3, arithmetic >>.
    const struct
    {
        // First row: 1 ^ 8 ^ -2 ^ 1 gives 0xfffffff6, and h(1) << 5 is 0xf0000000 once its top
        // bits are lost, so the result is 0x0ffffff6 = 268435446. Negative indices and weights are
        // there to tell an arithmetic right shift from a logical one: -0 >> 4 gives 0xf8000000.
        BoneWeight weight;
        int32_t hash;
    } hashes[] = {
        {make(1, 0, 0, 0, 1, 2, -8, 3), 268435446},
        {make(0.5f, 0.25f, -1, 0.125f, 0, 7, 100, -1), 197656570},
        {make(0, 0, 0, 0, 0, 0, 0, 0), 0},
        {make(0, 0, -0.0f, 0, 0, 0, 0, 0), static_cast<int32_t>(0xf8000000u)},
    };
    for (const auto& c : hashes)
        EXPECT_EQ(c.weight.GetHashCode(), c.hash) << c.weight.m_Weight0;

    const BoneWeight a = make(0.5f, 0.5f, 0, 0, 1, 2, 3, 4);
    EXPECT_EQ(a.get_weight1(), 0.5f);
    EXPECT_EQ(a.get_boneIndex3(), 4);
    EXPECT_TRUE(a.Equals(make(0.5f, 0.5f, 0, 0, 1, 2, 3, 4)));
    // Changing only the last index, and then only the last weight, shows that the comparison runs
    // through to the end of both groups.
    EXPECT_FALSE(a.Equals(make(0.5f, 0.5f, 0, 0, 1, 2, 3, 5)));
    EXPECT_FALSE(a.Equals(make(0.5f, 0.5f, 0, 0.25f, 1, 2, 3, 4)));
    const BoneWeight withNaN = make(kNaNf, 0, 0, 0, 0, 0, 0, 0);
    // As in Rect and Bounds, Equals takes NaN as equal to NaN and -0 as equal to 0.
    EXPECT_TRUE(withNaN.Equals(withNaN));
    EXPECT_TRUE(make(0, 0, -0.0f, 0, 0, 0, 0, 0).Equals(make(0, 0, 0, 0, 0, 0, 0, 0)));
}

// The engine member has to exist before a hit is queried, since it supplies the fakes behind the
// collider's lookups.
class RaycastHitTest : public ::testing::Test
{
protected:
    FakeEngine engine;
};

TEST_F(RaycastHitTest, TransformIsTheRigidBodysElseTheCollidersElseNull)
{
    // Part hangs below Body and has a collider but no rigid body of its own; Wall stands alone
    // with just a collider. That separates the body's transform from the collider's.
    FakeNode& body = engine.AddGameObject("Body");
    FakeNode& part = engine.AddGameObject("Part", &body);
    FakeNode& wall = engine.AddGameObject("Wall");
    const managed::Ref<Rigidbody> rigidbody = engine.AddComponent<Rigidbody>(body);
    const managed::Ref<Collider> partCollider = engine.AddComponent<Collider>(part);
    const managed::Ref<Collider> wallCollider = engine.AddComponent<Collider>(wall);

    RaycastHit hit;
    hit.m_Collider = partCollider;
    EXPECT_EQ(hit.get_rigidbody().Get(), rigidbody.Get());
    // The object that was struck is Part, but the transform answered is that of the body it
    // belongs to.
    EXPECT_EQ(hit.get_transform().Get(), body.transform.Get());
    EXPECT_EQ(hit.get_collider().Get(), partCollider.Get());

    hit.m_Collider = wallCollider;
    EXPECT_EQ(hit.get_rigidbody().Get(), nullptr);
    EXPECT_EQ(hit.get_transform().Get(), wall.transform.Get());

    // A hit without a collider answers null from both getters and does not throw.
    const RaycastHit none;
    EXPECT_EQ(none.get_rigidbody().Get(), nullptr);
    EXPECT_EQ(none.get_transform().Get(), nullptr);

    // A destroyed rigid body is skipped; a destroyed collider counts as none.
    hit.m_Collider = partCollider;
    // The order matters: with the body gone first, the transform falls back to the collider's own
    // object; once the collider is gone too, there is nothing to fall back to.
    engine.Destroy(*rigidbody);
    EXPECT_EQ(hit.get_transform().Get(), part.transform.Get());
    engine.Destroy(*partCollider);
    EXPECT_EQ(hit.get_rigidbody().Get(), nullptr);
    EXPECT_EQ(hit.get_transform().Get(), nullptr);
}

TEST_F(RaycastHitTest, Hit2DRigidBody)
{
    FakeNode& node = engine.AddGameObject("Sprite");
    FakeNode& loose = engine.AddGameObject("Loose");
    const managed::Ref<Rigidbody2D> body = engine.AddComponent<Rigidbody2D>(node);
    const managed::Ref<Collider2D> attached = engine.AddComponent<Collider2D>(node);
    engine.AddComponent<Rigidbody>(loose);  // a 3D body does not count
    const managed::Ref<Collider2D> alone = engine.AddComponent<Collider2D>(loose);

    RaycastHit2D hit;
    EXPECT_EQ(hit.get_rigidbody().Get(), nullptr);
    hit.m_Collider = attached;
    EXPECT_EQ(hit.get_rigidbody().Get(), body.Get());
    EXPECT_EQ(hit.get_collider().Get(), attached.Get());
    hit.m_Collider = alone;
    EXPECT_EQ(hit.get_rigidbody().Get(), nullptr);
    hit.m_Collider = attached;
    // The 2D body is still alive here; the lookup fails because it starts from the collider.
    engine.Destroy(*attached);
    EXPECT_EQ(hit.get_rigidbody().Get(), nullptr);
}

TEST(Geometry, DeclaredInTheImage)
{
    // No fixture is involved, so the test registers the image itself before looking it up.
    RegisterEngineApiImage();
    managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const struct
    {
        const char* name;
        // The record size must match the C++ layout: four floats for Rect, two Vector3 for Bounds
        // and Ray. The hit types use sizeof because they contain a reference to the collider,
        // whose size depends on the platform's pointers.
        size_t size;
        const char* fields[6];
    } records[] = {
        {"Rect", 16, {"x", "y", "width", "height"}},
        {"Bounds", 24, {"center", "extents"}},
        {"Plane", 16, {"normal", "distance"}},
        {"Ray", 24, {"origin", "direction"}},
        {"RaycastHit", sizeof(RaycastHit), {"m_Point", "m_Normal", "m_FaceID", "m_Distance", "m_UV", "m_Collider"}},
        {"RaycastHit2D", sizeof(RaycastHit2D),
         {"m_Centroid", "m_Point", "m_Normal", "m_Distance", "m_Fraction", "m_Collider"}},
        {"BoneWeight", 32, {"m_Weight0", "m_BoneIndex3"}},
    };
    for (const auto& r : records)
    {
        const managed::Class* klass = image->FindClass("VelmoEngine", r.name);
        ASSERT_NE(klass, nullptr) << r.name;
        EXPECT_TRUE(klass->IsValueType()) << r.name;
        EXPECT_EQ(klass->GetRecordSize(), r.size) << r.name;
        for (const char* field : r.fields)
        {
            // Shorter lists are padded with null, which ends the loop; a list of six names ends at
            // the array bound.
            if (!field)
                break;
            EXPECT_NE(klass->FindField(field), nullptr) << r.name << "." << field;
        }
    }

    const managed::Class* component = image->FindClass("VelmoEngine", "Component");
    const managed::Class* behaviour = image->FindClass("VelmoEngine", "Behaviour");
    const struct
    {
        const char* name;
        const managed::Class* parent;
        bool attachedRigidbody;
    } handles[] = {
        {"Collider", component, true},
        {"Collider2D", behaviour, true},
        {"Rigidbody", component, false},
        {"Rigidbody2D", component, false},
    };
    for (const auto& h : handles)
    {
        const managed::Class* klass = image->FindClass("VelmoEngine", h.name);
        ASSERT_NE(klass, nullptr) << h.name;
        // Classes are compared by pointer, so the parent must be the very class registered in this
        // image. The last column also checks that the bodies do not declare the collider's getter.
        EXPECT_EQ(klass->GetParent(), h.parent) << h.name;
        EXPECT_EQ(klass->FindMethod("get_attachedRigidbody") != nullptr, h.attachedRigidbody) << h.name;
    }

    // The physics module binds the two rows.
    int laterRows = 0;
    // A row marked as bound later adds 1 and one that is not adds 100. The sum is 2 when both rows
    // are present and marked; a missing row leaves 1, and an unmarked one pushes it past 100.
    for (const EngineCall::CallRow& row : EngineCall::GetEngineCallRows())
        if (std::strcmp(row.name, "VelmoEngine.Collider::get_attachedRigidbody") == 0 ||
            std::strcmp(row.name, "VelmoEngine.Collider2D::get_attachedRigidbody") == 0)
            laterRows += row.boundLater ? 1 : 100;
    EXPECT_EQ(laterRows, 2);

    const managed::Class* rect = image->FindClass("VelmoEngine", "Rect");
    Rect a(kNaNf, 0, 1, 1);
    const managed::Value args[] = {managed::Value::Record(&a, rect), managed::Value::Record(&a, rect)};
    managed::Value result;
    // Calls the operator by reflection, with no instance because it is static. Passing the same
    // NaN record twice must give true, as the direct call does, so the managed entry point uses
    // the same comparison.
    ASSERT_TRUE(rect->FindMethod("op_Inequality", 2, 0)->Invoke(nullptr, args, &result));
    EXPECT_TRUE(result.boolean);
}

} // namespace geometry_tests
