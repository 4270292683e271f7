#pragma once
// The small vector steps the path search and the local queries share.
#include <cmath>
#include <cstddef>
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

namespace navquery_vec
{
inline void Copy(float* d, const float* s) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
inline float DistSq(const float* a, const float* b)
{
    const float x = b[0] - a[0], y = b[1] - a[1], z = b[2] - a[2];
    return x * x + y * y + z * z;
}
inline float Dist(const float* a, const float* b) { return std::sqrt(DistSq(a, b)); }
inline void Lerp(float* out, const float* a, const float* b, float t)
{
    out[0] = a[0] + (b[0] - a[0]) * t;
    out[1] = a[1] + (b[1] - a[1]) * t;
    out[2] = a[2] + (b[2] - a[2]) * t;
}
template<class Tile, class Polygon>
inline const float* Vertex(const Tile* tile, const Polygon* poly, int i)
{
    return &tile->verts[size_t(poly->vertices[i]) * 3];
}
// Copies a polygon's vertices (at most the polygon limit) into out; their count.
template<class Tile, class Polygon>
inline int GatherVertices(const Tile* tile, const Polygon* poly, float* out)
{
    const int n = poly->vertexCount <= NavMaxPolygonVertices ? poly->vertexCount : NavMaxPolygonVertices;
    for (int i = 0; i < n; ++i)
        Copy(&out[i * 3], Vertex(tile, poly, i));
    return n;
}
} // namespace navquery_vec
