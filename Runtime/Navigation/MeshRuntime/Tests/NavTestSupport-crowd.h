/*
 * Turns a small grid description into a live navigation mesh for tests, without asset files. The
 * CrowdGridMesh constructor lays out vertices and polygons tile by tile, has NavMeshTileWriter
 * serialise them, loads the bytes into a mesh and opens a query on it. Tests then take positions
 * from Centre and polygon references from Cell, and hand the mesh to SetUpCrowd, so the
 * CrowdGridMesh has to outlive the crowd's use of it. If writing or loading fails, mesh and query
 * stay null, which a test should check first.
 */
#pragma once
// Writer-made grid meshes for the crowd's tests: square cells over one or more
// tiles at height 0, some cells left out, and a crowd set up on the mesh as the
// manager sets one up (capacity 4, radius 0.5).
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace navcrowdtest
{
struct CrowdGridDesc
{
    int tilesX = 1;
    int tilesZ = 1;
    int cellsX = 8; // per tile
    int cellsZ = 8;
    float cell = 1.0f;
    // With two tiles of 8 cells in x a row is 16 long, so cell gx 3, gz 2 is 2 * 16 + 3 = 35.
    std::vector<int> blocked; // global cell index gz * (tilesX * cellsX) + gx
    std::vector<NavTileWriterOffMeshLink> links; // into tile 0
};

inline int PowerOfTwoAtLeast(int n)
{
    // Values of 1 or less give 1, and 65 gives 128. Meant for n up to 2^30, the largest power of
    // two an int holds.
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

class CrowdGridMesh
{
public:
    explicit CrowdGridMesh(const CrowdGridDesc& desc) : m_Desc(desc)
    {
        NavMeshSetup setup = {};
        setup.tileWidth = desc.cellsX * desc.cell;
        setup.tileHeight = desc.cellsZ * desc.cell;
        setup.maxTiles = PowerOfTwoAtLeast(desc.tilesX * desc.tilesZ);
        // Each off-mesh link takes a polygon of its own besides the cells. The default grid asks
        // for 64 + 0 + 1 = 65 and gets 128.
        setup.maxPolygons = PowerOfTwoAtLeast(desc.cellsX * desc.cellsZ + int(desc.links.size()) + 1);

        NavTileSetWriterInput input;
        input.setup = setup;
        const int totalX = desc.tilesX * desc.cellsX;
        for (int tz = 0; tz < desc.tilesZ; ++tz)
            for (int tx = 0; tx < desc.tilesX; ++tx)
            {
                NavTileWriterTile tile;
                tile.x = tx;
                tile.y = tz;
                tile.walkableClimb = 0.2f;
                const float x0 = tx * setup.tileWidth, z0 = tz * setup.tileHeight;
                // Blocked cells keep their corner vertices, so the index formula below holds
                // without gaps: 9 x 9 = 81 vertices for 8 x 8 cells.
                for (int r = 0; r <= desc.cellsZ; ++r)
                    for (int c = 0; c <= desc.cellsX; ++c)
                        tile.vertices.push_back(Vector3f(x0 + c * desc.cell, 0.0f, z0 + r * desc.cell));
                for (int r = 0; r < desc.cellsZ; ++r)
                    for (int c = 0; c < desc.cellsX; ++c)
                    {
                        // In the second of two 8-cell tiles, r 2 and c 3 give 2 * 16 + 8 + 3 = 43.
                        const int global = (tz * desc.cellsZ + r) * totalX + tx * desc.cellsX + c;
                        if (std::find(desc.blocked.begin(), desc.blocked.end(), global) != desc.blocked.end())
                            continue;
                        NavTileWriterPolygon p;
                        // A vertex row is one longer than a cell row: r 1, c 2 with 8 cells gives
                        // v = 11 and corners 11, 20, 21, 12, going round the square.
                        const int v = r * (desc.cellsX + 1) + c;
                        const uint16_t corners[4] = {uint16_t(v), uint16_t(v + desc.cellsX + 1),
                                                     uint16_t(v + desc.cellsX + 2), uint16_t(v + 1)};
                        std::memcpy(p.vertices, corners, sizeof corners);
                        p.vertexCount = 4;
                        tile.polygons.push_back(p);
                    }
                if (tx == 0 && tz == 0)
                    tile.offMeshLinks = desc.links;
                input.tiles.push_back(tile);
            }
        std::vector<uint8_t> set;
        if (NavStatusFailed(NavMeshTileWriter::WriteTileSet(input, set)))
            return;
        mesh = allocateNavMesh();
        if (NavStatusFailed(LoadNavMeshTileSet(mesh, set.data(), set.size())))
        {
            // The destructor still runs after this return, so the pointer is reset to keep it from
            // freeing the mesh twice.
            freeNavMesh(mesh);
            mesh = nullptr;
            return;
        }
        query = allocateNavMeshQuery(mesh, 2048);
    }
    ~CrowdGridMesh()
    {
        // The query reads the mesh, so it goes first.
        freeNavMeshQuery(query);
        freeNavMesh(mesh);
    }
    // Both pointers are owned; a copy would free them a second time.
    CrowdGridMesh(const CrowdGridMesh&) = delete;
    CrowdGridMesh& operator=(const CrowdGridMesh&) = delete;

    Vector3f Centre(int gx, int gz) const { return Vector3f((gx + 0.5f) * m_Desc.cell, 0.0f, (gz + 0.5f) * m_Desc.cell); }
    // The ground polygon of a cell (0 when blocked).
    NavPolyRef Cell(int gx, int gz) const
    {
        const Vector3f c = Centre(gx, gz);
        // The box reaches 0.1 of a cell from the centre while the edge is 0.5 away, so a blocked
        // cell yields 0 and not a neighbour's polygon.
        const float extents[3] = {0.1f * m_Desc.cell, 0.5f, 0.1f * m_Desc.cell};
        dtQueryFilter filter;
        NavPolyRef ref = 0;
        query->findNearestPoly(&c.x, extents, &filter, &ref, nullptr);
        return ref;
    }

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;

private:
    CrowdGridDesc m_Desc;
};

inline NavCrowdAgentParams AgentParams(float radius = 0.5f, float speed = 3.5f)
{
    NavCrowdAgentParams params = {};
    params.radius = radius;
    params.height = 2.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = speed;
    params.priority = 49;
    params.updateFlags = CrowdUpdateFlags::AvoidObstacles | CrowdUpdateFlags::TraverseOffMeshLinks |
                         CrowdUpdateFlags::AutoBrake;
    params.avoidanceType = 3;
    params.walkableMask = 0xFFFFFFFFu;
    return params;
}

// A crowd as the manager makes one: capacity 4, 100 iterations, agents of radius 0.5.
inline bool SetUpCrowd(NavCrowd& crowd, const dtNavMesh* mesh, int capacity = 4, int iterations = 100)
{
    // The mesh is set after a successful Initialize; if that fails, SetNavMesh is not called. The
    // 0.5 matches the default radius of AgentParams.
    return crowd.Initialize(capacity, iterations) && crowd.SetNavMesh(mesh, 0.5f);
}
} // namespace navcrowdtest
