#pragma once
// Cutting convex hulls out of one tile's polygons: the tile is copied into an editable polygon set
// (positions relative to the tile centre, quantized to 0.01), each hull is clipped against every
// polygon it meets, the rest of the polygon is re-triangulated and merged into convex pieces of
// at most six vertices, and neighbour links are rebuilt. Orientation and area are taken in xz.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshCarvedTile.h"

// A convex region: point p is inside when n·p + d <= 0 for every plane (n.x, n.y, n.z, d).
struct CarveHull
{
    static const int kMaxPlanes = 12;
    Vector4f planes[kMaxPlanes];
    int planeCount = 0;
};

// Positive for the mesh's (counter-clockwise from above) winding.
float CarveWindingMeasure(const Vector3f* corners, int count);
// At least 3 corners, a positive measure A and A² above 9.999999e-9 times the largest squared
// distance from the first corner to another one: no slivers.
bool IsValidCarvePolygon(const Vector3f* corners, int count);
// Rounds to 0.01 (ties up).
float QuantizeCarveCoordinate(float c);
Vector3f QuantizeCarvePoint(const Vector3f& p);

// The part of `polygon` on the inner side (distance <= 0) of `plane`; `out` is replaced.
void ClipPolygonByPlane(const dynamic_array<Vector3f>& polygon, const Vector4f& plane, dynamic_array<Vector3f>& out);

// A triangle list of three corners each.
struct CarveTriangleList
{
    dynamic_array<Vector3f> corners{kMemTempAlloc};
    int Count() const { return int(corners.size() / 3); }
};

// Triangles covering P outside H, where H is convex and lies inside P. Corners taken from H are
// quantized; only triangles valid before and after that are kept.
void SubtractConvex(const Vector3f* P, int n, const Vector3f* H, int m, CarveTriangleList& out);

// Joins triangles (and already merged polygons) into convex polygons of at most six corners.
struct CarveMergedPolygon
{
    Vector3f corners[NavMaxPolygonVertices];
    int count = 0;
};
void MergeCarvedTriangles(const CarveTriangleList& triangles, dynamic_array<CarveMergedPolygon>& out);
bool MergeConvex(CarveMergedPolygon& a, const CarveMergedPolygon& b);

class CarvePolygonSet
{
public:
    CarvePolygonSet();

    // Fails when the tile or its header is missing.
    bool CopyTile(const dtMeshTile* tile, const Vector3f& centre);
    // True when anything was cut.
    bool CutHulls(const CarveHull* hulls, int hullCount);
    // Drops invalid polygons and rebuilds the neighbour links.
    void Clean();

    CarvedTileInput AsTileInput() const;

    dynamic_array<CarvePolygon> polygons;
    dynamic_array<Vector3f> vertices;
    dynamic_array<int32_t> sourcePolygons;

private:
    // Index of an exactly equal stored vertex, appended when new; -1 past the 16-bit room.
    int FindOrAddVertex(const Vector3f& v);
};

// The new tile bytes for a cleaned set (see BuildCarvedTileData in MeshRuntime).
inline unsigned char* BuildCarvedTileData(int* size, const CarvePolygonSet& set, const dtMeshTile& oldTile,
                                          const Vector3f& centre, NavTileAllocFunction allocate = &NavAlloc)
{
    const float c[3] = {centre.x, centre.y, centre.z};
    return BuildCarvedTileData(size, set.AsTileInput(), oldTile, c, allocate);
}
