/*
 * Turns a grid description into the input of the tile set writer. After checking the counts it
 * walks the tiles row by row, gives each its corner vertices, a quad per free cell and the baked
 * links starting in it, and appends it in slot order. The result grows in a local object and is
 * moved to out at the end, so a refused grid leaves out untouched.
 */
#include "Runtime/Navigation/MeshRuntime/NavMeshGridTiles.h"

#include <algorithm>
#include <cmath>

bool BuildNavGridTileSet(const NavGridTileSetDesc& grid, NavTileSetWriterInput& out)
{
    // At the limit of 181 cells a side, a tile has 32761 polygons and 182 * 182 = 33124 corners,
    // which still fit 16-bit indices.
    if (grid.cellsX < 1 || grid.cellsZ < 1 || grid.cellsPerTile < 1 || grid.cellsPerTile > kNavGridMaxCellsPerTile)
        return false;
    if (!std::isfinite(grid.cellSize) || !(grid.cellSize > 0.0f))
        return false;
    const size_t cellCount = size_t(grid.cellsX) * size_t(grid.cellsZ);
    if (!grid.blocked.empty() && grid.blocked.size() != cellCount)
        return false;

    // Tile counts round up: 10 cells at 4 per tile make 3 tiles, the last with 2 columns.
    const int32_t per = grid.cellsPerTile, tilesX = grid.TilesX(), tilesZ = grid.TilesZ();
    const float tileSize = float(per) * grid.cellSize;
    NavTileSetWriterInput input;
    input.setup.origin[0] = grid.origin.x;
    input.setup.origin[1] = grid.origin.y;
    input.setup.origin[2] = grid.origin.z;
    input.setup.tileWidth = tileSize;
    input.setup.tileHeight = tileSize;
    input.setup.maxTiles = tilesX * tilesZ;
    input.setup.maxPolygons = grid.maxPolygons != 0 ? grid.maxPolygons : 4 * per * per;
    input.tiles.reserve(size_t(tilesX) * size_t(tilesZ));
    for (int32_t tz = 0; tz < tilesZ; ++tz)
        for (int32_t tx = 0; tx < tilesX; ++tx)
        {
            NavTileWriterTile tile;
            tile.x = tx;
            tile.y = tz;
            tile.walkableHeight = grid.walkableHeight;
            tile.walkableRadius = grid.walkableRadius;
            tile.walkableClimb = grid.walkableClimb;
            tile.tileFlags = grid.tileFlags;
            tile.boundsTree = grid.boundsTree;
            const int32_t c0 = tx * per, r0 = tz * per;
            const int32_t cols = std::min(per, grid.cellsX - c0), rows = std::min(per, grid.cellsZ - r0);
            // Corners on the cell lines from the grid's origin, so neighbouring tiles share them exactly.
            for (int32_t r = 0; r <= rows; ++r)
                for (int32_t c = 0; c <= cols; ++c)
                    tile.vertices.push_back(Vector3f(grid.origin.x + float(c0 + c) * grid.cellSize,
                                                     grid.origin.y + grid.surfaceHeight,
                                                     grid.origin.z + float(r0 + r) * grid.cellSize));
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t c = 0; c < cols; ++c)
                {
                    if (!grid.blocked.empty() && grid.blocked[size_t(r0 + r) * size_t(grid.cellsX) + size_t(c0 + c)])
                        continue;
                    // Counter-clockwise seen from above.
                    NavTileWriterPolygon p;
                    // A row has cols + 1 corners. With cols 4, the cell at r 1, c 2 has v = 7 and
                    // corners 7, 12, 13 and 8.
                    const int32_t v = r * (cols + 1) + c;
                    p.vertices[0] = uint16_t(v);
                    p.vertices[1] = uint16_t(v + cols + 1);
                    p.vertices[2] = uint16_t(v + cols + 2);
                    p.vertices[3] = uint16_t(v + 1);
                    p.vertexCount = 4;
                    tile.polygons.push_back(p);
                }
            // Rounding down, not toward zero, puts a start just before the origin in tile -1, so
            // it matches no tile and the link is dropped. With a tile size of 8, a start at 9.5
            // from the origin falls in tile 1.
            for (const NavTileWriterOffMeshLink& link : grid.bakedLinks)
                if (std::floor((link.start.x - grid.origin.x) / tileSize) == float(tx) &&
                    std::floor((link.start.z - grid.origin.z) / tileSize) == float(tz))
                    tile.offMeshLinks.push_back(link);
            // The empty tile is still appended, since later tiles rely on their position in the
            // array. Links starting in it go with its vertices.
            if (tile.polygons.empty())
            {
                tile.empty = true;
                tile.vertices.clear();
                tile.offMeshLinks.clear();
            }
            input.tiles.push_back(std::move(tile));
        }
    out = std::move(input);
    return true;
}
