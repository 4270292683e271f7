/*
 * Exercises the navigation geometry helpers for closest points, heights, clipping, distances,
 * containment, overlap and side classification on small shapes whose answers can be worked out by
 * hand. Most tests walk a table of cases, so a new case is usually one more row. The polygon,
 * segment and bounds checks work in the xz plane, and several inputs carry y values that must not
 * change the result. Where a test has to tell a written output from an untouched one, it presets
 * the variable to a value the helper would not return.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"

namespace
{
// Unit square in the mesh's winding.
const float kSquare[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};

TEST(NavGeometryTest, ClosestPointOnTriangleByRegion)
{
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 0, 2};
    struct Case
    {
        float p[3];
        float expected[3];
    };
    // One case per region around the triangle: three corners, three edges and the face. For bc,
    // (2, 2) drops perpendicularly onto x + z = 2 at (1, 1).
    const Case cases[] = {
        {{-1, 0, -1}, {0, 0, 0}},   // beyond a
        {{3, 0, -1}, {2, 0, 0}},    // beyond b
        {{-1, 0, 3}, {0, 0, 2}},    // beyond c
        {{1, 0, -1}, {1, 0, 0}},    // outside ab
        {{-1, 0, 1}, {0, 0, 1}},    // outside ac
        {{2, 0, 2}, {1, 0, 1}},     // outside bc
        {{0.5f, 3, 0.5f}, {0.5f, 0, 0.5f}}, // above the face
    };
    for (const Case& k : cases)
    {
        float out[3];
        closestPointOnTriangle(out, k.p, a, b, c);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], k.expected[i], 1e-6f) << k.p[0] << "," << k.p[2];
    }
}

TEST(NavGeometryTest, TriangleHeightAtToleratesPointsJustOutsideAnEdge)
{
    // The plane through these corners is y = 1 + x + 2z, so the point (0.25, 0.25) has height 1 +
    // 0.25 + 0.5 = 1.75.
    const float a[3] = {0, 1, 0}, b[3] = {1, 2, 0}, c[3] = {0, 3, 1};
    struct Case
    {
        float p[3];
        bool inside;
        float height;
    };
    const Case cases[] = {
        {{0.25f, 0, 0.25f}, true, 1.0f + 0.25f * 2.0f + 0.25f * 1.0f},
        {{0.5f, 0, -0.00005f}, true, 1.5f}, // on ab's far side by less than the tolerance
        {{0.5f, 0, -0.01f}, false, 0.0f},
        {{1, 0, 1}, false, 0.0f},
    };
    for (const Case& k : cases)
    {
        // Corner heights run from 1 to 3, so -7 can only survive if the call left the output
        // alone.
        float h = -7.0f;
        EXPECT_EQ(triangleHeightAt(k.p, a, b, c, &h), k.inside) << k.p[0] << "," << k.p[2];
        if (k.inside)
            EXPECT_NEAR(h, k.height, 1e-3f);
        else
            EXPECT_EQ(h, -7.0f); // untouched
    }
    // In the xz plane this point is in line with a and b, so the triangle has no area and even its
    // own corner a must be refused.
    const float degenerate[3] = {2, 0, 0};
    float h = -7.0f;
    EXPECT_FALSE(triangleHeightAt(a, a, b, degenerate, &h));
}

TEST(NavGeometryTest, ClipSegmentToConvexPolygon)
{
    struct Case
    {
        float p0[3], p1[3];
        bool hit;
        // Fractions of the way from p0 to p1: going from x = -1 to 2, the sides x = 0 and x = 1
        // are met at 1/3 and 2/3. An edge index of -1 means the segment starts or ends inside.
        float tmin, tmax;
        int entry, exit;
    };
    const Case cases[] = {
        // Crossing from -x to +x: enters through the -x edge (from vertex 0), leaves through +x (from vertex 2).
        {{-1, 0, 0.5f}, {2, 0, 0.5f}, true, 1.0f / 3, 2.0f / 3, 0, 2},
        {{0.5f, 0, 0.5f}, {0.6f, 0, 0.6f}, true, 0, 1, -1, -1}, // wholly inside
        {{-1, 0, 2}, {2, 0, 2}, false, 0, 0, 0, 0},                  // parallel to the +z edge, outside it
        {{2, 0, -1}, {3, 0, 2}, false, 0, 0, 0, 0},                  // misses
    };
    for (const Case& k : cases)
    {
        float tmin, tmax;
        int entry, exit;
        ASSERT_EQ(clipSegmentToConvexPolygon2D(k.p0, k.p1, kSquare, 4, &tmin, &tmax, &entry, &exit), k.hit);
        if (!k.hit)
            continue;
        EXPECT_NEAR(tmin, k.tmin, 1e-6f);
        EXPECT_NEAR(tmax, k.tmax, 1e-6f);
        EXPECT_EQ(entry, k.entry);
        EXPECT_EQ(exit, k.exit);
    }
}

TEST(NavGeometryTest, PointSegmentDistance)
{
    // The ends differ in y by 10, which would change both distance and parameter if height were
    // counted.
    const float a[3] = {0, 5, 0}, b[3] = {2, -5, 0};
    const float p[3] = {1, 0, 1}, beyond[3] = {3, 0, 0};
    float t = -1;
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq2D(p, a, b, &t), 1.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq2D(beyond, a, b, &t), 1.0f);
    EXPECT_FLOAT_EQ(t, 1.0f);
    // With both ends equal there is no direction to project on: the squared distance is 1 + 1 = 2
    // and the parameter must be written as 0.
    t = -1;
    EXPECT_FLOAT_EQ(pointSegmentDistanceSq2D(p, a, a, &t), 2.0f);
    EXPECT_EQ(t, 0.0f);
}

TEST(NavGeometryTest, PointInPolygon)
{
    struct Case
    {
        float p[3];
        bool inside;
    };
    // Points on an edge or a corner count as inside, and a height of 9 is ignored.
    const Case cases[] = {
        {{0.5f, 9, 0.5f}, true}, {{0, 0, 0.5f}, true}, {{1, 0, 1}, true}, {{1.01f, 0, 0.5f}, false}, {{0.5f, 0, -0.01f}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(pointInConvexPolygon2D(k.p, kSquare, 4), k.inside) << k.p[0] << "," << k.p[2];

    // The crossing-number form ignores winding and reports per-edge distances at the previous vertex.
    const float reversed[] = {1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0};
    const float p[3] = {0.25f, 0, 0.5f};
    float d[4], t[4];
    EXPECT_TRUE(pointPolygonEdgeDistances2D(p, reversed, 4, d, t));
    EXPECT_FLOAT_EQ(d[2], 0.0625f); // edge from vertex 2 (0,1) to vertex 3 (0,0): x = 0
    EXPECT_FLOAT_EQ(t[2], 0.5f);
    const float outside[3] = {2, 0, 0.5f};
    EXPECT_FALSE(pointPolygonEdgeDistances2D(outside, kSquare, 4, d, t));
}

TEST(NavGeometryTest, ConvexPolygonsOverlap)
{
    struct Case
    {
        float dx;
        bool overlap;
    };
    // At an offset of 1 the squares share just the side x = 1, and touching is not overlap; 0.99
    // leaves a strip 0.01 wide.
    const Case cases[] = {{1.0f, false}, {0.99f, true}, {0.0f, true}, {1.5f, false}};
    for (const Case& k : cases)
    {
        float moved[12];
        for (int i = 0; i < 4; ++i)
        {
            moved[i * 3] = kSquare[i * 3] + k.dx;
            moved[i * 3 + 1] = 0;
            moved[i * 3 + 2] = kSquare[i * 3 + 2];
        }
        EXPECT_EQ(convexPolygonsOverlap2D(kSquare, 4, moved, 4), k.overlap) << k.dx;
    }
}

TEST(NavGeometryTest, ClassifyPointOutsideBounds)
{
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    struct Case
    {
        float p[3];
        uint8_t side;
    };
    // Codes go round in eighths of a turn from +x (0) through +z (2), -x (4) and -z (6), with odd
    // codes for the corners; 0xFF means inside.
    const Case cases[] = {
        {{2, 0, 0.5f}, 0},  {{2, 0, 2}, 1},   {{0.5f, 0, 2}, 2},   {{-1, 0, 2}, 3}, {{-1, 0, 0.5f}, 4},
        {{-1, 0, -1}, 5},   {{0.5f, 0, -1}, 6}, {{2, 0, -1}, 7},   {{0.5f, 9, 0.5f}, 0xFF},
        {{1, 0, 0.5f}, 0},  // the maximum belongs outside, the minimum inside
        {{0, 0, 0}, 0xFF},
    };
    for (const Case& k : cases)
        EXPECT_EQ(classifyPointOutsideBounds(k.p, lo, hi), k.side) << k.p[0] << "," << k.p[2];
}
} // namespace
