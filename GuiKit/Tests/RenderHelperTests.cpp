/*
 * Checks the number, vector and rectangle helpers against tables of inputs and expected results,
 * mostly at the edges: halves, negative values, steps of 0, NaN, infinities and shared borders.
 * The helpers are static and keep no state between calls here, so the tests need no fixture and
 * can run in any order. Helpers of the same name differ by type: Quantize floors for floats,
 * truncates for integers and rounds for vectors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfNumberExtensions.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfVectorExtensions.h"

namespace renderhelper_tests {

using GuiKit::dfNumberExtensions;
using GuiKit::dfRectExtensions;
using GuiKit::dfVectorExtensions;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Used as input only. NaN equals nothing, itself included, so it could not stand as an expected
// value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RenderHelpers, FloatSnappingToASteps)
{
    struct Case
    {
        float value, step, quantized, rounded;
    };
    // Quantize floors the quotient: 7.9 / 2 = 3.95 gives 3 steps, 6. RoundToNearest starts from
    // that and adds a step when the remainder is at least half of one. The remainder keeps the
    // value's sign, so negative values never go up: -1.2 gives -2, not -1.
    const Case cases[] = {
        {7.9f, 2.0f, 6.0f, 8.0f},
        {7.0f, 2.0f, 6.0f, 8.0f},    // remainder 1 is half a step: up
        {6.9f, 2.0f, 6.0f, 6.0f},
        {-0.5f, 1.0f, -1.0f, -1.0f},  // floored quotient; remainder -0.5 below half
        {-1.2f, 1.0f, -2.0f, -2.0f},  // floored quotient -2, remainder -0.2
        {5.0f, 0.0f, 5.0f, 5.0f},     // step 0 or below: unchanged
        {5.0f, -2.0f, 5.0f, 5.0f},
        {-3.5f, kNaN, -3.5f, -3.5f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dfNumberExtensions::Quantize(c.value, c.step), c.quantized) << c.value << " by " << c.step;
        EXPECT_EQ(dfNumberExtensions::RoundToNearest(c.value, c.step), c.rounded) << c.value << " by " << c.step;
    }
}

TEST(RenderHelpers, IntegerSnappingToASteps)
{
    struct Case
    {
        int32_t value, step, quantized, rounded;
    };
    // Integer division truncates, so -8 by 5 gives -5 where flooring would give -10. Half of 5
    // counts as 2: 7 leaves 2 and goes up to 10, 6 leaves 1 and stays at 5.
    const Case cases[] = {
        {7, 5, 5, 10}, {6, 5, 5, 5}, {-8, 5, -5, -5}, {-7, 5, -5, -5}, {9, 0, 9, 9}, {9, -3, 9, 9},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dfNumberExtensions::Quantize(c.value, c.step), c.quantized) << c.value << " by " << c.step;
        EXPECT_EQ(dfNumberExtensions::RoundToNearest(c.value, c.step), c.rounded) << c.value << " by " << c.step;
    }
}

TEST(RenderHelpers, VectorRoundingSendsHalvesToEvenAndSaturates)
{
    struct Case
    {
        float in, rounded, floored, ceiled;
    };
    // Results stay within the 32-bit integer range and NaN becomes 0. As a float, 2147483647 is
    // 2147483648, the nearest value it can hold. The signs of the zeros are not checked, since -0
    // equals 0.
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f, 1.0f},     {1.5f, 2.0f, 1.0f, 2.0f},   {2.5f, 2.0f, 2.0f, 3.0f},
        {-0.5f, -0.0f, -1.0f, -0.0f}, {-1.5f, -2.0f, -2.0f, -1.0f}, {kNaN, 0.0f, 0.0f, 0.0f},
        {3e9f, 2147483647.0f, 2147483647.0f, 2147483647.0f},   {-kInf, -2147483648.0f, -2147483648.0f, -2147483648.0f},
    };
    for (const Case& c : cases)
    {
        const Vector3 v(c.in, c.in, c.in);
        // The same value sits in each component, so the three functions can each be read from a
        // different one.
        EXPECT_EQ(dfVectorExtensions::RoundToInt(v).z, c.rounded) << c.in;
        EXPECT_EQ(dfVectorExtensions::FloorToInt(v).y, c.floored) << c.in;
        EXPECT_EQ(dfVectorExtensions::CeilToInt(v).x, c.ceiled) << c.in;
        EXPECT_EQ(dfVectorExtensions::RoundToInt(Vector2(c.in, 0.0f)).x, c.rounded) << c.in;
        EXPECT_EQ(dfVectorExtensions::CeilToInt(Vector2(0.0f, c.in)).y, c.ceiled) << c.in;
        EXPECT_EQ(dfVectorExtensions::FloorToInt(Vector2(c.in, 0.0f)).x, c.floored) << c.in;
    }
    // Width and height are rounded by themselves, not from the edges: the right edge 0.5 + 2.5 = 3
    // ends up at 0 + 2 = 2.
    const Rect rounded = dfRectExtensions::RoundToInt(Rect(0.5f, 1.5f, 2.5f, -2.5f));
    EXPECT_EQ(rounded.x, 0.0f);
    EXPECT_EQ(rounded.y, 2.0f);
    EXPECT_EQ(rounded.width, 2.0f);
    EXPECT_EQ(rounded.height, -2.0f);
}

TEST(RenderHelpers, VectorQuantizeScaleAndAngles)
{
    // Unlike the float Quantize, which turns 7 by 2 into 6, this one rounds the quotient to the
    // nearest integer, halves to even.
    const Vector3 q = dfVectorExtensions::Quantize(Vector3(7.0f, 5.0f, -3.0f), 2.0f);
    EXPECT_EQ(q.x, 8.0f);  // 3.5 to even 4
    EXPECT_EQ(q.y, 4.0f);  // 2.5 to even 2
    EXPECT_EQ(q.z, -4.0f);
    // No guard for a step of 0: the infinite quotient saturates, times 0.
    EXPECT_EQ(dfVectorExtensions::Quantize(Vector2(3.0f, 1.0f), 0.0f).x, 0.0f);
    const Vector3 s = dfVectorExtensions::Scale(Vector3(1.0f, 2.0f, 3.0f), 2.0f, -1.0f, 0.5f);
    EXPECT_EQ(s.x, 2.0f);
    EXPECT_EQ(s.y, -2.0f);
    EXPECT_EQ(s.z, 1.5f);
    EXPECT_EQ(dfVectorExtensions::Scale(Vector2(3.0f, 4.0f), 2.0f, 0.5f).y, 2.0f);
    // A negative angle gains 360 and one beyond a full turn loses 360.
    const Vector3 a = dfVectorExtensions::ClampRotation(Vector3(-30.0f, 400.0f, 720.0f));
    EXPECT_EQ(a.x, 330.0f);
    EXPECT_EQ(a.y, 40.0f);
    EXPECT_EQ(a.z, 360.0f);  // each correction once
    EXPECT_TRUE(dfVectorExtensions::IsNaN(Vector3(0.0f, kNaN, 0.0f)));
    EXPECT_FALSE(dfVectorExtensions::IsNaN(Vector3(0.0f, kInf, 0.0f)));
}

TEST(RenderHelpers, RectangleTests)
{
    struct Case
    {
        Rect a, b;
        bool contains, intersects;
    };
    const Rect unit(0.0f, 0.0f, 10.0f, 10.0f);
    // Borders count as inside and as touching. With NaN each comparison is false: Contains lacks
    // the proof it needs, while Intersects finds no gap between the two and answers true.
    const Case cases[] = {
        {unit, unit, true, true},
        {unit, Rect(2.0f, 2.0f, 3.0f, 3.0f), true, true},
        {unit, Rect(5.0f, 5.0f, 10.0f, 10.0f), false, true},
        {unit, Rect(10.0f, 0.0f, 5.0f, 5.0f), false, true},  // sharing an edge
        {unit, Rect(10.5f, 0.0f, 5.0f, 5.0f), false, false},
        {unit, Rect(kNaN, 0.0f, 1.0f, 1.0f), false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dfRectExtensions::Contains(c.a, c.b), c.contains) << c.b.x << "," << c.b.y;
        EXPECT_EQ(dfRectExtensions::Intersects(c.a, c.b), c.intersects) << c.b.x << "," << c.b.y;
    }
    const Rect cut = dfRectExtensions::Intersection(unit, Rect(5.0f, -5.0f, 10.0f, 10.0f));
    EXPECT_EQ(cut.x, 5.0f);
    EXPECT_EQ(cut.y, 0.0f);
    EXPECT_EQ(cut.width, 5.0f);
    EXPECT_EQ(cut.height, 5.0f);
    // Without overlap the width is 0, not the negative 10 - 20.
    EXPECT_EQ(dfRectExtensions::Intersection(unit, Rect(20.0f, 0.0f, 1.0f, 1.0f)).width, 0.0f);
    // Spans from the smallest to the largest edges: x from -5 to 10, y from 0 to 25.
    const Rect all = dfRectExtensions::Union(unit, Rect(-5.0f, 5.0f, 1.0f, 20.0f));
    EXPECT_EQ(all.x, -5.0f);
    EXPECT_EQ(all.width, 15.0f);
    EXPECT_EQ(all.height, 25.0f);
    // One side of 0 is enough, whatever the other.
    EXPECT_TRUE(dfRectExtensions::IsEmpty(Rect(3.0f, 3.0f, 0.0f, 4.0f)));
    EXPECT_FALSE(dfRectExtensions::IsEmpty(unit));
    // Debug returns a managed string, unlike the plain values checked above, so the image is
    // registered just here. The text gives two corners, the second being 1 + 3 and 2 + 4.
    GuiKit::RegisterGuiKitImage();
    EXPECT_EQ(dfRectExtensions::Debug(Rect(1.0f, 2.0f, 3.0f, 4.0f))->ToUtf8(), "1,2 - 4,6");
}

} // namespace renderhelper_tests
