#pragma once
// A height source the query consults for ground polygons instead of their
// detail triangles (a baked height mesh, terrains). The query only reads it;
// one source may serve several queries on several threads at once.
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

struct dtMeshTile;

class dtHeightQuery
{
public:
    virtual ~dtHeightQuery() {}
    // The surface height at position on polygon of tile: NavSuccess with the
    // height written, or NavFailure with position.y written.
    virtual NavStatus GetHeight(const dtMeshTile* tile, const NavPolygon* polygon, const Vector3f& position,
                                float* height) const = 0;
};
