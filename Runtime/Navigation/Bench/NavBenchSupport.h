#pragma once
// The navigation benches' ground: a grid of unit squares with blocked cells, in square tiles, written
// through the tile writer and loaded into a run-time mesh.
#include <cstdint>
#include <cstring>
#include <queue>
#include <random>
#include <vector>
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshGridTiles.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

namespace navbench
{
struct GridDesc
{
    int cells = 128; // per side
    int cellsPerTile = 32;
    float cellSize = 1.0f;
    std::vector<uint8_t> blocked; // cells * cells, row z major; empty: nothing blocked

    bool Blocked(int x, int z) const { return !blocked.empty() && blocked[size_t(z) * cells + x] != 0; }
};

// Walls of one cell's thickness, seeded: long runs along x or z with gaps, so paths wind.
inline void AddSeededWalls(GridDesc& grid, uint32_t seed, int wallCount)
{
    grid.blocked.assign(size_t(grid.cells) * grid.cells, 0);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, grid.cells - 1);
    std::uniform_int_distribution<int> length(4, grid.cells / 4);
    for (int w = 0; w < wallCount; ++w)
    {
        const bool alongX = (random() & 1) != 0;
        const int x0 = cell(random), z0 = cell(random), n = length(random);
        for (int i = 0; i < n; ++i)
        {
            const int x = alongX ? x0 + i : x0, z = alongX ? z0 : z0 + i;
            if (x < grid.cells && z < grid.cells)
                grid.blocked[size_t(z) * grid.cells + x] = 1;
        }
    }
}

// Each open cell's component number (-1 blocked), 4-connected.
inline std::vector<int> CellComponents(const GridDesc& grid, int* largest)
{
    const int n = grid.cells;
    std::vector<int> component(size_t(n) * n, -1);
    std::vector<int> sizes;
    for (int start = 0; start < n * n; ++start)
    {
        if (component[start] >= 0 || grid.Blocked(start % n, start / n))
            continue;
        const int id = int(sizes.size());
        sizes.push_back(0);
        std::queue<int> open;
        open.push(start);
        component[start] = id;
        while (!open.empty())
        {
            const int c = open.front();
            open.pop();
            sizes[id]++;
            const int x = c % n, z = c / n;
            const int next[4][2] = {{x - 1, z}, {x + 1, z}, {x, z - 1}, {x, z + 1}};
            for (const auto& q : next)
            {
                if (q[0] < 0 || q[1] < 0 || q[0] >= n || q[1] >= n || grid.Blocked(q[0], q[1]))
                    continue;
                const int k = q[1] * n + q[0];
                if (component[k] < 0)
                {
                    component[k] = id;
                    open.push(k);
                }
            }
        }
    }
    int best = 0;
    for (int i = 1; i < int(sizes.size()); ++i)
        if (sizes[i] > sizes[best])
            best = i;
    *largest = best;
    return component;
}

inline NavMeshSetup GridSetup(const GridDesc& grid)
{
    const int tiles = (grid.cells + grid.cellsPerTile - 1) / grid.cellsPerTile;
    NavMeshSetup setup = {};
    setup.tileWidth = setup.tileHeight = grid.cellsPerTile * grid.cellSize;
    setup.maxTiles = tiles * tiles;
    setup.maxPolygons = grid.cellsPerTile * grid.cellsPerTile;
    return setup;
}

// One square polygon per open cell, tile by tile (x fastest), in the mesh's winding.
inline bool WriteGridTileSet(const GridDesc& grid, std::vector<uint8_t>& out)
{
    NavGridTileSetDesc desc;
    desc.cellSize = grid.cellSize;
    desc.cellsX = desc.cellsZ = grid.cells;
    desc.cellsPerTile = grid.cellsPerTile;
    desc.blocked = grid.blocked;
    desc.maxPolygons = GridSetup(grid).maxPolygons;
    NavTileSetWriterInput input;
    return BuildNavGridTileSet(desc, input) && !NavStatusFailed(NavMeshTileWriter::WriteTileSet(input, out));
}

// The loaded mesh, or null.
inline dtNavMesh* LoadGridMesh(const std::vector<uint8_t>& set)
{
    dtNavMesh* mesh = allocateNavMesh();
    if (mesh != nullptr && NavStatusFailed(LoadNavMeshTileSet(mesh, set.data(), set.size())))
    {
        freeNavMesh(mesh);
        mesh = nullptr;
    }
    return mesh;
}
} // namespace navbench
