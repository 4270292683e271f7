/*
 * Checks TessellatePolygon by the area its triangles cover, so the tests hold whichever way a
 * polygon is cut up. A builder makes squares of either winding, a table pairs contours and a
 * winding rule with an expected area, and the area helpers sum signed triangle areas while failing
 * a clockwise one. The last test covers a call without contours, a non-finite point and a null
 * contour, and reads the captured log in the order of the failures.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Core/Geometry/PolygonTessellation.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace
{
std::vector<Vector2f> TessellationSquare(float x0, float y0, float size, bool clockwise)
{
    std::vector<Vector2f> square = {Vector2f(x0, y0), Vector2f(x0 + size, y0), Vector2f(x0 + size, y0 + size),
                                    Vector2f(x0, y0 + size)};
    // The corners run counter-clockwise with y up. Exchanging the second and fourth reverses them
    // and keeps (x0, y0) first.
    if (clockwise)
        std::swap(square[1], square[3]);
    return square;
}

// Signed area of a triangle of the result.
double TessellationTriangleArea(const PolygonTriangulation& t, int triangle)
{
    const int a = t.triangles[3 * triangle], b = t.triangles[3 * triangle + 1], c = t.triangles[3 * triangle + 2];
    // Half the cross product of the two edges leaving a: (0, 0), (4, 0), (4, 4) gives 0.5 * (4 * 4
    // - 0 * 4) = 8, and the reverse order gives -8.
    return 0.5 * ((t.GetX(b) - t.GetX(a)) * (t.GetY(c) - t.GetY(a)) - (t.GetY(b) - t.GetY(a)) * (t.GetX(c) - t.GetX(a)));
}

// Total area, with every triangle counter-clockwise.
double TessellationCoveredArea(const PolygonTriangulation& t)
{
    double area = 0.0;
    for (int i = 0; i < t.GetTriangleCount(); ++i)
    {
        // A clockwise triangle would lower the sum and could hide an overlap, so the sign is
        // checked before adding. Zero area passes.
        const double a = TessellationTriangleArea(t, i);
        EXPECT_GE(a, 0.0) << "triangle " << i << " is clockwise";
        area += a;
    }
    return area;
}
} // namespace

TEST(PolygonTessellation, CoverageAndWindingUnderBothRules)
{
    const std::vector<Vector2f> outer = TessellationSquare(0, 0, 4, false);
    const std::vector<Vector2f> outerClockwise = TessellationSquare(0, 0, 4, true);
    const std::vector<Vector2f> holeReversed = TessellationSquare(1, 1, 2, true);
    const std::vector<Vector2f> holeSame = TessellationSquare(1, 1, 2, false);
    const std::vector<Vector2f> overlapping = TessellationSquare(2, 2, 4, false);
    struct Case
    {
        const char* name;
        std::vector<const std::vector<Vector2f>*> contours;
        TessellationWinding winding;
        double area;
    };
    // The inner square is 2 by 2, so a hole leaves 16 - 4 = 12. The overlapping squares share the
    // region from (2, 2) to (4, 4), so the union is 16 + 16 - 4 = 28, and odd, which also drops
    // the shared part, leaves 24.
    const Case cases[] = {
        {"one square", {&outer}, kTessellationWindingNonZero, 16},
        {"a clockwise square still gives counter-clockwise triangles", {&outerClockwise}, kTessellationWindingNonZero, 16},
        {"a reversed inner contour is a hole", {&outer, &holeReversed}, kTessellationWindingNonZero, 12},
        {"an inner contour of the same winding is filled under non-zero", {&outer, &holeSame}, kTessellationWindingNonZero, 16},
        {"and a hole under odd", {&outer, &holeSame}, kTessellationWindingOdd, 12},
        {"overlapping squares: their union under non-zero", {&outer, &overlapping}, kTessellationWindingNonZero, 28},
        {"their difference under odd", {&outer, &overlapping}, kTessellationWindingOdd, 24},
    };
    for (const Case& c : cases)
    {
        std::vector<TessellationContour> contours;
        for (const std::vector<Vector2f>* points : c.contours)
            contours.push_back(TessellationContour{points->data(), int(points->size())});
        PolygonTriangulation result;
        ASSERT_TRUE(TessellatePolygon(contours.data(), int(contours.size()), c.winding, result)) << c.name;
        EXPECT_NEAR(c.area, TessellationCoveredArea(result), 1e-9) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(double(c.contours[0]->at(size_t(i)).x), result.GetX(i)) << "input points come first";
    }
}

TEST(PolygonTessellation, EmptyAndBadInput)
{
    PolygonTriangulation result;
    result.triangles.push_back(1);
    // No contours counts as success with an empty result, and the null pointer is then accepted.
    EXPECT_TRUE(TessellatePolygon(nullptr, 0, kTessellationWindingNonZero, result));
    EXPECT_EQ(0, result.GetTriangleCount());

    LogCapture log;
    std::vector<Vector2f> bad = TessellationSquare(0, 0, 1, false);
    bad[2].x = std::numeric_limits<float>::quiet_NaN();
    const TessellationContour contour{bad.data(), 4};
    // One bad point fails the whole call and leaves neither vertices nor triangles in result.
    EXPECT_FALSE(TessellatePolygon(&contour, 1, kTessellationWindingNonZero, result));
    EXPECT_EQ(0, result.GetVertexCount());
    EXPECT_EQ(0, result.GetTriangleCount());
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Polygon tessellation: a contour point is not finite", log.Entries()[0].message);

    const TessellationContour missing{nullptr, 3};
    EXPECT_FALSE(TessellatePolygon(&missing, 1, kTessellationWindingNonZero, result));
    EXPECT_EQ(2u, log.Count());
    EXPECT_EQ("Polygon tessellation: a contour has no points", log.Entries()[1].message);
}
