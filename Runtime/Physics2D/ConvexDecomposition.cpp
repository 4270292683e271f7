/*
 * Turns polygon paths into small convex point lists. DecomposePolygon2D packs the transformed
 * paths into one buffer, has them tessellated, passes the triangles to MergeTriangles and welds
 * and validates each merged piece before output. Merging works on vertex indices into the
 * triangulation, so two pieces are neighbours when they use the same two indices; coordinates
 * matter there just for the turn tests.
 */
#include "Runtime/Physics2D/ConvexDecomposition.h"
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Core/Geometry/PolygonTessellation.h"
#include "Runtime/Physics2D/Collider2D.h"

namespace convexdecomposition
{
// Squares of the distances 0.005 and 1e6, compared with squared lengths so that no root is taken.
constexpr float kPathWeldSquared = 0.000025f;
constexpr float kFarSquared = 1e12f;
constexpr int kMaxPieceVertices = 8;

// Twice the signed area of o, a, b: (0,0), (1,0), (0,1) gives 1, so counter-clockwise is positive.
double Cross(const PolygonTriangulation& t, int o, int a, int b)
{
    return (t.GetX(a) - t.GetX(o)) * (t.GetY(b) - t.GetY(o)) - (t.GetY(a) - t.GetY(o)) * (t.GetX(b) - t.GetX(o));
}

// Collinear corners (cross 0) pass; a single right turn fails.
bool IsConvex(const PolygonTriangulation& t, const std::vector<int>& polygon)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(t, polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]) < 0.0)
            return false;
    return true;
}

// Greedy merge: any two pieces sharing an edge become one while the result
// stays convex and within the vertex limit. Pieces are counter-clockwise.
std::vector<std::vector<int>> MergeTriangles(const PolygonTriangulation& t)
{
    std::vector<std::vector<int>> pieces;
    for (size_t i = 0; i + 2 < t.triangles.size(); i += 3)
    {
        std::vector<int> triangle = {t.triangles[i], t.triangles[i + 1], t.triangles[i + 2]};
        // One common winding makes neighbours run their shared edge in opposite directions, which
        // the reversed lookup below relies on.
        if (Cross(t, triangle[0], triangle[1], triangle[2]) < 0.0)
            std::swap(triangle[1], triangle[2]);
        pieces.push_back(std::move(triangle));
    }

    // Directed edge to the index of the piece that holds it.
    std::map<std::pair<int, int>, size_t> edgeOwner;
    auto link = [&](size_t piece, bool insert) {
        const std::vector<int>& p = pieces[piece];
        for (size_t k = 0; k < p.size(); ++k)
        {
            std::pair<int, int> edge(p[k], p[(k + 1) % p.size()]);
            if (insert)
                edgeOwner[edge] = piece;
            else
                edgeOwner.erase(edge);
        }
    };
    for (size_t i = 0; i < pieces.size(); ++i)
        link(i, true);

    for (size_t i = 0; i < pieces.size(); ++i)
    {
        bool merged = true;
        while (merged && !pieces[i].empty())
        {
            merged = false;
            const std::vector<int>& p = pieces[i];
            for (size_t k = 0; k < p.size() && !merged; ++k)
            {
                const int a = p[k], b = p[(k + 1) % p.size()];
                // The neighbour across a-b stores that edge as b-a.
                auto other = edgeOwner.find(std::make_pair(b, a));
                if (other == edgeOwner.end() || other->second == i)
                    continue;
                const std::vector<int>& q = pieces[other->second];
                // The two shared vertices count once: 3 + 3 - 2 = 4, while 6 + 5 - 2 = 9 is
                // refused.
                if (p.size() + q.size() - 2 > kMaxPieceVertices)
                    continue;
                size_t m = 0;
                while (q[m] != b)
                    ++m;
                // p from b round to a, then q strictly between a and b.
                std::vector<int> joined;
                for (size_t s = 0; s < p.size(); ++s)
                    joined.push_back(p[(k + 1 + s) % p.size()]);
                // q[m] is b and q[m + 1] is a, both already in joined, hence the start at 2. With
                // p = 0 1 2, q = 2 1 3 and edge 1-2, joined becomes 2 0 1 3.
                for (size_t s = 2; s < q.size(); ++s)
                    joined.push_back(q[(m + s) % q.size()]);
                if (!IsConvex(t, joined))
                    continue;
                // Copied because link(j, false) erases the map entry that other points to. Both
                // unlinks must run while the old vertex lists are intact.
                const size_t j = other->second;
                link(i, false);
                link(j, false);
                pieces[i] = std::move(joined);
                // Emptied, not removed, so the piece indices in edgeOwner stay valid.
                pieces[j].clear();
                link(i, true);
                merged = true;
            }
        }
    }
    std::vector<std::vector<int>> result;
    for (std::vector<int>& piece : pieces)
        if (!piece.empty())
            result.push_back(std::move(piece));
    return result;
}
} // namespace convexdecomposition

