/*
 * Cuts convex hulls out of a navigation tile's ground polygons and rebuilds the remainder as
 * convex polygons. CarvePolygonSet is used in order: CopyTile fills it, CutHulls replaces the
 * polygons a hull meets, Clean drops bad ones and links neighbours, and AsTileInput exposes the
 * result. For each cut, the polygon is clipped to the hull, the area around the clipped part is
 * triangulated, and the triangles are merged into larger pieces. Corners are snapped to a 0.01
 * grid so that equal points compare exactly equal. Winding and area are judged in the XZ plane,
 * with positive measures for valid polygons.
 */
#include "Runtime/Navigation/NavMeshPolygonCarving.h"

#include <cmath>
#include <map>
#include <utility>

namespace navpolygoncarving
{
// Twice the signed XZ area. With (x, z) corners (0,0), (0,1), (1,0) it is +1; swapping two corners
// gives -1.
float TriangleMeasure(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

// Exact comparison is enough because corners are quantized before they are matched.
bool SamePoint(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Appends the triangle when it is valid before and after its hull corners are quantized.
bool TryTriangle(Vector3f a, Vector3f b, Vector3f c, bool aFromHull, bool bFromHull, bool cFromHull,
                 CarveTriangleList& out)
{
    Vector3f tri[3] = {a, b, c};
    if (!IsValidCarvePolygon(tri, 3))
        return false;
    const bool fromHull[3] = {aFromHull, bFromHull, cFromHull};
    for (int k = 0; k < 3; ++k)
        if (fromHull[k])
            tri[k] = QuantizeCarvePoint(tri[k]);
    // Snapping can flatten or flip a thin triangle, so the test is repeated on the corners that
    // will really be stored. Corners of the source polygon are passed through as they are, so that
    // they still match its vertices.
    if (!IsValidCarvePolygon(tri, 3))
        return false;
    for (int k = 0; k < 3; ++k)
        out.corners.push_back(tri[k]);
    return true;
}

int Next(int i, int n) { return i + 1 == n ? 0 : i + 1; }
int Prev(int i, int n) { return i == 0 ? n - 1 : i - 1; }
} // namespace navpolygoncarving

// Sums a triangle fan from corner 0, giving twice the signed XZ area: the unit square (0,0),
// (0,1), (1,1), (1,0) yields 1 + 1 = 2. Fewer than three corners give 0.
float CarveWindingMeasure(const Vector3f* c, int count)
{
    float sum = 0.0f;
    for (int i = 2; i < count; ++i)
        sum += (c[i - 1].z - c[0].z) * (c[i].x - c[0].x) - (c[i - 1].x - c[0].x) * (c[i].z - c[0].z);
    return sum;
}

bool IsValidCarvePolygon(const Vector3f* c, int count)
{
    if (count < 3)
        return false;
    const float area = CarveWindingMeasure(c, count);
    // Rejects reversed and empty polygons, and NaN as well, because the comparison is negated.
    if (!(area > 0.0f))
        return false;
    float largest = 0.0f;
    for (int i = 1; i < count; ++i)
    {
        const Vector3f d = c[i] - c[0];
        largest = std::fmax(largest, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    // Compares the area with the longest distance from corner 0, which rejects slivers at any
    // size. A triangle with a base of 1 from corner 0 and a height of 0.00005 has 2.5e-9 on the
    // left and about 1e-8 on the right, so it fails.
    return area * area > 9.999999e-9f * largest;
}

// Rounds to the nearest hundredth; NaN becomes 0.
float QuantizeCarveCoordinate(float c)
{
    float scaled = 100.0f * c + 0.5f;
    if (!(scaled == scaled))
        return 0.0f;
    // The cast below truncates toward zero, so negatives are lowered first to round down: -0.126
    // gives -12.1, then about -13.1, then -13, hence -0.13.
    if (scaled < 0.0f)
        scaled -= 0.99999994f;
    // Saturate: far coordinates must not reach an out-of-range conversion.
    if (scaled >= 2147483520.0f)
        return 2147483520.0f * 0.01f;
    if (scaled <= -2147483520.0f)
        return -2147483520.0f * 0.01f;
    return float(int32_t(scaled)) * 0.01f;
}

Vector3f QuantizeCarvePoint(const Vector3f& p)
{
    return Vector3f(QuantizeCarveCoordinate(p.x), QuantizeCarveCoordinate(p.y), QuantizeCarveCoordinate(p.z));
}

// Keeps the side where the plane distance is zero or negative. The input must be a different array
// from out, which is cleared first. A polygon that just touches the plane can leave one or two
// points.
void ClipPolygonByPlane(const dynamic_array<Vector3f>& polygon, const Vector4f& plane, dynamic_array<Vector3f>& out)
{
    out.clear();
    const size_t n = polygon.size();
    if (n == 0)
        return;
    auto distance = [&plane](const Vector3f& v) { return plane.x * v.x + plane.y * v.y + plane.z * v.z + plane.w; };
    Vector3f prev = polygon[n - 1];
    float dp = distance(prev);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f cur = polygon[i];
        const float d = distance(cur);
        if (d < 0.0f && dp > 0.0f)
        {
            // The outside end is weighted by t and the inside end by 1 - t in both branches, so an
            // edge walked in either direction gives the same point. Distances 1 and -3 give t =
            // 0.75, three quarters of the way toward the outside end.
            const float t = -d / (dp - d);
            out.push_back(prev * t + cur * (1.0f - t));
        }
        else if (d > 0.0f && dp < 0.0f)
        {
            const float t = -dp / (d - dp);
            out.push_back(cur * t + prev * (1.0f - t));
        }
        // A corner exactly on the plane is added here once; the strict tests above add no crossing
        // for it.
        if (d <= 0.0f)
            out.push_back(cur);
        prev = cur;
        dp = d;
    }
}

// Covers P minus H with triangles, where H is the part of convex P inside the hull, wound the same
// way. First each edge of H is joined to a corner of P, then the edges of P are joined to corners
// of H. A square inside a larger square gives four triangles of each kind.
void SubtractConvex(const Vector3f* P, int n, const Vector3f* H, int m, CarveTriangleList& out)
{
    using namespace navpolygoncarving;
    out.corners.clear();
    if (n < 3 || m < 1)
        return;
    // A single touching point has no edges, so P is fanned around it. Edges of P that pass through
    // the point give empty triangles, which TryTriangle refuses.
    if (m == 1)
    {
        for (int i = 0; i < n; ++i)
            TryTriangle(P[i], P[Next(i, n)], H[0], false, false, true, out);
        return;
    }
    // For each corner of H, the P corner chosen for the H edge that ends there (outIndex) and for
    // the one that starts there (inIndex); -1 when there is none.
    dynamic_array<int> outIndex(size_t(m), -1, kMemTempAlloc);
    dynamic_array<int> inIndex(size_t(m), -1, kMemTempAlloc);
    for (int w = 0; w < m; ++w)
    {
        const Vector3f& a = H[w];
        const Vector3f& b = H[Prev(w, m)];
        int best = -1;
        float bestValue = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            // Positive when P[k] lies outside this edge of H, and larger the farther out it is.
            const float value = (b.z - a.z) * (P[k].x - a.x) - (b.x - a.x) * (P[k].z - a.z);
            if (value > bestValue)
            {
                bestValue = value;
                best = k;
            }
        }
        // No corner of P lies beyond this edge, so it runs along the border of P and has nothing
        // to fill.
        if (best < 0)
            continue;
        outIndex[w] = best;
        inIndex[Prev(w, m)] = best;
        TryTriangle(a, b, P[best], true, true, false, out);
    }
    // Marks edges of P, named by their first corner, so that no edge gets two triangles when the
    // fans of neighbouring H corners meet.
    dynamic_array<UInt8> used(size_t(n), UInt8(0), kMemTempAlloc);
    for (int v = 0; v < m; ++v)
    {
        const int first = outIndex[v];
        const int last = inIndex[v];
        if (first >= 0)
        {
            int k = first;
            // Walks forward from one chosen corner toward the other. A refused triangle ends the
            // walk, and the loop below then fills from the other end. The step limit stops it
            // after one round when last is -1.
            for (int step = 0; step < n && k != last; ++step, k = Next(k, n))
            {
                if (used[k])
                    continue;
                if (!TryTriangle(P[k], P[Next(k, n)], H[v], false, false, true, out))
                    break;
                used[k] = 1;
            }
        }
        if (last >= 0)
        {
            int k = last;
            for (int step = 0; step < n && k != first; ++step, k = Prev(k, n))
            {
                const int edge = Prev(k, n);
                if (used[edge])
                    continue;
                if (!TryTriangle(P[edge], P[k], H[v], false, false, true, out))
                    break;
                used[edge] = 1;
            }
        }
    }
}

// Joins b to a across a shared edge, leaving a untouched on failure. Two triangles make 3 + 3 - 2
// = 4 corners, because the two shared corners are counted once.
bool MergeConvex(CarveMergedPolygon& a, const CarveMergedPolygon& b)
{
    using namespace navpolygoncarving;
    const int na = a.count;
    const int nb = b.count;
    if (na < 3 || nb < 3 || na + nb - 2 > NavMaxPolygonVertices)
        return false;
    int ia = -1;
    int jb = -1;
    for (int i = 0; i < na && ia < 0; ++i)
        for (int j = 0; j < nb; ++j)
            if (SamePoint(b.corners[j], a.corners[i]) && SamePoint(b.corners[Prev(j, nb)], a.corners[Next(i, na)]))
            {
                ia = i;
                jb = j;
                break;
            }
    if (ia < 0)
        return false;
    const Vector3f& aPrev = a.corners[Prev(ia, na)];
    const Vector3f& aNext2 = a.corners[Next(Next(ia, na), na)];
    const Vector3f& bNext = b.corners[Next(jb, nb)];
    const Vector3f& bPrev2 = b.corners[Prev(Prev(jb, nb), nb)];
    // Convexity can break just at the two ends of the seam, so these are tested before anything is
    // copied.
    if (!(TriangleMeasure(aPrev, a.corners[ia], bNext) > 0.0f) ||
        !(TriangleMeasure(bPrev2, a.corners[Next(ia, na)], aNext2) > 0.0f))
        return false;
    CarveMergedPolygon merged;
    // Starts after the seam and goes round a up to the corner before it, then takes b from the
    // shared corner on. Each polygon leaves out one seam corner, which the other supplies.
    for (int k = 0, i = Next(ia, na); k < na - 1; ++k, i = Next(i, na))
        merged.corners[merged.count++] = a.corners[i];
    for (int k = 0, j = jb; k < nb - 1; ++k, j = Next(j, nb))
        merged.corners[merged.count++] = b.corners[j];
    const int n = merged.count;
    // The strict test also refuses straight corners.
    for (int i = 0; i < n; ++i)
        if (!(TriangleMeasure(merged.corners[Prev(i, n)], merged.corners[i], merged.corners[Next(i, n)]) > 0.0f))
            return false;
    a = merged;
    return true;
}

void MergeCarvedTriangles(const CarveTriangleList& triangles, dynamic_array<CarveMergedPolygon>& out)
{
    out.clear();
    const int count = triangles.Count();
    out.reserve(size_t(count));
    for (int t = 0; t < count; ++t)
    {
        CarveMergedPolygon p;
        for (int k = 0; k < 3; ++k)
            p.corners[k] = triangles.corners[size_t(t) * 3 + k];
        p.count = 3;
        out.push_back(p);
    }
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = out.size() - 1; j > i; --j)
            if (MergeConvex(out[i], out[j]))
                out.erase(out.begin() + j);
}

CarvePolygonSet::CarvePolygonSet()
    : polygons(kMemTempAlloc), vertices(kMemTempAlloc), sourcePolygons(kMemTempAlloc)
{
}

// Replaces the contents with the tile's ground polygons. False for a missing tile or header, with
// the set left empty.
bool CarvePolygonSet::CopyTile(const dtMeshTile* tile, const Vector3f& centre)
{
    polygons.clear();
    vertices.clear();
    sourcePolygons.clear();
    if (!tile || !tile->header)
        return false;
    const NavTileHeader& h = *tile->header;
    polygons.reserve(size_t(h.polygonCount));
    sourcePolygons.reserve(size_t(h.polygonCount));
    vertices.reserve(size_t(h.vertexCount));
    for (int32_t i = 0; i < h.vertexCount; ++i)
    {
        const float* v = &tile->verts[size_t(i) * 3];
        // Every vertex is copied in its original order, so the polygons' indices remain valid.
        // Coordinates become relative to centre, and the hull planes must use that same space.
        vertices.push_back(QuantizeCarvePoint(Vector3f(v[0] - centre.x, v[1] - centre.y, v[2] - centre.z)));
    }
    for (int32_t i = 0; i < h.polygonCount; ++i)
    {
        const NavPolygon& src = tile->polys[i];
        if (src.GetType() != NavPolyGround)
            continue;
        CarvePolygon p = {};
        p.vertexCount = src.vertexCount;
        for (int k = 0; k < src.vertexCount; ++k)
            p.vertices[k] = src.vertices[k];
        polygons.push_back(p);
        // Runs parallel to polygons and holds each one's index in the tile; later pieces inherit
        // it from the polygon they were cut from.
        sourcePolygons.push_back(i);
    }
    return true;
}

int CarvePolygonSet::FindOrAddVertex(const Vector3f& v)
{
    for (size_t i = 0; i < vertices.size(); ++i)
        if (navpolygoncarving::SamePoint(vertices[i], v))
            return int(i);
    // Indices are stored in 16 bits, so a full list reports -1 and the caller drops the piece.
    if (vertices.size() >= 0xFFFF)
        return -1;
    vertices.push_back(v);
    return int(vertices.size() - 1);
}

bool CarvePolygonSet::CutHulls(const CarveHull* hulls, int hullCount)
{
    bool cut = false;
    dynamic_array<Vector3f> P(kMemTempAlloc);
    dynamic_array<Vector3f> H(kMemTempAlloc);
    dynamic_array<Vector3f> clipped(kMemTempAlloc);
    CarveTriangleList triangles;
    dynamic_array<CarveMergedPolygon> merged(kMemTempAlloc);
    for (int h = 0; h < hullCount; ++h)
    {
        const CarveHull& hull = hulls[h];
        // Pieces are appended past end, so they are not cut again by the same hull but do meet the
        // next one.
        int end = int(polygons.size());
        for (int j = 0; j < end; ++j)
        {
            const CarvePolygon& poly = polygons[j];
            P.clear();
            for (int k = 0; k < poly.vertexCount; ++k)
                P.push_back(vertices[poly.vertices[k]]);
            H = P;
            for (int p = 0; p < hull.planeCount && !H.empty(); ++p)
            {
                ClipPolygonByPlane(H, hull.planes[p], clipped);
                H.swap(clipped);
            }
            // One empty clip means the hull misses this polygon, which then stays as it is.
            if (H.empty())
                continue;
            // A polygon wholly inside the hull comes back as H equal to P, yields no triangles and
            // so vanishes.
            SubtractConvex(P.data(), int(P.size()), H.data(), int(H.size()), triangles);
            MergeCarvedTriangles(triangles, merged);
            // Read before the erase, as are the corners in P; poly refers into the array and must
            // not be used afterwards.
            const int32_t source = sourcePolygons[j];
            polygons.erase(polygons.begin() + j);
            sourcePolygons.erase(sourcePolygons.begin() + j);
            // The erase moved the next polygon into slot j and shortened the uncut range by one,
            // so both counters step back.
            --j;
            --end;
            for (const CarveMergedPolygon& piece : merged)
            {
                if (!IsValidCarvePolygon(piece.corners, piece.count))
                    continue;
                CarvePolygon added = {};
                Vector3f stored[NavMaxPolygonVertices];
                bool ok = true;
                for (int k = 0; k < piece.count && ok; ++k)
                {
                    const int index = FindOrAddVertex(piece.corners[k]);
                    ok = index >= 0;
                    if (ok)
                    {
                        added.vertices[k] = uint16_t(index);
                        stored[k] = vertices[index];
                    }
                }
                if (!ok || !IsValidCarvePolygon(stored, piece.count))
                    continue;
                added.vertexCount = piece.count;
                added.carved = 1;
                polygons.push_back(added);
                sourcePolygons.push_back(source);
            }
            cut = true;
        }
    }
    return cut;
}

// Compacts both parallel arrays in place, then rebuilds the neighbour links. The links are array
// positions, so compaction has to come first.
void CarvePolygonSet::Clean()
{
    size_t kept = 0;
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        const CarvePolygon& p = polygons[i];
        Vector3f corners[NavMaxPolygonVertices];
        bool inRange = p.vertexCount >= 3 && p.vertexCount <= NavMaxPolygonVertices;
        for (int k = 0; inRange && k < p.vertexCount; ++k)
        {
            inRange = p.vertices[k] < vertices.size();
            if (inRange)
                corners[k] = vertices[p.vertices[k]];
        }
        if (!inRange || !IsValidCarvePolygon(corners, p.vertexCount))
            continue;
        polygons[kept] = p;
        sourcePolygons[kept] = sourcePolygons[i];
        ++kept;
    }
    polygons.resize_uninitialized(kept);
    sourcePolygons.resize_uninitialized(kept);

