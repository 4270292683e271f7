/*
 * Computes box transforms, overlap and culling tests, ray and segment crossings, and distances,
 * without shared state. Boxes come as centre and half-size or as min and max, converted by half
 * sums and half differences. A plane's inner side is where Dot(normal, p) + distance is not
 * negative, and culling rejects a box only when it lies wholly on the other side. The box
 * transforms and the merge finish their result before they write it, so the output may be the
 * input box.
 */
#include "Runtime/Core/Geometry/Intersection.h"
#include <cmath>
#include <limits>
#include "Runtime/Core/Math/Matrix3x3f.h"

float SqrDistancePointToBounds(const Vector3f& point, const AABB& bounds)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // An axis adds to the sum only where the point is beyond the box: d = 3 with half-size 1
        // adds 4. A point inside gives 0.
        const float d = point[i] - bounds.m_Center[i], e = bounds.m_Extent[i];
        if (d < -e)
            sum += (d + e) * (d + e);
        else if (d > e)
            sum += (d - e) * (d - e);
    }
    return sum;
}

void GetBoundsCorners(const AABB& bounds, Vector3f corners[8])
{
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    // The bits of k choose the signs, bit 0 for x, bit 1 for y and bit 2 for z: k = 5 is (+x, -y,
    // +z).
    for (int k = 0; k < 8; ++k)
        corners[k] = Vector3f(c.x + ((k & 1) ? e.x : -e.x), c.y + ((k & 2) ? e.y : -e.y), c.z + ((k & 4) ? e.z : -e.z));
}

void GetMinMaxBoundsCorners(const MinMaxAABB& bounds, Vector3f corners[8])
{
    const Vector3f& a = bounds.m_Min;
    const Vector3f& b = bounds.m_Max;
    // The corners go around the lower z face and then the upper one, so 2 and 3 are swapped
    // against the bit order of GetBoundsCorners, as are 6 and 7. Frustum code that indexes faces
    // relies on this order.
    corners[0] = Vector3f(a.x, a.y, a.z);
    corners[1] = Vector3f(b.x, a.y, a.z);
    corners[2] = Vector3f(b.x, b.y, a.z);
    corners[3] = Vector3f(a.x, b.y, a.z);
    corners[4] = Vector3f(a.x, a.y, b.z);
    corners[5] = Vector3f(b.x, a.y, b.z);
    corners[6] = Vector3f(b.x, b.y, b.z);
    corners[7] = Vector3f(a.x, b.y, b.z);
}

void BoundsEncapsulatePoint(AABB& bounds, const Vector3f& point)
{
    // Growing one side moves both centre and half-size, so the work is done on min and max: centre
    // 1 and half-size 1 with a point at 4 become 0 to 4, that is centre 2 and half-size 2.
    Vector3f min = bounds.GetMin(), max = bounds.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < min[i])
            min[i] = point[i];
        if (point[i] > max[i])
            max[i] = point[i];
    }
    bounds.m_Center = (min + max) * 0.5f;
    bounds.m_Extent = (max - min) * 0.5f;
}

void MergeMinMaxBounds(MinMaxAABB& out, const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Empty inputs are skipped, so two of them give a default-constructed box.
    MinMaxAABB result;
    if (!a.IsEmpty())
        result = a;
    if (!b.IsEmpty())
    {
        result.Encapsulate(b.m_Max);
        result.Encapsulate(b.m_Min);
    }
    out = result;
}

namespace
{
// extent'[i] = |e.x m(i, 0)| + |e.y m(i, 1)| + |e.z m(i, 2)| for a column-major 3x3 read through get.
template<class Get> Vector3f BoundsRotatedExtent(const Vector3f& e, Get get)
{
    Vector3f out;
    // The absolute values pick, for each output axis, the corner that reaches furthest, without
    // visiting all eight. Half-sizes (2, 1, 0) turned by 45 degrees about z give 1.41 + 0.71 =
    // 2.12 on x.
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(e.x * get(i, 0)) + std::fabs(e.y * get(i, 1)) + std::fabs(e.z * get(i, 2));
    return out;
}

Vector3f BoundsRotate(const Matrix3x3f& r, const Vector3f& v)
{
    return Vector3f(r.Get(0, 0) * v.x + r.Get(0, 1) * v.y + r.Get(0, 2) * v.z,
                    r.Get(1, 0) * v.x + r.Get(1, 1) * v.y + r.Get(1, 2) * v.z,
                    r.Get(2, 0) * v.x + r.Get(2, 1) * v.y + r.Get(2, 2) * v.z);
}
} // namespace

