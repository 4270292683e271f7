/*
 * Builds the byte block of a tile after carving. BuildCarvedTileData checks its input, collects
 * vertices, polygons, detail meshes and off-mesh links in temporary arrays, derives a header from
 * the old one and writes it all into one allocated block. Cut polygons and their vertices come
 * first and those of the off-mesh links follow, so link indices are offsets from polygonCount and
 * vertexCount. The block is requested after the last check that can refuse the input, so a failure
 * leaves nothing to free.
 */
#include "Runtime/Navigation/MeshRuntime/NavMeshCarvedTile.h"

#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

#include <cstring>
#include <vector>

namespace navcarvedtile
{
// One index serves both polys and detailMeshes of the old tile; CheckInput has to accept it before
// this is called.
const NavDetailMesh* SourceDetail(const dtMeshTile& tile, int32_t source)
{
    return &tile.detailMeshes[source];
}

// The input must name only what exists: vertex and neighbour indices in range, sources that are
// ground polygons of the old tile with a detail mesh, and counts that fit the 16-bit records.
bool CheckInput(const CarvedTileInput& input, const dtMeshTile& tile)
{
    const NavTileHeader& h = *tile.header;
    const int32_t links = h.offMeshLinkCount;
    if (input.polygonCount < 0 || input.vertexCount < 0 || links < 0)
        return false;
    // Null arrays are accepted when their count is 0, so a tile with no polygon left still passes.
    if ((input.polygonCount != 0 && (!input.polygons || !input.sourcePolygons)) ||
        (input.vertexCount != 0 && !input.vertices))
        return false;
    // Each off-mesh link adds two vertices and one polygon to the input's own. The sums are 64-bit
    // so that they cannot overflow: 65000 vertices with 268 links make 65536 and are refused.
    if (int64_t(input.vertexCount) + 2 * int64_t(links) > 0xFFFF ||
        int64_t(input.polygonCount) + int64_t(links) > 0x7FFF)
        return false;
    const int32_t sourceLimit = h.offMeshBase < h.detailMeshCount ? h.offMeshBase : h.detailMeshCount;
    for (int32_t i = 0; i < input.polygonCount; ++i)
    {
        const CarvePolygon& p = input.polygons[i];
        if (p.vertexCount < 3 || p.vertexCount > NavMaxPolygonVertices)
            return false;
        // Vertices are 0-based, so vertexCount itself is out of range; neighbours are index + 1,
        // so polygonCount itself still names the last polygon.
        for (int k = 0; k < p.vertexCount; ++k)
            if (p.vertices[k] >= input.vertexCount || p.neighbours[k] > input.polygonCount)
                return false;
        const int32_t source = input.sourcePolygons[i];
        if (source < 0 || source >= sourceLimit || source >= h.polygonCount)
            return false;
    }
    return true;
}

// With the height-mesh flag a polygon keeps its source's detail triangles, corners moved by the
// change of polygon vertex count so that detail-vertex corners name the same detail vertices.
// A corner that the move takes out of the polygon's range (it named a source polygon vertex)
// cannot be carried over; such a polygon gets the plain fan instead.
bool ShiftedDetailFits(const dtMeshTile& tile, int32_t source, int newCount)
{
    const NavDetailMesh& m = *SourceDetail(tile, source);
    const int sourceCount = tile.polys[source].vertexCount;
    const int limit = newCount + m.vertexCount;
    for (uint32_t t = 0; t < m.triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
        {
            // Corners below the polygon's vertex count name its own vertices, later ones its
            // detail vertices. Going from 6 vertices to 4, corner 7 (detail vertex 1) becomes 5,
            // again detail vertex 1, while corner 1 becomes -1 and fails.
            const int corner = int(tile.detailTris[m.triangleBase + t].corners[k]) + newCount - sourceCount;
            if (corner < 0 || corner >= limit)
                return false;
        }
    return true;
}

} // namespace navcarvedtile

unsigned char* BuildCarvedTileData(int* size, const CarvedTileInput& input, const dtMeshTile& oldTile,
                                   const float centre[3], NavTileAllocFunction allocate)
{
    using namespace navcarvedtile;
    // Cleared before any check, so that each null return comes with size 0.
    if (size)
        *size = 0;
    if (!size || !oldTile.header || !centre || !allocate || !CheckInput(input, oldTile))
        return nullptr;
    const NavTileHeader& old = *oldTile.header;
    const int32_t polygonCount = input.polygonCount;
    const int32_t vertexCount = input.vertexCount;
    const int32_t linkCount = old.offMeshLinkCount;
    const bool heightMesh = (old.flags & NavTileHeightMesh) != 0;

    std::vector<float> vertices;
    vertices.reserve(size_t(vertexCount + 2 * linkCount) * 3);
    for (int32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& v = input.vertices[i];
        // Adding the centre brings the positions back to the space of the old tile's bounds and
        // link vertices, which are used below unchanged.
        vertices.insert(vertices.end(), {v.x + centre[0], v.y + centre[1], v.z + centre[2]});
    }

    std::vector<NavPolygon> polygons(size_t(polygonCount + linkCount));
    // Room for four links per off-mesh polygon, and below one per polygon edge: one off-mesh link,
    // a quad and a triangle make 4 + 4 + 3 = 11.
    int32_t linkCapacity = 4 * linkCount;
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        const CarvePolygon& src = input.polygons[i];
        NavPolygon& poly = polygons[i];
        // Also zeroes the vertex and neighbour slots past vertexCount, which the loop below does
        // not fill.
        std::memset(&poly, 0, sizeof poly);
        poly.firstLink = NavNoLink;
        poly.vertexCount = uint8_t(src.vertexCount);
        for (int k = 0; k < src.vertexCount; ++k)
        {
            poly.vertices[k] = src.vertices[k];
            poly.neighbours[k] = src.neighbours[k];
        }
        const uint8_t area = oldTile.polys[input.sourcePolygons[i]].GetArea();
        poly.SetArea(area);
        poly.SetType(NavPolyGround);
        // One flag bit per area: area 3 gives 8. A shift by 32 or more is undefined, so such areas
        // get no flag.
        poly.flags = area < 32 ? (1u << area) : 0u;
        linkCapacity += src.vertexCount;
    }
    // The link polygons behind polygonCount are not filled yet and stay out of this call.
    NavMeshTileWriter::MarkBorderEdges(polygons.data(), polygonCount, vertices.data(), old.boundsMin, old.boundsMax);