using namespace convexdecomposition;

int TransformPath2D(const Vector2f* path, int n, const Matrix4x4f& matrix, Vector2f* out)
{
    int kept = 0;
    for (int i = 0; i < n; ++i)
    {
        Vector3f p = matrix.MultiplyPoint3(Vector3f(path[i].x, path[i].y, 0.0f));
        // The finite test is needed because NaN compares false with the limit. z counts towards
        // the distance although it is dropped afterwards.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
            p.x * p.x + p.y * p.y + p.z * p.z > kFarSquared)
            return 0;
        Vector2f q(p.x, p.y);
        // Measured from the last kept point, so small steps add up: x = 0, 0.003, 0.006 keeps the
        // first and third.
        if (kept > 0 && SqrMagnitude(q - out[kept - 1]) <= kPathWeldSquared)
            continue;
        out[kept++] = q;
    }
    return kept;
}

void DecomposePolygon2D(const Polygon2D& polygon, const Matrix4x4f& matrix, dynamic_array<dynamic_array<Vector2f>>& pieces)
{
    pieces.clear();
    dynamic_array<Vector2f> transformed(kMemTempAlloc);
    // Sized once for all points, since the contours below hold pointers into it.
    transformed.resize_uninitialized(polygon.GetTotalPointCount());
    std::vector<std::pair<size_t, int>> kept; // first point, count
    size_t used = 0;
    for (const Polygon2D::Path& path : polygon.m_Paths)
    {
        if (path.size() <= 2)
            continue;
        const int count = TransformPath2D(path.data(), static_cast<int>(path.size()), matrix, transformed.data() + used);
        kept.emplace_back(used, count);
        // A rejected path adds 0, so the next one overwrites its points.
        used += size_t(count);
    }
    if (kept.empty())
        return;
    std::vector<TessellationContour> contours;
    for (const std::pair<size_t, int>& contour : kept)
        contours.push_back(TessellationContour{transformed.data() + contour.first, contour.second});

    // Odd winding: holes and overlaps cancel.
    PolygonTriangulation t;
    if (!TessellatePolygon(contours.data(), static_cast<int>(contours.size()), kTessellationWindingOdd, t))
        return;

    for (const std::vector<int>& piece : MergeTriangles(t))
    {
        // Large enough because merging stops at kMaxPieceVertices.
        Vector2f vertices[kMaxPieceVertices];
        int count = 0;
        for (int index : piece)
        {
            Vector2f v(static_cast<float>(t.GetX(index)), static_cast<float>(t.GetY(index)));
            // Welded again, as tessellation and narrowing to float can leave vertices close
            // together.
            if (count > 0 && SqrMagnitude(v - vertices[count - 1]) <= kPathWeldSquared)
                continue;
            vertices[count++] = v;
        }
        Vector2f hull[kMaxPieceVertices];
        int hullCount = 0;
        if (count <= 2 || !IsValidConvexPolygon2D(vertices, count, hull, &hullCount))
            continue;
        pieces.emplace_back(kMemPhysics).assign(hull, hull + hullCount);
    }
}
