#pragma once
// The tile block that replaces a carved tile: the polygons left after cutting, with the old
// tile's header, its off-mesh links and (where polygons are unchanged) its detail meshes.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"

// One polygon of a carved tile. Neighbours hold index + 1 of the polygon across each edge (0: none);
// edge k joins vertex k and vertex k + 1.
struct CarvePolygon
{
    uint16_t neighbours[NavMaxPolygonVertices];
    uint16_t vertices[NavMaxPolygonVertices];
    int32_t vertexCount;
    int32_t carved; // 1: produced by cutting; 0: copied unchanged
};

// The polygons to write, with vertex positions relative to `centre` and, per polygon, the index of
// the old tile's polygon it comes from.
struct CarvedTileInput
{
    const CarvePolygon* polygons = nullptr;
    const int32_t* sourcePolygons = nullptr;
    int32_t polygonCount = 0;
    const Vector3f* vertices = nullptr;
    int32_t vertexCount = 0;
};

typedef void* (*NavTileAllocFunction)(size_t size);

// New tile bytes (from allocate, NavAlloc by default: owned by the caller until handed to the mesh)
// and their size. Null with size 0 when memory cannot be had or the input cannot make a tile the
// mesh accepts (indices out of range, counts past the 16-bit room).
unsigned char* BuildCarvedTileData(int* size, const CarvedTileInput& input, const dtMeshTile& oldTile,
                                   const float centre[3], NavTileAllocFunction allocate = &NavAlloc);
