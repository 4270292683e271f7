/*
 * Derives frustum corners, slices and planes from matrices, and clips convex polygons to get
 * screen bounds, shadow point sets and enclosing spheres. The centre is the clip of one polygon by
 * one plane: the bounds projection runs it per polygon, and the box clip sends the six frustum
 * faces through six planes, each pass reading what the one before wrote. Slices, face table and
 * sphere fit pick corners by fixed index, so they depend on the corner order. The clip adds to the
 * new-point count it is given, so its callers set that to 0 first.
 */
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Geometry/Intersection.h"

namespace
{
Vector3f FrustumProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // The magnitude is tested because a negative w is a usable divisor too.
    if (std::fabs(w) > 1e-7f)
        return Vector3f(x / w, y / w, z / w);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f FrustumColumn(const Matrix4x4f& m, int column)
{
    return Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column));
}
} // namespace

void FrustumPlanesFromMatrix(const Matrix4x4f& matrix, Plane planes[6])
{
    const float* m = matrix.GetPtr();
    for (int i = 0; i < 6; ++i)
    {
        // A clip-space point is inside when each of x, y and z lies between -w and w. So i = 0
        // takes row 3 + row 0, from x >= -w, and i = 1 takes row 3 - row 0, from x <= w.
        const int row = i / 2;
        const float sign = (i & 1) != 0 ? -1.0f : 1.0f;
        float v[4];
        // The matrix memory is column-major: the element of a row in a column is at row + 4 *
        // column.
        for (int column = 0; column < 4; ++column)
            v[column] = m[3 + 4 * column] + sign * m[row + 4 * column];
        // The length is that of the normal alone, but v[3] is scaled with it, so the plane stays
        // where it was and its distances are true lengths.
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const float scale = length > 0.0f ? 1.0f / length : 1.0f;
        planes[i] = Plane(v[0] * scale, v[1] * scale, v[2] * scale, v[3] * scale);
    }
}

void GetFrustumCornersFromMatrix(const Matrix4x4f& matrix, Vector3f corners[8])
{
    Vector3f clip[8];
    GetMinMaxBoundsCorners(MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), clip);
    for (int i = 0; i < 8; ++i)
        corners[i] = FrustumProjectPoint(matrix, clip[i]);
}

void GetFrustumSliceCorners(const Vector3f corners[8], float a, float b, Vector3f out[8])
{
    Vector3f result[8]; // out may be corners
    for (int i = 0; i < 4; ++i)
    {
        // With a = 0.25 and b = 0.5, an edge from z = 0 to z = 8 gives slice corners at z = 2 and
        // z = 4.
        result[i] = corners[i] * (1.0f - a) + corners[i + 4] * a;
        result[i + 4] = corners[i] * (1.0f - b) + corners[i + 4] * b;
    }
    std::memcpy(static_cast<void*>(out), result, sizeof(result));
}

void GetSpotPyramidPoints(float range, float divisor, const Matrix4x4f& matrix, Vector3f out[5])
{
    // Range 10 and divisor 2 give s = 5, so with unit axes the base is a square of side 10 at
    // distance 10.
    const float s = range / divisor;
    const Vector3f x = FrustumColumn(matrix, 0) * s, y = FrustumColumn(matrix, 1) * s;
    const Vector3f z = FrustumColumn(matrix, 2) * range, p = FrustumColumn(matrix, 3);
    // The four base corners follow one another around the square, so neighbours in the array share
    // an edge.
    out[0] = p;
    out[1] = p - x - y + z;
    out[2] = p + x - y + z;
    out[3] = p + x + y + z;
    out[4] = p - x + y + z;
}

