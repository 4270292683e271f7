#pragma once
// Writes tile data and tile-set containers in the layout the reader takes: for tests, tools and
// the content builder. Neighbour codes, border codes, bounds, the link capacity, detail fans,
// the optional bounds tree and the off-mesh link records are all derived from the description.
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

#include <cstdint>
#include <vector>

struct NavTileWriterPolygon
{
    uint16_t vertices[NavMaxPolygonVertices] = {};
    uint8_t vertexCount = 0; // 3..6, counter-clockwise seen from above (the mesh's winding)
    uint8_t area = 0; // 0..31
    uint32_t flags = 1;
};

struct NavTileWriterOffMeshLink
{
    Vector3f start;
    Vector3f end;
    float radius = 0.5f;
    float costOverride = -1.0f;
    uint8_t area = 0;
    uint32_t polygonFlags = 1;
    bool bidirectional = true;
    uint32_t userValue = 0;
};

struct NavTileWriterTile
{
    bool empty = false; // an empty slot: written as reference 0, size 0
    int32_t x = 0;
    int32_t y = 0;
    int32_t layer = 0;
    uint32_t userValue = 0;
    uint32_t tileFlags = 0;
    float walkableHeight = 2.0f;
    float walkableRadius = 0.5f;
    float walkableClimb = 0.4f;
    // Quantized units per world unit for the bounds tree; positions saturate to 0..65535.
    float boundsQuantization = 10.0f;
    bool boundsTree = true;
    std::vector<Vector3f> vertices;
    std::vector<NavTileWriterPolygon> polygons; // ground polygons
    std::vector<NavTileWriterOffMeshLink> offMeshLinks;
};

struct NavTileSetWriterInput
{
    NavMeshSetup setup = {};
    std::vector<NavTileWriterTile> tiles; // tile n goes to slot n
};

// The records of one tile block, in section order. Null arrays are allowed for zero counts.
struct NavTileSectionRecords
{
    const float* vertices = nullptr;
    const NavPolygon* polygons = nullptr;
    const NavDetailMesh* detailMeshes = nullptr;
    const float* detailVertices = nullptr;
    const NavDetailTriangle* detailTriangles = nullptr;
    const NavBoundsNode* boundsNodes = nullptr;
    const NavBakedOffMeshLink* offMeshLinks = nullptr;
};

class NavMeshTileWriter
{
public:
    // One tile block. The x/z bounds are the tile's grid cell; y spans the ground vertices.
    // Fails with NavInvalidParam on a description the reader would refuse.
    static NavStatus WriteTile(const NavMeshSetup& setup, const NavTileWriterTile& tile,
                               std::vector<uint8_t>& out);

    // A container: entry n holds tile n under slot n's first reference (salt 1).
    static NavStatus WriteTileSet(const NavTileSetWriterInput& input, std::vector<uint8_t>& out);

    // Writes the header and the sections its counts give into a zeroed block of
    // ComputeNavTileSections' total size; the run-time link section stays zero.
    // Shared with the tile rebuild after carving.
    static void WriteTileSections(const NavTileHeader& header, const NavTileSectionRecords& records,
                                  uint8_t* block);

    // A fan (0, k + 1, k + 2) over a polygon's own corners, edge flags 4 (+1 first, +16 last).
    // Shared with the tile rebuild after carving.
    static void AppendDetailFan(int vertexCount, std::vector<NavDetailTriangle>& triangles);

    // Marks every neighbourless edge lying within 0.01 on a side of the bounds (max x, max z,
    // min x, min z, in that order). Shared with the tile rebuild after carving.
    static void MarkBorderEdges(NavPolygon* polygons, int32_t polygonCount, const float* vertices,
                                const float boundsMin[3], const float boundsMax[3]);
};