    struct EdgeOwners
    {
        int polygon[2];
        int edge[2];
    };
    std::map<std::pair<uint16_t, uint16_t>, EdgeOwners> edges;
    for (size_t i = 0; i < polygons.size(); ++i)
    {
        CarvePolygon& p = polygons[i];
        for (int k = 0; k < NavMaxPolygonVertices; ++k)
            p.neighbours[k] = 0;
        for (int k = 0; k < p.vertexCount; ++k)
        {
            const uint16_t a = p.vertices[k];
            const uint16_t b = p.vertices[(k + 1) % p.vertexCount];
            // Ordering the two vertex indices gives both polygons the same key, whichever way each
            // runs along the edge.
            const std::pair<uint16_t, uint16_t> key(a < b ? a : b, a < b ? b : a);
            auto found = edges.find(key);
            if (found == edges.end())
                edges.emplace(key, EdgeOwners{{int(i), -1}, {k, -1}});
            else if (found->second.polygon[1] < 0)
            {
                found->second.polygon[1] = int(i);
                found->second.edge[1] = k;
            }
        }
    }
    for (const auto& entry : edges)
    {
        const EdgeOwners& owners = entry.second;
        if (owners.polygon[1] < 0)
            continue;
        // Stored as index plus one, since 0 means no neighbour: polygons 0 and 4 sharing an edge
        // store 5 and 1.
        polygons[owners.polygon[0]].neighbours[owners.edge[0]] = uint16_t(owners.polygon[1] + 1);
        polygons[owners.polygon[1]].neighbours[owners.edge[1]] = uint16_t(owners.polygon[0] + 1);
    }
}

// Hands out pointers into this set's arrays, so the set must stay alive and unchanged while the
// input is in use.
CarvedTileInput CarvePolygonSet::AsTileInput() const
{
    CarvedTileInput input;
    input.polygons = polygons.data();
    input.sourcePolygons = sourcePolygons.data();
    input.polygonCount = int32_t(polygons.size());
    input.vertices = vertices.data();
    input.vertexCount = int32_t(vertices.size());
    return input;
}
