/*
 * Checks the box, plane, ray and frustum helpers on inputs small enough to work out by hand. Many
 * cases sit exactly on a boundary, where a change from a strict to an inclusive comparison would
 * flip the result. Others pin the corner orders and what happens to output arguments on failure.
 * The frustum cases build on each other: corners come from a matrix or a box, then go into
 * slicing, clipping or a bounding sphere.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Geometry/Intersection.h"

namespace
{
// Built from centre and extent, so it reaches from -1 to 1 on each axis and its sides are 2 long.
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

void ExpectNear(const Vector3f& expected, const Vector3f& got, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, got.x, tolerance);
    EXPECT_NEAR(expected.y, got.y, tolerance);
    EXPECT_NEAR(expected.z, got.z, tolerance);
}
} // namespace

TEST(BoundsHelpers, DistancesAndOverlapsAtTheirEdges)
{
    EXPECT_EQ(0.0f, SqrDistancePointToBounds(Vector3f(1, 0.5f, -1), kUnitBox)) << "on the surface";
    // The point is 2 past the x face and 1 past the y face, and level with the box in z: 2 * 2 + 1
    // * 1.
    EXPECT_EQ(4.0f + 1.0f, SqrDistancePointToBounds(Vector3f(3, -2, 0), kUnitBox));
    // The sphere's centre is 2 from the face at x = 1, equal to its radius; touching does not
    // count as overlap.
    EXPECT_FALSE(BoundsOverlapSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2))) << "touching from outside";
    EXPECT_TRUE(BoundsOverlapSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.001f)));

    const AABB faceToFace(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(BoundsOverlap(kUnitBox, faceToFace));
    EXPECT_TRUE(BoundsOverlapInclusive(kUnitBox, faceToFace));
    EXPECT_TRUE(BoundsOverlap(kUnitBox, AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1))));
}

TEST(BoundsHelpers, PlaneTestsKeepTouchingBoxesAndHonourTheMask)
{
    // The box touches the plane x = 1 from its negative side (kept side x <= 1... n = (-1, 0, 0), d = -1: x <= -1).
    const Plane touching(-1, 0, 0, -1); // inside: -x - 1 >= 0
    EXPECT_TRUE(BoundsInsidePlanes(kUnitBox, &touching, 1)) << "distance + extent = 0";
    // The centre is at -1.01 from the plane and the box reaches 1 towards it, which leaves -0.01:
    // wholly outside.
    const Plane beyond(-1, 0, 0, -1.01f);
    EXPECT_FALSE(BoundsInsidePlanes(kUnitBox, &beyond, 1));
    // No planes means nothing can reject the box.
    EXPECT_TRUE(BoundsInsidePlanes(kUnitBox, &beyond, 0));

    // Bit i of the mask switches plane i on. The first two planes reject the box and the third
    // keeps it, so the result depends on the mask alone.
    const Plane planes[3] = {beyond, beyond, Plane(1, 0, 0, 5)};
    EXPECT_TRUE(BoundsInsidePlanesMasked(kUnitBox, planes, 0));
    EXPECT_TRUE(BoundsInsidePlanesMasked(kUnitBox, planes, 0b100)) << "only the third plane";
    EXPECT_FALSE(BoundsInsidePlanesMasked(kUnitBox, planes, 0b101));

    // Five planes keep the box and only the sixth rejects it (-2 + 1 = -1), so a test that stopped
    // early would wrongly return true.
    const Plane six[6] = {Plane(1, 0, 0, 5), Plane(-1, 0, 0, 5), Plane(0, 1, 0, 5),
                          Plane(0, -1, 0, 5), Plane(0, 0, 1, 5), Plane(0, 0, -1, -2)};
    EXPECT_FALSE(BoundsInsideFrustum(kUnitBox, six));
    EXPECT_TRUE(BoundsInsideFrustum(kUnitBox, six) == BoundsInsidePlanes(kUnitBox, six, 6));

    // The planes keep x >= 3 and y >= 1. The point (2, 0, 0) lies 1 behind each of them, while (5,
    // 5, 0) is inside both and gives 0.
    const Plane outsideOf[2] = {Plane(1, 0, 0, -3), Plane(0, 1, 0, -1)};
    EXPECT_FLOAT_EQ(1.0f, SmallestOutsideDistanceToPlanes(Vector3f(2, 0, 0), outsideOf, 2));
    EXPECT_EQ(0.0f, SmallestOutsideDistanceToPlanes(Vector3f(5, 5, 0), outsideOf, 2));
    EXPECT_EQ(0.0f, SmallestOutsideDistanceToPlanes(Vector3f(2, 0, 0), outsideOf, 0));
}

TEST(BoundsHelpers, MergesAndCorners)
{
    // Filled with a real box first, so that merging two empty ones is seen to overwrite it.
    MinMaxAABB out(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
    MergeMinMaxBounds(out, MinMaxAABB(), MinMaxAABB());
    EXPECT_TRUE(out.IsEmpty());
    const MinMaxAABB valid(Vector3f(-1, 0, 2), Vector3f(1, 3, 4));
    MergeMinMaxBounds(out, MinMaxAABB(), valid);
    EXPECT_EQ(valid.m_Min, out.m_Min);
    EXPECT_EQ(valid.m_Max, out.m_Max);
    // Each axis merges by itself: the minimum takes its y from the second box and its x from the
    // first.
    MergeMinMaxBounds(out, valid, MinMaxAABB(Vector3f(0, -5, 0), Vector3f(9, 0, 0)));
    EXPECT_EQ(Vector3f(-1, -5, 0), out.m_Min);
    EXPECT_EQ(Vector3f(9, 3, 4), out.m_Max);

    // The two corner orders differ. In the first, the index bits 0, 1 and 2 pick the maximum of x,
    // y and z, so 3 is (max, max, min). The second walks around the face, so 2 and 3 trade places,
    // and 7 lies over 3. Code that indexes corners must know which order it was given.
    Vector3f bit[8], face[8];
    GetBoundsCorners(AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), bit);
    EXPECT_EQ(Vector3f(-1, -2, -3), bit[0]);
    EXPECT_EQ(Vector3f(1, 2, -3), bit[3]);
    EXPECT_EQ(Vector3f(-1, 2, 3), bit[6]);
    GetMinMaxBoundsCorners(MinMaxAABB(Vector3f(-1, -2, -3), Vector3f(1, 2, 3)), face);
    EXPECT_EQ(Vector3f(1, 2, -3), face[2]);
    EXPECT_EQ(Vector3f(-1, 2, -3), face[3]);
    EXPECT_EQ(Vector3f(-1, 2, 3), face[7]);

    AABB grow = kUnitBox;
    // Along x the box grows from -1..1 to -1..3, hence centre 1 and extent 2.
    BoundsEncapsulatePoint(grow, Vector3f(3, 0, 0));
    ExpectNear(Vector3f(1, 0, 0), grow.m_Center);
    ExpectNear(Vector3f(2, 1, 1), grow.m_Extent);
}

TEST(BoundsHelpers, BoxTransforms)
{
    Matrix4x4f m;
    // Scales x by 2, turns a quarter about z, then moves by 5 in x. The centre (1, 0, 0) goes to
    // (2, 0, 0), (0, 2, 0) and (5, 2, 0). The extent (1, 2, 3) becomes (2, 2, 3), and the turn
    // swaps its equal x and y.
    m.SetTRS(Vector3f(5, 0, 0), Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)), Vector3f(2, 1, 1));
    const AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    AABB affine, corners;
    TransformBoundsAffine(box, m, affine);
    TransformBoundsByCorners(box, m, corners);
    ExpectNear(Vector3f(5, 2, 0), affine.m_Center);
    ExpectNear(Vector3f(2, 2, 3), affine.m_Extent);
    ExpectNear(affine.m_Center, corners.m_Center);
    ExpectNear(affine.m_Extent, corners.m_Extent);

    // A quarter turn maps axes onto axes, so the box stays tight and the inverse pose restores it.
    // At another angle the enclosing box would grow, and the way back would not give the original.
    const Quaternionf quarter(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    AABB posed, back;
    TransformBoundsByPose(box, Vector3f(0, 0, 1), quarter, posed);
    ExpectNear(Vector3f(0, 1, 1), posed.m_Center);
    ExpectNear(Vector3f(2, 1, 3), posed.m_Extent);
    InverseTransformBoundsByPose(posed, Vector3f(0, 0, 1), quarter, back);
    ExpectNear(box.m_Center, back.m_Center);
    ExpectNear(box.m_Extent, back.m_Extent);
}

// Pins what callers may read after a false result: a parallel ray leaves the distance alone, while
// a plane behind the origin still writes its negative distance.
TEST(BoundsHelpers, RaysSegmentsAndSlabs)
{
    const Plane floor(0, 1, 0, 0);
    float distance = 42.0f;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 0, 0)), floor, distance));
    EXPECT_EQ(42.0f, distance) << "parallel: not written";
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -1, 0)), floor, distance));
    EXPECT_FLOAT_EQ(2.0f, distance);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, 1, 0)), floor, distance));
    EXPECT_FLOAT_EQ(-2.0f, distance) << "behind the origin: written, false";

    Vector3f point;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 2), Vector3f(1, 4, 2), floor, point));
    EXPECT_EQ(Vector3f(1, 0, 2), point) << "an end point on the plane";
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 1, 2), Vector3f(1, 4, 2), floor, point));
    // Parallel to the plane and above it, so there is no crossing to compute.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 1, 2), Vector3f(3, 1, 2), floor, point));

    struct SlabCase
    {
        float tmin, tmax, a, b;
        bool result;
        float newMin, newMax;
    };
    // The clip keeps the t for which a * t <= b, with the bound c = b / a. For a = 2, b = 4 that
    // is t <= 2, and for a = -2, b = -4 it is t >= 2. When a is 0 only the sign of b decides. A
    // false result leaves both limits as they were.
    const SlabCase slabs[] = {
        {0, 10, 2, 4, true, 0, 2},     // a > 0 narrows tmax
        {0, 10, -2, -4, true, 2, 10},  // a < 0 narrows tmin
        {3, 10, 2, 4, false, 3, 10},   // c below tmin
        {0, 1, -2, -4, false, 0, 1},   // c above tmax
        {0, 1, 0, 0, true, 0, 1},      // parallel, on the slab
        {0, 1, 0, -1e-3f, false, 0, 1} // parallel, outside
    };
    for (const SlabCase& s : slabs)
    {
        float tmin = s.tmin, tmax = s.tmax;
        EXPECT_EQ(s.result, ClipRaySlab(tmin, tmax, s.a, s.b)) << s.a << " " << s.b;
        EXPECT_EQ(s.newMin, tmin);
        EXPECT_EQ(s.newMax, tmax);
    }
    EXPECT_FLOAT_EQ(2.0f, TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 5) - Vector3f(0, 0, 5)));
}

TEST(FrustumGeometry, CornersSlicesAndPyramid)
{
    // The corners of the clip cube go through the matrix and are divided by w. Corner 0 has w = 0
    // and must give the zero vector instead of dividing; corner 1 has w = 2, which halves (1, -1,
    // -1).
    Matrix4x4f zeroW;
    zeroW.SetIdentity();
    zeroW.Get(3, 0) = 1.0f; // w = 1 + x: 0 at the corners with x = -1
    zeroW.Get(3, 3) = 1.0f;
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(zeroW, corners);
    EXPECT_EQ(Vector3f(0, 0, 0), corners[0]);
    ExpectNear(Vector3f(0.5f, -0.5f, -0.5f), corners[1]);

    Matrix4x4f identity;
    GetFrustumCornersFromMatrix(identity, corners);
    Vector3f slice[8];
    // The fractions run from the near to the far corners. Here z spans -1 to 1, so 0.25 gives -0.5
    // and 0.5 gives 0.
    GetFrustumSliceCorners(corners, 0.25f, 0.5f, slice);
    ExpectNear(Vector3f(-1, -1, -0.5f), slice[0]);
    ExpectNear(Vector3f(1, 1, 0), slice[6]);

    Vector3f pyramid[5];
    Matrix4x4f light;
    light.SetTranslate(Vector3f(0, 0, 1));
    // The apex sits at the light's position, and the base lies 4 further along z with its corners
    // 2 out in x and y, which puts it at z = 5.
    GetSpotPyramidPoints(4, 2, light, pyramid);
    EXPECT_EQ(Vector3f(0, 0, 1), pyramid[0]);
    EXPECT_EQ(Vector3f(-2, -2, 5), pyramid[1]);
    EXPECT_EQ(Vector3f(2, -2, 5), pyramid[2]);
    EXPECT_EQ(Vector3f(2, 2, 5), pyramid[3]);
    EXPECT_EQ(Vector3f(-2, 2, 5), pyramid[4]);
}

TEST(FrustumGeometry, PolygonClipping)
{
    const Plane floor(0, 1, 0, 0);
    // Points exactly on the plane count as kept, so the triangle passes whole and no cut points
    // are made.
    const Vector3f onPlane[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
    Vector3f out[8], newPoints[255];
    UInt8 outCount = 0, newCount = 0;
    EXPECT_TRUE(ClipPolygonByPlane(3, onPlane, floor, outCount, out, newCount, newPoints));
    ASSERT_EQ(3, outCount);
    EXPECT_EQ(0, newCount);
    // Each edge emits its end vertex: the same three, starting from the second.
    EXPECT_EQ(onPlane[1], out[0]);
    EXPECT_EQ(onPlane[2], out[1]);
    EXPECT_EQ(onPlane[0], out[2]);

    // Half of the square lies below the plane. The edges at x = 1 and x = -1 are cut at y = 0,
    // which leaves two old corners and two cut points.
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    newCount = 3; // appended after what the caller holds
    EXPECT_TRUE(ClipPolygonByPlane(4, square, floor, outCount, out, newCount, newPoints));
    EXPECT_EQ(4, outCount);
    EXPECT_EQ(5, newCount);
    ExpectNear(Vector3f(1, 0, 0), newPoints[3]);
    ExpectNear(Vector3f(-1, 0, 0), newPoints[4]);

    const Plane above(0, 1, 0, -5);
    EXPECT_FALSE(ClipPolygonByPlane(4, square, above, outCount, out, newCount, newPoints));
    EXPECT_EQ(0, outCount);
    // Two points are not a polygon, so the call returns false even though the plane does cut the
    // square.
    EXPECT_FALSE(ClipPolygonByPlane(2, square, floor, outCount, out, newCount, newPoints));

    // Every polygon behind the plane: the caller's box stays, then x and y are clamped.
    MinMaxAABB bounds(Vector3f(-3, -0.5f, -7), Vector3f(2, 4, 9));
    // One vertex count per polygon; the vertices themselves lie one after another in a single
    // array.
    const UInt8 counts[1] = {4};
    ProjectClippedPolygonsBounds(square, counts, 1, above, Matrix4x4f(), bounds);
    EXPECT_EQ(Vector3f(-1, -0.5f, -7), bounds.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 9), bounds.m_Max);
    // Starts empty, so the result comes from the clipped square alone: y begins at the cut, 0, and
    // not at -1.
    MinMaxAABB projected;
    ProjectClippedPolygonsBounds(square, counts, 1, floor, Matrix4x4f(), projected);
    EXPECT_EQ(Vector3f(-1, 0, 0), projected.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 0), projected.m_Max);
}

TEST(FrustumGeometry, ClipFrustumByBox)
{
    Vector3f corners[8];
    // These corners run around each face, the same order that the frustum corner functions give,
    // so a plain box can stand in for a frustum.
    GetMinMaxBoundsCorners(MinMaxAABB(Vector3f(10, 10, 10), Vector3f(11, 11, 11)), corners);
    dynamic_array<Vector3f> points;
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, 0, 1), MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), points);
    EXPECT_TRUE(points.empty()) << "wholly outside";

    // A frustum inside the box, no direction: every vertex is followed by itself.
    GetMinMaxBoundsCorners(MinMaxAABB(Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)), corners);
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, 0, 0), MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), points);
    // 6 faces * 4 vertices * 2 points. The even entries are the vertices, the odd ones their
    // extruded ends.
    ASSERT_EQ(48u, points.size()) << "six quads, each vertex with its end point";
    for (size_t i = 0; i < points.size(); i += 2)
        EXPECT_EQ(points[i], points[i + 1]);

    // Extruded along -(0, 0, 1): the end points lie on the box's min z face.
    points.clear();
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, 0, 1), MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), points);
    ASSERT_EQ(48u, points.size());
    for (size_t i = 0; i < points.size(); i += 2)
        EXPECT_FLOAT_EQ(-1.0f, points[i + 1].z);

    // A frustum crossing the box's max x face is cut there and capped.
    GetMinMaxBoundsCorners(MinMaxAABB(Vector3f(0, -0.5f, -0.5f), Vector3f(3, 0.5f, 0.5f)), corners);
    points.clear();
    ClipFrustumByBoxAndExtrude(corners, Vector3f(0, 0, 0), MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), points);
    ASSERT_FALSE(points.empty());
    for (const Vector3f& p : points)
        EXPECT_LE(p.x, 1.0f + 1e-6f);
}

TEST(FrustumGeometry, BoundingSpheres)
{
    // A regular tetrahedron: the circumsphere through all four points.
    const Vector3f tetra[4] = {Vector3f(1, 1, 1), Vector3f(1, -1, -1), Vector3f(-1, 1, -1), Vector3f(-1, -1, 1)};
    Vector3f center;
    float radius = 0.0f;
    CircumsphereOfFourPoints(tetra, center, radius);
    ExpectNear(Vector3f(0, 0, 0), center);
    EXPECT_NEAR(std::sqrt(3.0f), radius, 1e-5f);

    // Coplanar points: the sphere of their box.
    const Vector3f flat[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(2, 2, 0)};
    CircumsphereOfFourPoints(flat, center, radius);
    ExpectNear(Vector3f(1, 1, 0), center);
    EXPECT_NEAR(std::sqrt(2.0f), radius, 1e-6f);
    EXPECT_TRUE(std::isfinite(radius));

    // The whole clip cube: neither diagonal sphere holds the others; the circumsphere of 0, 3, 5, 7.
    Vector3f corners[8];
    Matrix4x4f identity;
    GetFrustumCornersFromMatrix(identity, corners);
    BoundingSphereOfFrustumSlice(corners, center, radius);
    ExpectNear(Vector3f(0, 0, 0), center);
    EXPECT_NEAR(std::sqrt(3.0f), radius, 1e-5f);
    // A flat slice: the sphere around corners 5 and 7 holds 0 and 3.
    Vector3f slice[8];
    GetFrustumSliceCorners(corners, 0.5f, 0.5f, slice);
    BoundingSphereOfFrustumSlice(slice, center, radius);
    ExpectNear(Vector3f(0, 0, 0), center);
    EXPECT_NEAR(std::sqrt(2.0f), radius, 1e-6f);
    // Corners 0 and 3 far apart, 5 and 7 close to their middle: the second candidate.
    Vector3f spread[8] = {};
    // The sphere around 5 and 7 has radius 0.1 and misses corner 0. The one around 0 and 3 has
    // radius 2 and holds all four.
    spread[0] = Vector3f(0, -2, 0);
    spread[3] = Vector3f(0, 2, 0);
    spread[5] = Vector3f(0.1f, 0, 0);
    spread[7] = Vector3f(-0.1f, 0, 0);
    BoundingSphereOfFrustumSlice(spread, center, radius);
    ExpectNear(Vector3f(0, 0, 0), center);
    EXPECT_FLOAT_EQ(2.0f, radius);
}