    std::vector<NavDetailMesh> detailMeshes(static_cast<size_t>(polygonCount));
    std::vector<float> detailVertices;
    std::vector<NavDetailTriangle> detailTriangles;
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        const CarvePolygon& src = input.polygons[i];
        const int32_t source = input.sourcePolygons[i];
        const NavDetailMesh& from = *SourceDetail(oldTile, source);
        NavDetailMesh& mesh = detailMeshes[i];
        // Both bases are taken before anything is appended, so they point at this polygon's first
        // records in the shared arrays.
        mesh.vertexBase = uint32_t(detailVertices.size() / 3);
        mesh.triangleBase = uint32_t(detailTriangles.size());
        // Without the height-mesh flag only an uncut polygon can reuse its source's detail, since
        // the corners are then copied as they are. With it, a cut polygon keeps the detail too, as
        // long as the shifted corners fit.
        const bool copy = heightMesh ? ShiftedDetailFits(oldTile, source, src.vertexCount) : src.carved == 0;
        if (copy)
        {
            const int shift = heightMesh ? src.vertexCount - oldTile.polys[source].vertexCount : 0;
            const float* dv = &oldTile.detailVerts[size_t(from.vertexBase) * 3];
            detailVertices.insert(detailVertices.end(), dv, dv + size_t(from.vertexCount) * 3);
            for (uint32_t t = 0; t < from.triangleCount; ++t)
            {
                NavDetailTriangle tri = oldTile.detailTris[from.triangleBase + t];
                if (heightMesh)
                {
                    // ShiftedDetailFits has shown that no shifted corner is negative, so the cast
                    // does not wrap below zero.
                    for (int k = 0; k < 3; ++k)
                        tri.corners[k] = uint16_t(int(tri.corners[k]) + shift);
                    tri.extra = 0;
                }
                detailTriangles.push_back(tri);
            }
            mesh.vertexCount = from.vertexCount;
            mesh.triangleCount = from.triangleCount;
        }
        else
        {
            NavMeshTileWriter::AppendDetailFan(src.vertexCount, detailTriangles);
            // The fan uses the polygon's own corners and needs no detail vertices; n corners give
            // n - 2 triangles, so a pentagon gives 3.
            mesh.vertexCount = 0;
            mesh.triangleCount = uint16_t(src.vertexCount - 2);
        }
    }

    std::vector<NavBakedOffMeshLink> links(static_cast<size_t>(linkCount));
    for (int32_t i = 0; i < linkCount; ++i)
    {
        const NavPolygon& from = oldTile.polys[old.offMeshBase + i];
        NavPolygon& poly = polygons[size_t(polygonCount + i)];
        // Area, type and flags carry over, so a link that was switched off stays off. The link
        // list does not: its indices belong to the old tile's link array.
        poly = from;
        poly.firstLink = NavNoLink;
        for (int k = 0; k < 2; ++k)
        {
            const float* v = &oldTile.verts[size_t(from.vertices[k]) * 3];
            vertices.insert(vertices.end(), v, v + 3);
            // With 100 cut vertices, link 1 gets vertices 102 and 103, matching the order in which
            // they are appended.
            poly.vertices[k] = uint16_t(vertexCount + 2 * i + k);
        }
        links[i] = oldTile.offMeshLinks[i];
        links[i].polygon = uint16_t(polygonCount + i);
    }

    // Detail records are 16/32-bit: a set whose copies overflow them cannot be written.
    if (detailVertices.size() / 3 > 0x7FFFFFFF || detailTriangles.size() > 0x7FFFFFFF)
        return nullptr;

    // Fields not set below, such as the bounds and walkable sizes, stay those of the old tile.
    NavTileHeader header = old;
    header.polygonCount = polygonCount + linkCount;
    header.vertexCount = vertexCount + 2 * linkCount;
    header.maxLinkCount = linkCapacity;
    header.detailMeshCount = polygonCount;
    header.detailVertexCount = int32_t(detailVertices.size() / 3);
    header.detailTriangleCount = int32_t(detailTriangles.size());
    header.boundsNodeCount = 0;
    header.offMeshLinkCount = linkCount;
    header.offMeshBase = polygonCount;

    NavTileSections sections;
    // The size is handed back as an int, hence the upper limit.
    if (!ComputeNavTileSections(header, &sections) || sections.totalSize > uint64_t(INT32_MAX))
        return nullptr;
    unsigned char* block = (unsigned char*)allocate(size_t(sections.totalSize));
    if (!block)
        return nullptr;
    // Any byte that the section writer leaves alone, such as padding, is then zero instead of
    // undefined.
    std::memset(block, 0, size_t(sections.totalSize));
    // No bounds tree: the carved pieces are searched linearly.
    const NavTileSectionRecords records = {vertices.data(),       polygons.data(),        detailMeshes.data(),
                                           detailVertices.data(), detailTriangles.data(), nullptr,
                                           links.data()};
    NavMeshTileWriter::WriteTileSections(header, records, block);
    *size = int(sections.totalSize);
    return block;
}
