#pragma once
// A flat grid of square cells as a tile set's writer input: one square polygon per free cell, a tile
// per cellsPerTile x cellsPerTile block. The content builder's grid descriptions, the module's test
// grounds and the benches all come from here.
#include <cstdint>
#include <vector>
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

struct NavGridTileSetDesc
{
    Vector3f origin = Vector3f(0.0f, 0.0f, 0.0f);
    float cellSize = 1.0f;
    int32_t cellsX = 0;
    int32_t cellsZ = 0;
    int32_t cellsPerTile = 0;
    // cellsX * cellsZ bytes, z-major; nonzero = no polygon. Empty: every cell free.
    std::vector<uint8_t> blocked;
    // The surface above the origin.
    float surfaceHeight = 0.0f;
    float walkableHeight = 2.0f;
    float walkableRadius = 0.5f;
    float walkableClimb = 0.4f;
    uint32_t tileFlags = 0;
    bool boundsTree = true;
    // The setup's polygon maximum; 0: four times a tile's cells (carving cuts a tile into more pieces).
    int32_t maxPolygons = 0;
    // Each goes into the tile whose cells hold its start.
    std::vector<NavTileWriterOffMeshLink> bakedLinks;

    int32_t TilesX() const { return cellsPerTile > 0 ? (cellsX + cellsPerTile - 1) / cellsPerTile : 0; }
    int32_t TilesZ() const { return cellsPerTile > 0 ? (cellsZ + cellsPerTile - 1) / cellsPerTile : 0; }
};

// Most cells along a tile's side: a tile holds at most 0x7FFF polygons.
constexpr int32_t kNavGridMaxCellsPerTile = 181;

// Fills out (slot = tz * TilesX + tx; a tile without a free cell is an empty slot). False, out
// untouched, when the grid cannot be one: counts below 1, more than kNavGridMaxCellsPerTile cells along
// a tile, a cell size not positive and finite, a blocked array of another size.
bool BuildNavGridTileSet(const NavGridTileSetDesc& grid, NavTileSetWriterInput& out);
