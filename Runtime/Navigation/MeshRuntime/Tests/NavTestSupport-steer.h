#pragma once
// Writer-made grid meshes for the corridor and steering tests: unit cells in one
// tile at height 0, some cells left out, optional off-mesh links, and a query.
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace navsteertest
{
struct GridDesc
{
    int cols = 8;
    int rows = 8;
    std::vector<int> blocked; // cell index row * cols + col
    std::vector<int> flagTwo; // cells whose polygon has flags 2 instead of 1
    std::vector<NavTileWriterOffMeshLink> links;
};

class GridMesh
{
public:
    explicit GridMesh(const GridDesc& desc, int queryNodes = 512) : m_Desc(desc)
    {
        NavMeshSetup setup = {};
        const int side = std::max(desc.cols, desc.rows);
        setup.tileWidth = float(side);
        setup.tileHeight = float(side);
        setup.maxTiles = 4;
        setup.maxPolygons = 1024;

        NavTileWriterTile tile;
        tile.walkableClimb = 0.2f;
        for (int r = 0; r <= desc.rows; ++r)
            for (int c = 0; c <= desc.cols; ++c)
                tile.vertices.push_back(Vector3f(float(c), 0.0f, float(r)));
        for (int r = 0; r < desc.rows; ++r)
            for (int c = 0; c < desc.cols; ++c)
            {
                const int cell = r * desc.cols + c;
                if (std::find(desc.blocked.begin(), desc.blocked.end(), cell) != desc.blocked.end())
                {
                    m_CellPolygon.push_back(-1);
                    continue;
                }
                NavTileWriterPolygon p;
                const int v = r * (desc.cols + 1) + c;
                const uint16_t corners[4] = {uint16_t(v), uint16_t(v + desc.cols + 1), uint16_t(v + desc.cols + 2),
                                             uint16_t(v + 1)};
                std::memcpy(p.vertices, corners, sizeof corners);
                p.vertexCount = 4;
                if (std::find(desc.flagTwo.begin(), desc.flagTwo.end(), cell) != desc.flagTwo.end())
                    p.flags = 2;
                m_CellPolygon.push_back(int(tile.polygons.size()));
                tile.polygons.push_back(p);
            }
        m_GroundCount = int(tile.polygons.size());
        tile.offMeshLinks = desc.links;

        NavTileSetWriterInput input;
        input.setup = setup;
        input.tiles.push_back(tile);
        std::vector<uint8_t> set;
        if (NavStatusFailed(NavMeshTileWriter::WriteTileSet(input, set)))
            return;
        mesh = allocateNavMesh();
        if (NavStatusFailed(LoadNavMeshTileSet(mesh, set.data(), set.size())))
        {
            freeNavMesh(mesh);
            mesh = nullptr;
            return;
        }
        query = allocateNavMeshQuery(mesh, queryNodes);
    }
    ~GridMesh()
    {
        freeNavMeshQuery(query);
        freeNavMesh(mesh);
    }
    GridMesh(const GridMesh&) = delete;
    GridMesh& operator=(const GridMesh&) = delete;

    NavPolyRef Cell(int col, int row) const
    {
        const int p = m_CellPolygon[size_t(row * m_Desc.cols + col)];
        return p < 0 ? 0 : mesh->tileRef(mesh->tileAt(0)) | NavPolyRef(p);
    }
    NavPolyRef Link(int i) const { return mesh->tileRef(mesh->tileAt(0)) | NavPolyRef(m_GroundCount + i); }

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;

private:
    GridDesc m_Desc;
    std::vector<int> m_CellPolygon;
    int m_GroundCount = 0;
};

inline Vector3f CellCentre(int col, int row)
{
    return Vector3f(col + 0.5f, 0.0f, row + 0.5f);
}

inline NavTileWriterOffMeshLink MakeLink(const Vector3f& start, const Vector3f& end, bool bidirectional = true)
{
    NavTileWriterOffMeshLink link;
    link.start = start;
    link.end = end;
    link.radius = 0.5f;
    link.bidirectional = bidirectional;
    return link;
}
} // namespace navsteertest