bool ClipPolygonByPlane(UInt8 count, const Vector3f* vertices, const Plane& plane, UInt8& outCount, Vector3f* out,
                        UInt8& newPointCount, Vector3f* newPoints)
{
    // newPointCount is left as it came in: crossings from several polygons can gather in one array
    // over several calls.
    outCount = 0;
    if (count <= 2)
        return false;
    // Each vertex is classified once, so the two edges that meet in it agree on its side. A byte
    // count keeps the index below 256.
    UInt8 outside[256];
    for (int i = 0; i < count; ++i)
        outside[i] = plane.GetDistanceToPoint(vertices[i]) < 0.0f;
    // Counts are bytes: a polygon of 255 vertices could gain a 256th; the last one is then dropped.
    int written = 0;
    auto emit = [&](const Vector3f& p) {
        if (written < 255)
            out[written++] = p;
    };
    auto crossing = [&](const Vector3f& v, const Vector3f& w) {
        Vector3f point;
        // An edge whose ends differ by less than 1e-6 in plane distance counts as parallel and
        // yields no point, even if its ends lie on different sides.
        if (!IntersectSegmentPlane(v, w, plane, point))
            return;
        emit(point);
        if (newPointCount < 255)
            newPoints[newPointCount++] = point;
    };
    // Each edge writes its end vertex and not its start, so a kept vertex is written once. For a
    // square ABCD with C outside, the edges give B, the crossing on BC, the crossing on CD, D, A:
    // five vertices from four.
    for (int i = 0; i < count; ++i)
    {
        const int next = i + 1 == count ? 0 : i + 1;
        const Vector3f& v = vertices[i];
        const Vector3f& w = vertices[next];
        if (!outside[i] && !outside[next])
            emit(w);
        else if (!outside[i] && outside[next])
            crossing(v, w);
        else if (outside[i] && !outside[next])
        {
            // The crossing goes before w to keep the order around the polygon.
            crossing(v, w);
            emit(w);
        }
    }
    outCount = UInt8(written);
    return written != 0;
}

void ProjectClippedPolygonsBounds(const Vector3f* vertices, const UInt8* counts, int polygonCount, const Plane& plane,
                                  const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    // Each polygon is clipped and projected on its own: a shared buffer for
    // all clipped polygons would overflow with many or large ones.
    Vector3f clipped[256];
    Vector3f newPoints[255];
    UInt8 newPointCount = 0;
    const Vector3f* polygon = vertices;
    for (int i = 0; i < polygonCount; ++i)
    {
        UInt8 clippedCount = 0;
        newPointCount = 0;
        // The result needs no test, since clippedCount is 0 when nothing remains. The crossing
        // points are not used here.
        ClipPolygonByPlane(counts[i], polygon, plane, clippedCount, clipped, newPointCount, newPoints);
        for (int k = 0; k < clippedCount; ++k)
            bounds.Encapsulate(FrustumProjectPoint(matrix, clipped[k]));
        polygon += counts[i];
    }
    // z keeps its range. A minimum is only raised and a maximum only lowered, so bounds wholly
    // beyond one side come out inverted: x from 2 to 3 becomes 2 to 1.
    if (bounds.m_Min.x < -1.0f)
        bounds.m_Min.x = -1.0f;
    if (bounds.m_Min.y < -1.0f)
        bounds.m_Min.y = -1.0f;
    if (bounds.m_Max.x > 1.0f)
        bounds.m_Max.x = 1.0f;
    if (bounds.m_Max.y > 1.0f)
        bounds.m_Max.y = 1.0f;
}

namespace
{
// Polygons packed in one vertex buffer with their counts.
struct FrustumPolygonSet
{
    Vector3f vertices[256];
    UInt8 counts[256];
    int polygonCount = 0;
    int vertexCount = 0;

    bool Add(const Vector3f* points, int count)
    {
        // A polygon that does not fit is refused whole, which keeps the counts in step with the
        // packed vertices.
        if (count <= 0 || polygonCount >= 256 || vertexCount + count > 256)
            return false;
        std::memcpy(static_cast<void*>(vertices + vertexCount), points, size_t(count) * sizeof(Vector3f));
        counts[polygonCount++] = UInt8(count);
        vertexCount += count;
        return true;
    }
};
} // namespace

void ClipFrustumByBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out)
{
    // Each row walks around one face: near, far, then the four sides. The cyclic order matters
    // because the clip takes consecutive entries as edges.
    static const int kQuads[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    const Vector3f& mn = box.m_Min;
    const Vector3f& mx = box.m_Max;
    // The normals point into the box: with mn.y = 2, a point at y = 5 has distance 3 to the first
    // plane and is kept.
    const Plane planes[6] = {Plane(0, 1, 0, -mn.y), Plane(0, -1, 0, mx.y), Plane(1, 0, 0, -mn.x),
                             Plane(-1, 0, 0, mx.x), Plane(0, 0, 1, -mn.z), Plane(0, 0, -1, mx.z)};
    FrustumPolygonSet buffers[2];
    for (const auto& quad : kQuads)
    {
        const Vector3f points[4] = {corners[quad[0]], corners[quad[1]], corners[quad[2]], corners[quad[3]]};
        buffers[0].Add(points, 4);
    }
    int current = 0;
    Vector3f newPoints[256];
    for (int p = 0; p < 6; ++p)
    {
        const FrustumPolygonSet& in = buffers[current];
        // The two sets swap roles after each plane, because a polygon can grow while it is clipped
        // and so cannot be rewritten in place.
        FrustumPolygonSet& next = buffers[current ^ 1];
        next.polygonCount = next.vertexCount = 0;
        // Counted per plane and not per polygon: the crossings of all faces with this plane supply
        // the cap. The cut faces already hold these points; the cap is there for the later planes,
        // whose cuts through it yield box corners inside the frustum.
        UInt8 newPointCount = 0;
        const Vector3f* polygon = in.vertices;
        for (int i = 0; i < in.polygonCount; ++i)
        {
            Vector3f clipped[256];
            UInt8 clippedCount = 0;
            if (ClipPolygonByPlane(in.counts[i], polygon, planes[p], clippedCount, clipped, newPointCount, newPoints))
                next.Add(clipped, clippedCount);
            // The step is the input count, whatever the clip kept, since the polygons lie packed
            // one behind another.
            polygon += in.counts[i];
        }
        // The cap on this plane; the last plane's is not needed.
        if (newPointCount > 0 && p < 5)
            next.Add(newPoints, newPointCount);
        current ^= 1;
    }
    const FrustumPolygonSet& result = buffers[current];
    if (result.polygonCount == 0)
        return;
    // A vertex gives two points at most, itself and its extrusion.
    out.reserve(out.size() + 2 * size_t(result.vertexCount));
    for (int i = 0; i < result.vertexCount; ++i)
    {
        const Vector3f& p = result.vertices[i];
        out.push_back(p);
        // tmin = 0 limits the search to the ray from p, leaving out the line behind it. A zero
        // direction leaves tmax at 1e30, and the extruded point is then p again.
        float tmin = 0.0f, tmax = 1e30f;
        // Each call keeps the t with a * t <= b. The first says direction.z * t <= p.z - mn.z, so
        // p - direction * t stays above the lower z face: direction.z = 1, p.z = 5 and mn.z = 2
        // bring tmax down to 3.
        const bool inside = ClipRaySlab(tmin, tmax, direction.z, p.z - mn.z) &&
                            ClipRaySlab(tmin, tmax, -direction.z, mx.z - p.z) &&
                            ClipRaySlab(tmin, tmax, direction.y, p.y - mn.y) &&
                            ClipRaySlab(tmin, tmax, -direction.y, mx.y - p.y) &&
                            ClipRaySlab(tmin, tmax, direction.x, p.x - mn.x) &&
                            ClipRaySlab(tmin, tmax, -direction.x, mx.x - p.x);
        // A vertex that rounding put just outside the box can fail here; it then stays without an
        // extruded point.
        if (!inside)
            continue;
        if (tmax >= 0.0f)
            out.push_back(p - direction * tmax);
        else if (tmin >= 0.0f)
            out.push_back(p - direction * tmin);
    }
}

void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& c0 = corners[0];
    const Vector3f& c3 = corners[3];
    const Vector3f& c5 = corners[5];
    const Vector3f& c7 = corners[7];
    // Corners 5 and 7 are opposite on the far face. The sphere with that diagonal as diameter is
    // enough if it also holds 0 and 3, as in a short slice with a wide far face.
    Vector3f center = (c5 + c7) * 0.5f;
    float r2 = SqrMagnitude(c5 - center);
    if (SqrMagnitude(c0 - center) <= r2 && SqrMagnitude(c3 - center) <= r2)
    {
        outCenter = center;
        outRadius = std::sqrt(r2);
        return;
    }
    // The second try takes the near edge from 0 to 3 as the diameter and needs 5 and 7 inside. If
    // that fails as well, the sphere through all four points is used.
    center = (c0 + c3) * 0.5f;
    r2 = SqrMagnitude(c0 - center);
    if (SqrMagnitude(c5 - center) <= r2 && SqrMagnitude(c7 - center) <= r2)
    {
        outCenter = center;
        outRadius = std::sqrt(r2);
        return;
    }
    const Vector3f points[4] = {c0, c3, c5, c7};
    CircumsphereOfFourPoints(points, outCenter, outRadius);
}

