#pragma once
// Writer-made tiles for the format's tests: a grid of unit squares in one cell.
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

#include <cstring>
#include <vector>

namespace navformattest
{
inline NavMeshSetup MakeSetup(float tileSize = 4.0f, int32_t maxTiles = 16, int32_t maxPolygons = 256)
{
    NavMeshSetup setup = {};
    setup.tileWidth = tileSize;
    setup.tileHeight = tileSize;
    setup.maxTiles = maxTiles;
    setup.maxPolygons = maxPolygons;
    return setup;
}

// cols x rows squares of side size, filling cell (x, y) from its minimum corner.
inline NavTileWriterTile MakeGridTile(const NavMeshSetup& setup, int32_t x, int32_t y, int cols, int rows, float size)
{
    NavTileWriterTile tile;
    tile.x = x;
    tile.y = y;
    const float x0 = setup.origin[0] + x * setup.tileWidth;
    const float z0 = setup.origin[2] + y * setup.tileHeight;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            tile.vertices.push_back(Vector3f(x0 + c * size, 0.0f, z0 + r * size));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            NavTileWriterPolygon p;
            const int v = r * (cols + 1) + c;
            // In the mesh's winding: the -x edge first, then +z, +x, -z.
            const uint16_t corners[4] = {uint16_t(v), uint16_t(v + cols + 1), uint16_t(v + cols + 2), uint16_t(v + 1)};
            std::memcpy(p.vertices, corners, sizeof corners);
            p.vertexCount = 4;
            tile.polygons.push_back(p);
        }
    return tile;
}

inline std::vector<uint8_t> WriteTileOrDie(const NavMeshSetup& setup, const NavTileWriterTile& tile)
{
    std::vector<uint8_t> data;
    if (NavStatusFailed(NavMeshTileWriter::WriteTile(setup, tile, data)))
        data.clear();
    return data;
}

// Typed views into a tile block (writer output is suitably aligned).
struct TileView
{
    explicit TileView(std::vector<uint8_t>& data)
    {
        header = reinterpret_cast<NavTileHeader*>(data.data());
        ComputeNavTileSections(*header, &sections);
        uint8_t* b = data.data();
        vertices = reinterpret_cast<float*>(b + sections.vertices);
        polygons = reinterpret_cast<NavPolygon*>(b + sections.polygons);
        detailMeshes = reinterpret_cast<NavDetailMesh*>(b + sections.detailMeshes);
        detailTriangles = reinterpret_cast<NavDetailTriangle*>(b + sections.detailTriangles);
        boundsNodes = reinterpret_cast<NavBoundsNode*>(b + sections.boundsNodes);
        offMeshLinks = reinterpret_cast<NavBakedOffMeshLink*>(b + sections.offMeshLinks);
    }
    NavTileHeader* header;
    NavTileSections sections;
    float* vertices;
    NavPolygon* polygons;
    NavDetailMesh* detailMeshes;
    NavDetailTriangle* detailTriangles;
    NavBoundsNode* boundsNodes;
    NavBakedOffMeshLink* offMeshLinks;
};
} // namespace navformattest
