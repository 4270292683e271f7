/*
 * Builds meshes in memory for tests. Grid describes a tile of squares, WriteSet turns such tiles
 * into one block of bytes, and Load reads that block into a new mesh owned by the returned
 * pointer. Links and Entries then copy out a polygon's links by two different walks. Grid and
 * WriteSet need the same setup, because Grid places its vertices from the setup's origin and tile
 * size.
 */
#pragma once
// Meshes over writer-made grid tiles for the mesh's tests.
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshOffMeshLinks.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

#include <cstring>
#include <memory>
#include <vector>

namespace navmeshtest
{
inline NavMeshSetup MeshSetup(int32_t maxTiles = 16, int32_t maxPolygons = 256, float tileSize = 4.0f)
{
    NavMeshSetup setup = {};
    setup.tileWidth = tileSize;
    setup.tileHeight = tileSize;
    setup.maxTiles = maxTiles;
    setup.maxPolygons = maxPolygons;
    return setup;
}

// cols x rows squares filling cell (x, y) at height y0.
inline NavTileWriterTile Grid(const NavMeshSetup& setup, int32_t x, int32_t y, int cols, int rows, float y0 = 0.0f)
{
    NavTileWriterTile tile;
    tile.x = x;
    tile.y = y;
    tile.walkableClimb = 0.2f;
    // The squares stretch to fill the cell: a tile 4 wide with 2 columns gives sx = 2. Both counts
    // must be above zero.
    const float sx = setup.tileWidth / cols, sz = setup.tileHeight / rows;
    const float x0 = setup.origin[0] + x * setup.tileWidth, z0 = setup.origin[2] + y * setup.tileHeight;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            tile.vertices.push_back(Vector3f(x0 + c * sx, y0, z0 + r * sz));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            NavTileWriterPolygon p;
            const int v = r * (cols + 1) + c;
            // A row holds cols + 1 vertices, so the corner one row up is cols + 1 further on. With
            // cols = 2 the first square is 0, 3, 4, 1.
            const uint16_t corners[4] = {uint16_t(v), uint16_t(v + cols + 1), uint16_t(v + cols + 2), uint16_t(v + 1)};
            std::memcpy(p.vertices, corners, sizeof corners);
            p.vertexCount = 4;
            tile.polygons.push_back(p);
        }
    return tile;
}

inline std::vector<uint8_t> WriteSet(const NavMeshSetup& setup, const std::vector<NavTileWriterTile>& tiles)
{
    NavTileSetWriterInput input;
    input.setup = setup;
    input.tiles = tiles;
    std::vector<uint8_t> out;
    // A failed write comes back as an empty vector.
    if (NavStatusFailed(NavMeshTileWriter::WriteTileSet(input, out)))
        out.clear();
    return out;
}

struct MeshDeleter
{
    void operator()(dtNavMesh* m) const { freeNavMesh(m); }
};
typedef std::unique_ptr<dtNavMesh, MeshDeleter> MeshPtr;

inline MeshPtr Load(const std::vector<uint8_t>& set, NavStatus* status = nullptr)
{
    MeshPtr mesh(allocateNavMesh());
    // The mesh is returned even when loading fails; only the status tells the two apart.
    const NavStatus s = LoadNavMeshTileSet(mesh.get(), set.data(), set.size());
    if (status)
        *status = s;
    return mesh;
}

// Links of a polygon's own list, in list order.
inline std::vector<NavPolygonLink> Links(const dtNavMesh& mesh, NavPolyRef ref)
{
    std::vector<NavPolygonLink> out;
    const dtMeshTile* tile;
    const NavPolygon* poly;
    // A reference that does not resolve gives the same empty list as a polygon without links.
    if (NavStatusFailed(mesh.resolveRef(ref, &tile, &poly)))
        return out;
    for (uint32_t i = poly->firstLink; i != NavNoLink; i = tile->links[i].next)
        out.push_back(tile->links[i]);
    return out;
}

inline std::vector<NavPolygonLink> Entries(const dtNavMesh& mesh, NavPolyRef ref)
{
    std::vector<NavPolygonLink> out;
    const dtMeshTile* tile = mesh.tileFromRef(ref);
    for (const NavPolygonLink* e = mesh.firstLinkEntry(tile, ref); e; e = mesh.nextLinkEntry(tile, e))
        out.push_back(*e);
    return out;
}
} // namespace navmeshtest
