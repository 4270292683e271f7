/*
 * Closest-point, clipping, containment and overlap tests on raw float triples, written without
 * allocation or shared state. The triangle query works in 3D through the small vector helpers,
 * while the polygon routines treat the points as xz pairs and, apart from the height lookup, never
 * read y. The polygon loops share one pattern, in which j trails i and starts at the last vertex,
 * so the closing edge comes first. The overlap test projects both polygons on the edge normals of
 * each, and the edge-distance query builds on the point-segment distance.
 */
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"

#include <cmath>

namespace navgeometry
{
inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Sub3(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline void MulAdd3(float* out, const float* a, const float* d, float s)
{
    out[0] = a[0] + d[0] * s;
    out[1] = a[1] + d[1] * s;
    out[2] = a[2] + d[2] * s;
}
inline void Copy3(float* out, const float* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}
} // namespace navgeometry

// Decides which feature of the triangle p lies nearest to: first corners a and b, then edge ab,
// corner c, edges ac and bc, and the face last. The order matters, because each later test relies
// on the earlier regions having been ruled out.
void closestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c)
{
    using namespace navgeometry;
    float ab[3], ac[3], ap[3];
    Sub3(ab, b, a);
    Sub3(ac, c, a);
    Sub3(ap, p, a);
    const float s1 = Dot3(ab, ap);
    const float s2 = Dot3(ac, ap);
    if (s1 <= 0.0f && s2 <= 0.0f)
    {
        Copy3(out, a);
        return;
    }
    float bp[3];
    Sub3(bp, p, b);
    const float s3 = Dot3(ab, bp);
    const float s4 = Dot3(ac, bp);
    if (s3 >= 0.0f && s4 <= s3)
    {
        Copy3(out, b);
        return;
    }
    // vc is the unnormalised barycentric weight of c; at zero or below, p lies on or beyond edge
    // ab. As s1 - s3 is the squared length of ab, s1 / (s1 - s3) is the parameter along it. With a
    // (0,0,0), b (4,0,0), c (0,0,4) and p (1,0,-1): s1 = 4, s3 = -12, vc = -64, so the parameter
    // is 4 / 16 = 0.25 and the result (1,0,0).
    const float vc = s1 * s4 - s3 * s2;
    if (vc <= 0.0f && s1 >= 0.0f && s3 <= 0.0f)
    {
        MulAdd3(out, a, ab, s1 / (s1 - s3));
        return;
    }
    float cp[3];
    Sub3(cp, p, c);
    const float s5 = Dot3(ab, cp);
    const float s6 = Dot3(ac, cp);
    if (s6 >= 0.0f && s5 <= s6)
    {
        Copy3(out, c);
        return;
    }
    const float vb = s5 * s2 - s1 * s6;
    if (vb <= 0.0f && s2 >= 0.0f && s6 <= 0.0f)
    {
        MulAdd3(out, a, ac, s2 / (s2 - s6));
        return;
    }
    const float va = s3 * s6 - s5 * s4;
    if (va <= 0.0f && (s4 - s3) >= 0.0f && (s5 - s6) >= 0.0f)
    {
        float bc[3];
        Sub3(bc, c, b);
        MulAdd3(out, b, bc, (s4 - s3) / ((s4 - s3) + (s5 - s6)));
        return;
    }
    // In the face region the three weights are normalised by their sum; a's weight is implied by
    // starting from a.
    const float s = 1.0f / (va + vb + vc);
    float q[3];
    MulAdd3(q, a, ab, vb * s);
    MulAdd3(out, q, ac, vc * s);
}

bool clipSegmentToConvexPolygon2D(const float* p0, const float* p1, const float* vertices, int n,
                                  float* tmin, float* tmax, int* entryEdge, int* exitEdge)
{
    *tmin = 0.0f;
    *tmax = 1.0f;
    *entryEdge = -1;
    *exitEdge = -1;
    const float dx = p1[0] - p0[0];
    const float dz = p1[2] - p0[2];
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &vertices[i * 3];
        const float* vj = &vertices[j * 3];
        const float ex = vi[0] - vj[0];
        const float ez = vi[2] - vj[2];
        const float wx = p0[0] - vj[0];
        const float wz = p0[2] - vj[2];
        // num is the signed side of p0 against the edge, not negative inside, and num - t * den is
        // the side of the point at t. It is zero at num / den, and a negative den means the
        // segment is entering. From x = -1 to x = 3 across a square spanning 0 to 2, entry is at
        // 0.25 and exit at 0.75.
        const float num = ez * wx - ex * wz;
        const float den = dz * ex - dx * ez;
        // A segment parallel to the edge never crosses it, so its start alone decides. A
        // zero-length segment takes this path for each edge and becomes a point-in-polygon test.
        if (std::fabs(den) < 1e-8f)
        {
            if (num < 0.0f)
                return false;
            continue;
        }
        const float t = num / den;
        if (den < 0.0f)
        {
            if (t > *tmin)
            {
                *tmin = t;
                *entryEdge = j;
                if (*tmin > *tmax)
                    return false;
            }
        }
        else if (t < *tmax)
        {
            *tmax = t;
            *exitEdge = j;
            if (*tmax < *tmin)
                return false;
        }
    }
    return true;
}

