#include "Runtime/Physics2D/ConvexDecomposition.h"
#include <GL/glu.h>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Physics2D/Collider2D.h"

namespace convexdecomposition
{
constexpr float kPathWeldSquared = 0.000025f;
constexpr float kFarSquared = 1e12f;
constexpr int kMaxPieceVertices = 8;

// The tessellator's state for one polygon. Vertex data handed to GLU is the
// vertex index + 1 (GLU treats null data from the combine step as a failure).
struct Tessellation
{
    std::vector<double> coords; // x, y, z per vertex; reserved before tessellating
    std::vector<std::pair<double, double>> combined; // vertices made at crossings
    std::vector<int> triangleVertices;
    bool failed = false;

    int AddCombined(const GLdouble position[3])
    {
        combined.emplace_back(position[0], position[1]);
        return static_cast<int>(coords.size() / 3 + combined.size()) - 1;
    }
    double X(int index) const
    {
        size_t base = coords.size() / 3;
        return static_cast<size_t>(index) < base ? coords[3 * index] : combined[index - base].first;
    }
    double Y(int index) const
    {
        size_t base = coords.size() / 3;
        return static_cast<size_t>(index) < base ? coords[3 * index + 1] : combined[index - base].second;
    }
};

void GLAPIENTRY OnBegin(GLenum, void*) {}
void GLAPIENTRY OnEnd(void*) {}
// Registered only so that GLU emits plain triangles (no fans or strips).
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnVertex(void* vertexData, void* polygonData)
{
    auto* tess = static_cast<Tessellation*>(polygonData);
    tess->triangleVertices.push_back(static_cast<int>(reinterpret_cast<intptr_t>(vertexData)) - 1);
}

void GLAPIENTRY OnCombine(const GLdouble position[3], void*[4], const GLfloat[4], void** outData, void* polygonData)
{
    auto* tess = static_cast<Tessellation*>(polygonData);
    *outData = reinterpret_cast<void*>(static_cast<intptr_t>(tess->AddCombined(position) + 1));
}

void GLAPIENTRY OnError(GLenum, void* polygonData)
{
    static_cast<Tessellation*>(polygonData)->failed = true;
}

typedef void(GLAPIENTRY* TessCallback)();

double Cross(const Tessellation& t, int o, int a, int b)
{
    return (t.X(a) - t.X(o)) * (t.Y(b) - t.Y(o)) - (t.Y(a) - t.Y(o)) * (t.X(b) - t.X(o));
}

bool IsConvex(const Tessellation& t, const std::vector<int>& polygon)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(t, polygon[i], polygon[(i + 1) % n], polygon[(i + 2) % n]) < 0.0)
            return false;
    return true;
}

// Greedy merge: any two pieces sharing an edge become one while the result
// stays convex and within the vertex limit. Pieces are counter-clockwise.
std::vector<std::vector<int>> MergeTriangles(const Tessellation& t)
{
    std::vector<std::vector<int>> pieces;
    for (size_t i = 0; i + 2 < t.triangleVertices.size(); i += 3)
    {
        std::vector<int> triangle = {t.triangleVertices[i], t.triangleVertices[i + 1], t.triangleVertices[i + 2]};
        if (Cross(t, triangle[0], triangle[1], triangle[2]) < 0.0)
            std::swap(triangle[1], triangle[2]);
        pieces.push_back(std::move(triangle));
    }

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
                auto other = edgeOwner.find(std::make_pair(b, a));
                if (other == edgeOwner.end() || other->second == i)
                    continue;
                const std::vector<int>& q = pieces[other->second];
                if (p.size() + q.size() - 2 > kMaxPieceVertices)
                    continue;
                size_t m = 0;
                while (q[m] != b)
                    ++m;
                // p from b round to a, then q strictly between a and b.
                std::vector<int> joined;
                for (size_t s = 0; s < p.size(); ++s)
                    joined.push_back(p[(k + 1 + s) % p.size()]);
                for (size_t s = 2; s < q.size(); ++s)
                    joined.push_back(q[(m + s) % q.size()]);
                if (!IsConvex(t, joined))
                    continue;
                const size_t j = other->second;
                link(i, false);
                link(j, false);
                pieces[i] = std::move(joined);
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
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
            p.x * p.x + p.y * p.y + p.z * p.z > kFarSquared)
            return 0;
        Vector2f q(p.x, p.y);
        if (kept > 0 && SqrMagnitude(q - out[kept - 1]) <= kPathWeldSquared)
            continue;
        out[kept++] = q;
    }
    return kept;
}

void DecomposePolygon2D(const Polygon2D& polygon, const Matrix4x4f& matrix, dynamic_array<dynamic_array<Vector2f>>& pieces)
{
    pieces.clear();
    Tessellation t;
    // GLU keeps pointers to the coordinates until the end: reserve them all.
    t.coords.reserve(3 * polygon.GetTotalPointCount());
    dynamic_array<Vector2f> transformed(kMemTempAlloc);
    std::vector<std::pair<size_t, int>> contours; // first vertex, count
    for (const Polygon2D::Path& path : polygon.m_Paths)
    {
        if (path.size() <= 2)
            continue;
        transformed.resize_uninitialized(path.size());
        int count = TransformPath2D(path.data(), static_cast<int>(path.size()), matrix, transformed.data());
        contours.emplace_back(t.coords.size() / 3, count);
        for (int i = 0; i < count; ++i)
        {
            t.coords.push_back(transformed[i].x);
            t.coords.push_back(transformed[i].y);
            t.coords.push_back(0.0);
        }
    }
    if (contours.empty())
        return;

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&OnBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(&OnEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(&OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&OnError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &t);
    for (const std::pair<size_t, int>& contour : contours)
    {
        gluTessBeginContour(tess);
        for (int i = 0; i < contour.second; ++i)
        {
            size_t index = contour.first + i;
            gluTessVertex(tess, &t.coords[3 * index], reinterpret_cast<void*>(static_cast<intptr_t>(index + 1)));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (t.failed)
        return;

    for (const std::vector<int>& piece : MergeTriangles(t))
    {
        Vector2f vertices[kMaxPieceVertices];
        int count = 0;
        for (int index : piece)
        {
            Vector2f v(static_cast<float>(t.X(index)), static_cast<float>(t.Y(index)));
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