namespace
{
// det of the 4x4 whose row i is (columns[0][i], ..., columns[3][i]).
float CircumsphereDeterminant(const float columns[4][4])
{
    Matrix4x4f m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.Get(row, column) = columns[column][row];
    return float(m.GetDeterminant());
}
} // namespace

// Solves for the sphere by determinants. With s = x² + y² + z², the centre is (dx, dy, dz) / 2a,
// where each d is a with one coordinate column replaced by s, and the squared radius is |centre|²
// - c / a. The points (0,0,0), (2,0,0), (0,2,0) and (0,0,2) give a = -8, dx = dy = dz = -16 and c
// = 0, so the centre is (1,1,1) and the radius √3.
void CircumsphereOfFourPoints(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    float x[4], y[4], z[4], s[4], one[4];
    for (int i = 0; i < 4; ++i)
    {
        x[i] = points[i].x;
        y[i] = points[i].y;
        z[i] = points[i].z;
        s[i] = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
        one[i] = 1.0f;
    }
    auto det = [](const float* a, const float* b, const float* c, const float* d) {
        float columns[4][4];
        // 16 bytes are the four floats of one column.
        std::memcpy(columns[0], a, 16);
        std::memcpy(columns[1], b, 16);
        std::memcpy(columns[2], c, 16);
        std::memcpy(columns[3], d, 16);
        return CircumsphereDeterminant(columns);
    };
    const float a = det(x, y, z, one);
    // a is, up to its sign, six times the volume of the tetrahedron, and so 0 for coplanar points.
    if (a != 0.0f)
    {
        const float dx = det(s, y, z, one), dy = det(x, s, z, one), dz = det(x, y, s, one);
        const float c = det(s, x, y, z);
        const Vector3f center(float(double(dx) * 0.5 / double(a)), float(double(dy) * 0.5 / double(a)),
                              float(double(dz) * 0.5 / double(a)));
        const float radius = std::sqrt(SqrMagnitude(center) - c / a);
        // Nearly coplanar points can make a so small that the divisions overflow or the root
        // becomes NaN; such results go on to the box below.
        if (std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z) && std::isfinite(radius))
        {
            outCenter = center;
            outRadius = radius;
            return;
        }
    }
    // Coplanar points: no sphere passes through all four; the sphere around
    // their box holds them.
    MinMaxAABB box;
    for (int i = 0; i < 4; ++i)
        box.Encapsulate(points[i]);
    outCenter = box.GetCenter();
    outRadius = Magnitude(box.GetExtent());
}