// Projects p on the segment and clamps the parameter to 0..1, so t names the nearest point even
// past an end. Coincident ends give t = 0 and the distance to a, avoiding the division by zero.
float pointSegmentDistanceSq2D(const float* p, const float* a, const float* b, float* t)
{
    const float qx = b[0] - a[0];
    const float qz = b[2] - a[2];
    const float wx = p[0] - a[0];
    const float wz = p[2] - a[2];
    const float length = qx * qx + qz * qz;
    if (length == 0.0f)
    {
        *t = 0.0f;
        return wx * wx + wz * wz;
    }
    float s = (qx * wx + qz * wz) / length;
    if (s < 0.0f)
        s = 0.0f;
    else if (s > 1.0f)
        s = 1.0f;
    *t = s;
    const float dx = a[0] + qx * s - p[0];
    const float dz = a[2] + qz * s - p[2];
    return dx * dx + dz * dz;
}

bool triangleHeightAt(const float* p, const float* a, const float* b, const float* c, float* h)
{
    const float abx = b[0] - a[0], abz = b[2] - a[2];
    const float acx = c[0] - a[0], acz = c[2] - a[2];
    const float apx = p[0] - a[0], apz = p[2] - a[2];
    const float acac = acx * acx + acz * acz;
    const float acab = acx * abx + acz * abz;
    const float acap = acx * apx + acz * apz;
    const float abab = abx * abx + abz * abz;
    const float abap = abx * apx + abz * apz;
    const float den = acac * abab - acab * acab;
    // A degenerate triangle has no height anywhere (the division would give NaN or inf).
    if (den == 0.0f)
        return false;
    // u is the weight of c and v the weight of b, solved in xz only. The small tolerance lets a
    // point on an edge shared by two triangles pass despite rounding.
    const float u = (abab * acap - acab * abap) / den;
    const float v = (acac * abap - acab * acap) / den;
    const float eps = 0.0001f;
    if (u >= -eps && v >= -eps && u + v <= 1.0f + eps)
    {
        *h = a[1] + u * (c[1] - a[1]) + v * (b[1] - a[1]);
        return true;
    }
    return false;
}

// Fails at the first edge that has p on its outer side, so the opposite winding would reject
// interior points.
bool pointInConvexPolygon2D(const float* p, const float* vertices, int n)
{
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &vertices[i * 3];
        const float* vj = &vertices[j * 3];
        if ((p[0] - vj[0]) * (vi[2] - vj[2]) < (p[2] - vj[2]) * (vi[0] - vj[0]))
            return false;
    }
    return true;
}

bool pointPolygonEdgeDistances2D(const float* p, const float* vertices, int n, float* distances,
                                 float* parameters)
{
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const float* vi = &vertices[i * 3];
        const float* vj = &vertices[j * 3];
        // The strict comparison on both ends counts a vertex level with p for one side only, and
        // guarantees that the divisor is not zero.
        if ((vi[2] > p[2]) != (vj[2] > p[2]) &&
            p[0] < vi[0] + (p[2] - vi[2]) * (vj[0] - vi[0]) / (vj[2] - vi[2]))
            inside = !inside;
        distances[j] = pointSegmentDistanceSq2D(p, vj, vi, &parameters[j]);
    }
    return inside;
}

void projectPolygonOnAxis2D(const float* axis, const float* vertices, int n, float* min, float* max)
{
    *min = *max = axis[0] * vertices[0] + axis[2] * vertices[2];
    for (int i = 1; i < n; ++i)
    {
        const float d = axis[0] * vertices[i * 3] + axis[2] * vertices[i * 3 + 2];
        if (d < *min)
            *min = d;
        if (d > *max)
            *max = d;
    }
}

namespace navgeometry
{
bool SeparatedByEdgesOf(const float* edges, int ne, const float* a, int na, const float* b, int nb)
{
    // The axis keeps the length of its edge, so the tolerance scales with it: on an edge of length
    // 10, 0.0001 stands for a distance of 0.00001.
    const float eps = 0.0001f;
    for (int i = 0, j = ne - 1; i < ne; j = i++)
    {
        const float* vi = &edges[i * 3];
        const float* vj = &edges[j * 3];
        const float axis[3] = {vi[2] - vj[2], 0.0f, -(vi[0] - vj[0])};
        float amin, amax, bmin, bmax;
        projectPolygonOnAxis2D(axis, a, na, &amin, &amax);
        projectPolygonOnAxis2D(axis, b, nb, &bmin, &bmax);
        if (bmax < amin + eps || bmin > amax - eps)
            return true;
    }
    return false;
}
} // namespace navgeometry

// Both polygons must offer their edge normals, since the separating direction may belong to either
// one.
bool convexPolygonsOverlap2D(const float* a, int na, const float* b, int nb)
{
    using navgeometry::SeparatedByEdgesOf;
    return !SeparatedByEdgesOf(a, na, a, na, b, nb) && !SeparatedByEdgesOf(b, nb, a, na, b, nb);
}

uint8_t classifyPointOutsideBounds(const float* p, const float* boundsMin, const float* boundsMax)
{
    // The bits are 1 for +x, 2 for +z, 4 for -x and 8 for -z; a point beyond both maxima gives 1 |
    // 2 = 3, which is side 1. The maximum borders count as outside and the minimum ones as inside.
    unsigned flags = 0;
    if (p[0] >= boundsMax[0])
        flags |= 1;
    if (p[2] >= boundsMax[2])
        flags |= 2;
    if (p[0] < boundsMin[0])
        flags |= 4;
    if (p[2] < boundsMin[2])
        flags |= 8;
    switch (flags)
    {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    case 6: return 3;
    case 4: return 4;
    case 12: return 5;
    case 8: return 6;
    case 9: return 7;
    default: return 0xFF;
    }
}
