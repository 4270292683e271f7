#pragma once
// The crowd tests' writer-made grids (one tile of unit cells) for the corridor
// and steering tests, with cells whose polygons a filter can exclude and the
// references of the tile's off-mesh links.
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-crowd.h"

#include <vector>

namespace navsteertest
{
struct GridDesc
{
    int cols = 8;
    int rows = 8;
    std::vector<int> blocked; // cell index row * cols + col
    std::vector<int> flagTwo; // cells whose polygon has flags 2 instead of 1
    std::vector<int> areaOne; // cells whose polygon has area 1 instead of 0
    std::vector<NavTileWriterOffMeshLink> links;
};

inline navcrowdtest::CrowdGridDesc CrowdDesc(const GridDesc& desc)
{
    navcrowdtest::CrowdGridDesc out;
    out.cellsX = desc.cols;
    out.cellsZ = desc.rows;
    out.blocked = desc.blocked;
    out.links = desc.links;
    return out;
}

class GridMesh : public navcrowdtest::CrowdGridMesh
{
public:
    explicit GridMesh(const GridDesc& desc) : navcrowdtest::CrowdGridMesh(CrowdDesc(desc)), m_Cols(desc.cols)
    {
        if (!mesh)
            return;
        // The loaded tile's own polygons: the test owns the mesh.
        for (int cell : desc.flagTwo)
            if (NavPolygon* poly = Polygon(cell))
                poly->flags = 2;
        for (int cell : desc.areaOne)
            if (NavPolygon* poly = Polygon(cell))
                poly->SetArea(1);
    }

    NavPolyRef Link(int i) const
    {
        const dtMeshTile* tile = mesh->tileAt(0);
        return mesh->tileRef(tile) | NavPolyRef(tile->header->offMeshBase + i);
    }

    dtQueryFilter filter;

private:
    NavPolygon* Polygon(int cell)
    {
        const NavPolyRef ref = Cell(cell % m_Cols, cell / m_Cols);
        return ref ? &mesh->tileAt(0)->polys[mesh->refPoly(ref)] : nullptr;
    }

    int m_Cols;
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