void TransformBoundsAffine(const AABB& bounds, const Matrix4x4f& matrix, AABB& out)
{
    const Vector3f center = matrix.MultiplyPoint3(bounds.m_Center);
    // The half-size uses just the 3x3 part: a translation moves the box but does not enlarge it.
    const Vector3f extent = BoundsRotatedExtent(bounds.m_Extent, [&](int r, int c) { return matrix.Get(r, c); });
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformBoundsByPose(const AABB& bounds, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    const Vector3f center = BoundsRotate(r, bounds.m_Center) + position;
    const Vector3f extent = BoundsRotatedExtent(bounds.m_Extent, [&](int i, int j) { return r.Get(i, j); });
    out.m_Center = center;
    out.m_Extent = extent;
}

void InverseTransformBoundsByPose(const AABB& bounds, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    // Negating x, y and z inverts a unit quaternion. The position is subtracted before rotating
    // because the forward transform adds it afterwards.
    QuaternionToMatrix(Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w), r);
    const Vector3f center = BoundsRotate(r, bounds.m_Center - position);
    const Vector3f extent = BoundsRotatedExtent(bounds.m_Extent, [&](int i, int j) { return r.Get(i, j); });
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformBoundsByCorners(const AABB& bounds, const Matrix4x4f& matrix, AABB& out)
{
    Vector3f corners[8];
    GetBoundsCorners(bounds, corners);
    MinMaxAABB box;
    for (const Vector3f& corner : corners)
        box.Encapsulate(matrix.MultiplyPoint3(corner));
    out.m_Center = (box.m_Max + box.m_Min) * 0.5f;
    out.m_Extent = (box.m_Max - box.m_Min) * 0.5f;
}

bool BoundsOverlap(const AABB& a, const AABB& b)
{
    // The boxes overlap when the centres are closer than the summed half-sizes on all three axes.
    // The negated comparison also turns NaN into no overlap.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool BoundsOverlapInclusive(const AABB& a, const AABB& b)
{
    // Touching faces count here: centres 2 apart with half-sizes 1 and 1 pass, but fail in
    // BoundsOverlap.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool BoundsOverlapSphere(const AABB& bounds, const Sphere& sphere)
{
    // Squares are compared to save a root. The test is strict, so a sphere of radius 0 overlaps
    // nothing, even from inside the box.
    return SqrDistancePointToBounds(sphere.center, bounds) < sphere.radius * sphere.radius;
}

namespace
{
inline bool BoundsOutsidePlane(const AABB& bounds, const Plane& p)
{
    const Vector3f& n = p.normal;
    const Vector3f& e = bounds.m_Extent;
    // The sum is the signed distance of the corner furthest along the normal. For the plane x >= 0
    // and a centre at x = -3, half-size 2 gives -1, outside, and half-size 4 gives 1, not outside.
    return Dot(n, bounds.m_Center) + p.distance + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z <
           0.0f;
}
} // namespace

bool BoundsInsidePlanes(const AABB& bounds, const Plane* planes, int count)
{
    // Each plane is tested alone, so true means that no single plane excludes the box; one lying
    // outside near a frustum edge can still pass. A count of 0 gives true.
    for (int i = 0; i < count; ++i)
        if (BoundsOutsidePlane(bounds, planes[i]))
            return false;
    return true;
}

bool BoundsInsideFrustum(const AABB& bounds, const Plane planes[6]) { return BoundsInsidePlanes(bounds, planes, 6); }

bool BoundsInsidePlanesMasked(const AABB& bounds, const Plane* planes, UInt32 mask)
{
    // The loop ends after the highest set bit, so planes needs entries no further than that: mask
    // 5 tests planes 0 and 2. An empty mask gives true.
    for (int i = 0; i < 32 && (UInt64(1) << i) <= mask; ++i)
        if ((mask & (1u << i)) != 0 && BoundsOutsidePlane(bounds, planes[i]))
            return false;
    return true;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outDistance)
{
    const float denominator = Dot(plane.normal, ray.GetDirection());
    if (std::fabs(denominator) < 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, ray.GetOrigin()) - plane.distance) / denominator;
    // The distance is written even when the plane lies behind the origin and the result is false;
    // the parallel case above leaves it untouched.
    outDistance = t;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f ab = b - a;
    // ab is not normalised, so this is b's plane distance minus a's, and t is a fraction of the
    // segment: distances 3 and -1 give -3 / -4 = 0.75.
    const float denominator = Dot(plane.normal, ab);
    if (std::fabs(denominator) < 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = a + ab * t;
    return true;
}

// Narrows [tmin, tmax] to the t with a * t <= b, and leaves it unchanged when nothing would
// remain. Dividing by a negative a turns the comparison round, so b / a is then a lower limit: a =
// -2 and b = -6 demand t >= 3.
bool ClipRaySlab(float& tmin, float& tmax, float a, float b)
{
    if (a < -1e-10f)
    {
        const float c = b / a;
        if (c > tmax)
            return false;
        if (c > tmin)
            tmin = c;
        return true;
    }
    if (a > 1e-10f)
    {
        const float c = b / a;
        if (c < tmin)
            return false;
        if (c < tmax)
            tmax = c;
        return true;
    }
    // With a near 0 the condition no longer depends on t, and b alone decides.
    return b >= 0.0f;
}

float SmallestOutsideDistanceToPlanes(const Vector3f& point, const Plane* planes, int count)
{
    // The search keeps the negative distance closest to 0, so -5, -2 and 3 give 2. Minus infinity
    // is left when the point is behind none of the planes, and the result is then 0.
    float best = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        const float s = planes[i].GetDistanceToPoint(point);
        if (s > best && s < 0.0f)
            best = s;
    }
    return best == -std::numeric_limits<float>::infinity() ? 0.0f : -best;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product's length is the area of the parallelogram on the two edges; points on one
    // line give 0.
    return 0.5f * Magnitude(Cross(b - a, c - a));
}
