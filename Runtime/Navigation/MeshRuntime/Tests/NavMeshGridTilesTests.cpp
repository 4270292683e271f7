/*
 * Checks how a grid of square cells is cut into navigation tiles, by building a 5 x 3 grid through
 * BuildNavGridTileSet and reading the writer input it fills. The first test carries that input on
 * through the tile writer and the loader, so the result is shown to load and not only to count
 * right. The second damages one field of the same good grid at a time and expects a refusal. Both
 * start from FiveByThree, so its numbers decide the expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshGridTiles.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

namespace navmeshgridtiles_tests
{
NavGridTileSetDesc FiveByThree()
{
    NavGridTileSetDesc grid;
    grid.origin = Vector3f(10.0f, 1.0f, -4.0f);
    grid.cellSize = 2.0f;
    grid.cellsX = 5;
    grid.cellsZ = 3;
    grid.cellsPerTile = 2;
    // One entry for each of the 5 * 3 cells, row by row along x; 0 leaves a cell open.
    grid.blocked.assign(15, 0);
    return grid;
}

TEST(NavMeshGridTiles, CellsBecomeSquaresTileByTileAndLinksJoinTheTileOfTheirStart)
{
    NavGridTileSetDesc grid = FiveByThree();
    // Tile (1, 0) loses every cell: its slot stays empty. One more cell of tile (0, 0) is blocked.
    for (int z = 0; z < 2; ++z)
        for (int x = 2; x < 4; ++x)
            grid.blocked[size_t(z) * 5 + size_t(x)] = 1;
    grid.blocked[0] = 1;
    grid.surfaceHeight = 0.5f;
    NavTileWriterOffMeshLink link;
    link.start = Vector3f(18.5f, 1.5f, 0.5f); // cell (4, 2): tile (2, 1)
    link.end = Vector3f(12.0f, 1.5f, 1.0f);
    grid.bakedLinks.push_back(link);

    NavTileSetWriterInput input;
    ASSERT_TRUE(BuildNavGridTileSet(grid, input));
    // Five cells at two a tile round up to 3 columns and three cells to 2 rows: 6 slots, with the
    // empty one counted.
    EXPECT_EQ(6, input.setup.maxTiles);
    EXPECT_FLOAT_EQ(4.0f, input.setup.tileWidth);
    EXPECT_EQ(16, input.setup.maxPolygons);
    ASSERT_EQ(6u, input.tiles.size());
    // Row by row from tile (0, 0): 4 less the blocked one, none, then 2 wherever a tile is cut to
    // one column or one row, and 1 in the far corner.
    const size_t polygons[6] = {3, 0, 2, 2, 2, 1};
    for (size_t n = 0; n < 6; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(polygons[n], input.tiles[n].polygons.size());
        EXPECT_EQ(polygons[n] == 0, input.tiles[n].empty);
        EXPECT_EQ(int32_t(n % 3), input.tiles[n].x);
        EXPECT_EQ(int32_t(n / 3), input.tiles[n].y);
        EXPECT_EQ(n == 5 ? 1u : 0u, input.tiles[n].offMeshLinks.size());
    }
    // The last column's tiles are one cell wide; corners lie on the cell lines at the surface.
    const NavTileWriterTile& corner = input.tiles[5];
    ASSERT_EQ(4u, corner.vertices.size());
    // Cell (4, 2) starts at x = 10 + 4 * 2 = 18 and z = -4 + 2 * 2 = 0; the height is 1 + 0.5.
    EXPECT_EQ(Vector3f(18.0f, 1.5f, 0.0f), corner.vertices[0]);
    EXPECT_EQ(Vector3f(20.0f, 1.5f, 2.0f), corner.vertices[3]);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(NavStatusSucceeded(NavMeshTileWriter::WriteTileSet(input, bytes)));
    dtNavMesh* mesh = allocateNavMesh();
    EXPECT_EQ(NavSuccess, LoadNavMeshTileSet(mesh, bytes.data(), bytes.size()));
    // The empty slot loads no tile, hence 5 and not 6.
    EXPECT_EQ(5, mesh->tilesInUse());
    freeNavMesh(mesh);
}

TEST(NavMeshGridTiles, GridsThatCannotBeTilesAreRefused)
{
    const std::pair<const char*, std::function<void(NavGridTileSetDesc&)>> cases[] = {
        {"no cells along x", [](NavGridTileSetDesc& g) { g.cellsX = 0; }},
        {"negative cells along z", [](NavGridTileSetDesc& g) { g.cellsZ = -3; }},
        {"no cells per tile", [](NavGridTileSetDesc& g) { g.cellsPerTile = 0; }},
        {"too many polygons a tile", [](NavGridTileSetDesc& g) { g.cellsPerTile = kNavGridMaxCellsPerTile + 1; }},
        {"cell size 0", [](NavGridTileSetDesc& g) { g.cellSize = 0.0f; }},
        {"cell size NaN", [](NavGridTileSetDesc& g) { g.cellSize = std::nanf(""); }},
        {"blocked array too short", [](NavGridTileSetDesc& g) { g.blocked.resize(14); }},
    };
    for (const auto& [name, change] : cases)
    {
        SCOPED_TRACE(name);
        NavGridTileSetDesc grid = FiveByThree();
        change(grid);
        NavTileSetWriterInput input;
        // A marker value: a refused build has to leave the caller's input as it was.
        input.setup.maxTiles = 99;
        EXPECT_FALSE(BuildNavGridTileSet(grid, input));
        EXPECT_EQ(99, input.setup.maxTiles) << "untouched";
    }
    NavGridTileSetDesc open = FiveByThree();
    // An empty array means that no cell is blocked, unlike one of 14 entries, which is refused.
    open.blocked.clear();
    NavTileSetWriterInput input;
    ASSERT_TRUE(BuildNavGridTileSet(open, input));
    EXPECT_EQ(4u, input.tiles[0].polygons.size());
}
} // namespace navmeshgridtiles_tests
