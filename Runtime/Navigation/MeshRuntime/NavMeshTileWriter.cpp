/*
 * Builds tile blocks and tile-set containers in the layout of NavMeshTileFormat.h. WriteTile
 * checks its input, derives bounds, neighbour codes, detail fans and an optional bounds tree into
 * separate arrays, and fills in the header counts last. ComputeNavTileSections turns those counts
 * into offsets, by which WriteTileSections copies the arrays into one zeroed block. WriteTileSet
 * runs WriteTile for each slot that is not empty and puts an entry head with reference and size
 * before the data. Array order matters throughout: ground records come first and off-mesh link
 * records follow, because indices are derived from position.
 */
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace navtilewriter
{
// Quantized box of one ground polygon. It carries the polygon index because Subdivide reorders the
// items.
struct BoundsItem
{
    uint16_t boundsMin[3];
    uint16_t boundsMax[3];
    int32_t polygon;
};

// Minima are rounded down and maxima up, so rounding never shrinks a box: 10.3 from origin 8 with
// factor 4 is 9.2, stored as 9 for a minimum and 10 for a maximum. Values below the origin, and
// NaN, become 0.
uint16_t Quantize(float value, float origin, float factor, bool roundUp)
{
    float q = (value - origin) * factor;
    q = roundUp ? std::ceil(q) : std::floor(q);
    // Saturate before converting: out-of-range floats must not reach the cast.
    if (!(q > 0.0f))
        return 0;
    if (q >= 65535.0f)
        return 65535;
    return uint16_t(q);
}

// Builds the subtree for items[first, last), which must not be empty, and appends it to nodes with
// the parent before its children. Three items give five nodes: the root with index -5, a leaf, an
// inner node with -3 and its two leaves. Adding -index to a node's position therefore skips its
// whole subtree.
void Subdivide(std::vector<BoundsItem>& items, size_t first, size_t last, std::vector<NavBoundsNode>& nodes)
{
    // The slot is taken now to keep the parent in front, but filled in at the end, when the
    // subtree size is known. It is addressed by index because push_back in the recursion may move
    // the array.
    const size_t nodeIndex = nodes.size();
    nodes.push_back(NavBoundsNode());
    NavBoundsNode node;
    for (int k = 0; k < 3; ++k)
    {
        node.boundsMin[k] = items[first].boundsMin[k];
        node.boundsMax[k] = items[first].boundsMax[k];
    }
    for (size_t i = first + 1; i < last; ++i)
        for (int k = 0; k < 3; ++k)
        {
            node.boundsMin[k] = std::min(node.boundsMin[k], items[i].boundsMin[k]);
            node.boundsMax[k] = std::max(node.boundsMax[k], items[i].boundsMax[k]);
        }
    if (last - first == 1)
    {
        node.index = items[first].polygon;
        nodes[nodeIndex] = node;
        return;
    }
    int axis = 0;
    int extent = -1;
    // Splits along the longest side of the box; on a tie the lower axis wins.
    for (int k = 0; k < 3; ++k)
        if (node.boundsMax[k] - node.boundsMin[k] > extent)
        {
            extent = node.boundsMax[k] - node.boundsMin[k];
            axis = k;
        }
    // Compares minimum plus maximum, which is twice the centre, so no division is needed; the sum
    // is an int and cannot overflow. The polygon index breaks ties, which makes the order, and so
    // the written tree, the same for equal input.
    std::sort(items.begin() + first, items.begin() + last, [axis](const BoundsItem& a, const BoundsItem& b) {
        const int ca = a.boundsMin[axis] + a.boundsMax[axis];
        const int cb = b.boundsMin[axis] + b.boundsMax[axis];
        return ca != cb ? ca < cb : a.polygon < b.polygon;
    });
    // With two or more items both halves are non-empty, so the recursion ends at single items.
    const size_t middle = first + (last - first) / 2;
    Subdivide(items, first, middle, nodes);
    Subdivide(items, middle, last, nodes);
    node.index = -int32_t(nodes.size() - nodeIndex);
    nodes[nodeIndex] = node;
}

bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The byte count follows from T, so vertices passed as floats need three times their count. Null
// records leave the section as it was, and the test also keeps memcpy from getting the null
// pointer an empty vector may return.
template <class T>
void Put(uint8_t* block, uint64_t offset, const T* records, size_t count)
{
    if (count != 0 && records != nullptr)
        std::memcpy(block + offset, records, sizeof(T) * count);
}
} // namespace navtilewriter

// Triangles share corner 0: a quad gives (0, 1, 2) and (0, 2, 3). The corners stay below the
// polygon's vertex count, so they name its own vertices.
void NavMeshTileWriter::AppendDetailFan(int vertexCount, std::vector<NavDetailTriangle>& triangles)
{
    const int n = vertexCount;
    for (int k = 0; k < n - 2; ++k)
    {
        NavDetailTriangle tri;
        tri.corners[0] = 0;
        tri.corners[1] = uint16_t(k + 1);
        tri.corners[2] = uint16_t(k + 2);
        // The first triangle adds 1 and the last adds 16: a lone triangle gets 21, a quad 5 and
        // 20, a pentagon 5, 4 and 20.
        tri.extra = uint16_t(4 + (k == 0 ? 1 : 0) + (k == n - 3 ? 16 : 0));
        triangles.push_back(tri);
    }
}

// Gives unlinked ground edges that lie on the tile border an external code. It must run after
// neighbours are linked, because a code of 0 is what marks an edge as still free.
void NavMeshTileWriter::MarkBorderEdges(NavPolygon* polygons, int32_t polygonCount, const float* vertices,
                                        const float boundsMin[3], const float boundsMax[3])
{
    const float tolerance = 0.01f;
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        NavPolygon& poly = polygons[i];
        if (poly.GetType() != NavPolyGround)
            continue;
        for (int j = 0; j < poly.vertexCount; ++j)
        {
            if (poly.neighbours[j] != 0)
                continue;
            const float* a = &vertices[poly.vertices[j] * 3];
            const float* b = &vertices[poly.vertices[(j + 1) % poly.vertexCount] * 3];
            // Both ends have to be close to the same side; an edge that merely touches the border
            // with one end stays 0.
            auto near = [tolerance](float u, float v, float side) {
                return std::max(std::fabs(u - side), std::fabs(v - side)) < tolerance;
            };
            // The side codes are 0 for maximum x, 2 for maximum z, 4 for minimum x and 6 for
            // minimum z, so an edge on maximum z becomes 0x8002. The first match wins where a
            // short edge at a corner is near two sides.
            if (near(a[0], b[0], boundsMax[0]))
                poly.neighbours[j] = NavExternalEdge | 0;
            else if (near(a[2], b[2], boundsMax[2]))
                poly.neighbours[j] = NavExternalEdge | 2;
            else if (near(a[0], b[0], boundsMin[0]))
                poly.neighbours[j] = NavExternalEdge | 4;
            else if (near(a[2], b[2], boundsMin[2]))
                poly.neighbours[j] = NavExternalEdge | 6;
        }
    }
}

NavStatus NavMeshTileWriter::WriteTile(const NavMeshSetup& setup, const NavTileWriterTile& tile,
                                       std::vector<uint8_t>& out)
{
    using namespace navtilewriter;
    // Cleared before the checks, so a rejected tile leaves out empty.
    out.clear();
    const NavStatus invalid = NavFailure | NavInvalidParam;
    // origin[1] is not checked because it is not used here: the height range comes from the
    // vertices.
    if (!std::isfinite(setup.tileWidth) || !std::isfinite(setup.tileHeight) || !(setup.tileWidth > 0.0f) ||
        !(setup.tileHeight > 0.0f) || !std::isfinite(setup.origin[0]) || !std::isfinite(setup.origin[2]) ||
        !std::isfinite(tile.boundsQuantization) || tile.boundsQuantization < 0.0f)
        return invalid;
    const size_t groundVertexCount = tile.vertices.size();
    const size_t groundCount = tile.polygons.size();
    const size_t linkCount = tile.offMeshLinks.size();
    // Vertex and polygon indices are 16-bit; neighbour codes hold at most 0x7FFF polygons.
    if (groundVertexCount + 2 * linkCount > 0xFFFF || groundCount + linkCount > 0x7FFF)
        return invalid;
    for (const Vector3f& v : tile.vertices)
        if (!Finite(v))
            return invalid;
    for (const NavTileWriterPolygon& p : tile.polygons)
    {
        if (p.vertexCount < 3 || p.vertexCount > NavMaxPolygonVertices || p.area >= NavAreaCount)
            return invalid;
        for (int j = 0; j < p.vertexCount; ++j)
            if (p.vertices[j] >= groundVertexCount)
                return invalid;
    }
    for (const NavTileWriterOffMeshLink& l : tile.offMeshLinks)
        if (!Finite(l.start) || !Finite(l.end) || !std::isfinite(l.radius) || l.radius < 0.0f ||
            !std::isfinite(l.costOverride) || l.area >= NavAreaCount)
            return invalid;

    NavTileHeader header = {};
    header.magic = NavTileMagic;
    header.version = NavTileVersion;
    header.x = tile.x;
    header.y = tile.y;
    header.layer = tile.layer;
    header.userValue = tile.userValue;
    header.flags = tile.tileFlags;
    header.walkableHeight = tile.walkableHeight;
    header.walkableRadius = tile.walkableRadius;
    header.walkableClimb = tile.walkableClimb;
    header.boundsQuantization = tile.boundsQuantization;
    // In x and z the bounds are the full grid cell, not the extent of the geometry: with origin 0
    // and width 32, tile x = 2 spans 64 to 96. Border marking and link sides are both measured
    // against this cell.
    header.boundsMin[0] = setup.origin[0] + float(tile.x) * setup.tileWidth;
    header.boundsMax[0] = header.boundsMin[0] + setup.tileWidth;
    header.boundsMin[2] = setup.origin[2] + float(tile.y) * setup.tileHeight;
    header.boundsMax[2] = header.boundsMin[2] + setup.tileHeight;
    // Without ground vertices the height range stays 0 to 0. Link ends do not widen it.
    if (groundVertexCount != 0)
    {
        header.boundsMin[1] = header.boundsMax[1] = tile.vertices[0].y;
        for (const Vector3f& v : tile.vertices)
        {
            header.boundsMin[1] = std::min(header.boundsMin[1], v.y);
            header.boundsMax[1] = std::max(header.boundsMax[1], v.y);
        }
    }

    // Vertices: the ground ones, then each link's two ends.
    std::vector<float> vertices;
    vertices.reserve((groundVertexCount + 2 * linkCount) * 3);
    for (const Vector3f& v : tile.vertices)
        vertices.insert(vertices.end(), {v.x, v.y, v.z});
    for (const NavTileWriterOffMeshLink& l : tile.offMeshLinks)
        vertices.insert(vertices.end(), {l.start.x, l.start.y, l.start.z, l.end.x, l.end.y, l.end.z});

    // The new records start zeroed, so each neighbour code begins as "none"; the linking below and
    // MarkBorderEdges depend on that.
    std::vector<NavPolygon> polygons(groundCount + linkCount);
    int32_t linkCapacity = 0;
    // Maps an edge, as its sorted vertex pair, to the polygon and edge number that named it first.
    // The edge number becomes -1 once the pair is linked.
    std::map<std::pair<uint16_t, uint16_t>, std::pair<size_t, int>> firstEdgeOwner;
    for (size_t i = 0; i < groundCount; ++i)
    {
        const NavTileWriterPolygon& src = tile.polygons[i];
        NavPolygon& poly = polygons[i];
        poly.firstLink = NavNoLink;
        poly.vertexCount = src.vertexCount;
        poly.flags = src.flags;
        poly.SetArea(src.area);
        poly.SetType(NavPolyGround);
        for (int j = 0; j < src.vertexCount; ++j)
            poly.vertices[j] = src.vertices[j];
        // Reserves one run-time link record per ground edge; off-mesh links add four each further
        // down. Two quads and one link reserve 12.
        linkCapacity += src.vertexCount;
        // Neighbours by shared vertex pairs: the first two polygons naming an edge are linked.
        for (int j = 0; j < src.vertexCount; ++j)
        {
            const uint16_t a = src.vertices[j];
            const uint16_t b = src.vertices[(j + 1) % src.vertexCount];
            // Sorting makes the direction irrelevant: if polygon 0 has edge (3, 7) and polygon 1
            // has (7, 3), both look up (3, 7), and they receive codes 2 and 1. A third polygon on
            // that edge keeps 0.
            const std::pair<uint16_t, uint16_t> key(std::min(a, b), std::max(a, b));
            auto found = firstEdgeOwner.find(key);
            if (found == firstEdgeOwner.end())
                firstEdgeOwner.emplace(key, std::make_pair(i, j));
            else if (found->second.second >= 0)
            {
                NavPolygon& other = polygons[found->second.first];
                other.neighbours[found->second.second] = uint16_t(i + 1);
                poly.neighbours[j] = uint16_t(found->second.first + 1);
                found->second.second = -1;
            }
        }
    }
    // The count covers the ground polygons only, and the vertices are already in their final
    // order.
    MarkBorderEdges(polygons.data(), int32_t(groundCount), vertices.data(), header.boundsMin, header.boundsMax);

    std::vector<NavBakedOffMeshLink> links(linkCount);
    for (size_t i = 0; i < linkCount; ++i)
    {
        const NavTileWriterOffMeshLink& src = tile.offMeshLinks[i];
        NavPolygon& poly = polygons[groundCount + i];
        poly.firstLink = NavNoLink;
        poly.vertexCount = 2;
        // Must match the order in which link ends were appended: after 100 ground vertices, link 1
        // uses vertices 102 and 103.
        poly.vertices[0] = uint16_t(groundVertexCount + 2 * i);
        poly.vertices[1] = uint16_t(groundVertexCount + 2 * i + 1);
        poly.flags = src.polygonFlags;
        poly.SetArea(src.area);
        poly.SetType(NavPolyOffMeshLink);
        NavBakedOffMeshLink& link = links[i];
        const float start[3] = {src.start.x, src.start.y, src.start.z};
        const float end[3] = {src.end.x, src.end.y, src.end.z};
        std::memcpy(link.start, start, sizeof start);
        std::memcpy(link.end, end, sizeof end);
        link.radius = src.radius;
        link.costOverride = src.costOverride;
        // CheckOffMeshLinks requires exactly this pairing of link i with polygon groundCount + i.
        link.polygon = uint16_t(groundCount + i);
        link.flags = src.bidirectional ? NavOffMeshBidirectional : 0;
        // Needs the finished header bounds. The end point alone is classified, not the start.
        link.side = classifyPointOutsideBounds(end, header.boundsMin, header.boundsMax);
        link.userValue = src.userValue;
        linkCapacity += 4;
    }

    // One fan per ground polygon, on its own vertices.
    std::vector<NavDetailMesh> detailMeshes(groundCount);
    std::vector<NavDetailTriangle> detailTriangles;
    for (size_t i = 0; i < groundCount; ++i)
    {
        const int n = polygons[i].vertexCount;
        NavDetailMesh& mesh = detailMeshes[i];
        mesh.vertexBase = 0;
        mesh.vertexCount = 0;
        // Taken before the fan is appended, so it is the index of the fan's first triangle: a
        // triangle followed by a quad gets bases 0 and 1.
        mesh.triangleBase = uint32_t(detailTriangles.size());
        mesh.triangleCount = uint16_t(n - 2);
        AppendDetailFan(n, detailTriangles);
    }

    std::vector<NavBoundsNode> nodes;
    // If no tree is wanted or there is no ground, nodes stays empty and its section takes no
    // bytes.
    if (tile.boundsTree && groundCount != 0)
    {
        std::vector<BoundsItem> items(groundCount);
        for (size_t i = 0; i < groundCount; ++i)
        {
            float lo[3], hi[3];
            const float* first = &vertices[polygons[i].vertices[0] * 3];
            std::memcpy(lo, first, sizeof lo);
            std::memcpy(hi, first, sizeof hi);
            for (int j = 1; j < polygons[i].vertexCount; ++j)
            {
                const float* v = &vertices[polygons[i].vertices[j] * 3];
                for (int k = 0; k < 3; ++k)
                {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            }
            for (int k = 0; k < 3; ++k)
            {
                // Minimum and maximum are both measured from the lower corner of the tile, so they
                // share one scale.
                items[i].boundsMin[k] = Quantize(lo[k], header.boundsMin[k], header.boundsQuantization, false);
                items[i].boundsMax[k] = Quantize(hi[k], header.boundsMin[k], header.boundsQuantization, true);
            }
            items[i].polygon = int32_t(i);
        }
        // A tree over n polygons has 2n - 1 nodes.
        nodes.reserve(2 * groundCount);
        Subdivide(items, 0, groundCount, nodes);
    }

    // The counts must be complete before the sections are computed, since each offset depends on
    // the counts of the sections before it.
    header.polygonCount = int32_t(polygons.size());
    header.vertexCount = int32_t(vertices.size() / 3);
    header.maxLinkCount = linkCapacity;
    header.detailMeshCount = int32_t(groundCount);
    header.detailVertexCount = 0;
    header.detailTriangleCount = int32_t(detailTriangles.size());
    header.boundsNodeCount = int32_t(nodes.size());
    header.offMeshLinkCount = int32_t(linkCount);
    header.offMeshBase = int32_t(groundCount);

    NavTileSections sections;
    ComputeNavTileSections(header, &sections);
    // The zero fill also provides the link section, which WriteTileSections does not touch.
    out.assign(size_t(sections.totalSize), 0);
    // No detail vertices: every fan lies on its polygon's own corners.
    const NavTileSectionRecords records = {vertices.data(), polygons.data(), detailMeshes.data(), nullptr,
                                           detailTriangles.data(), nodes.data(), links.data()};
    WriteTileSections(header, records, out.data());
    return NavSuccess;
}

// The block must hold totalSize bytes and arrive zeroed, and each array needs at least as many
// records as the header states. With a negative count nothing is written.
void NavMeshTileWriter::WriteTileSections(const NavTileHeader& header, const NavTileSectionRecords& records,
                                          uint8_t* block)
{
    using namespace navtilewriter;
    NavTileSections sections;
    if (!ComputeNavTileSections(header, &sections))
        return;
    Put(block, 0, &header, 1);
    Put(block, sections.vertices, records.vertices, size_t(header.vertexCount) * 3);
    Put(block, sections.polygons, records.polygons, size_t(header.polygonCount));
    // The link section is run-time storage, left zero.
    Put(block, sections.detailMeshes, records.detailMeshes, size_t(header.detailMeshCount));
    Put(block, sections.detailVertices, records.detailVertices, size_t(header.detailVertexCount) * 3);
    Put(block, sections.detailTriangles, records.detailTriangles, size_t(header.detailTriangleCount));
    Put(block, sections.boundsNodes, records.boundsNodes, size_t(header.boundsNodeCount));
    Put(block, sections.offMeshLinks, records.offMeshLinks, size_t(header.offMeshLinkCount));
}

// Assembles the container in a local buffer and swaps it in at the end, so the first tile that
// fails ends the call with out empty.
NavStatus NavMeshTileWriter::WriteTileSet(const NavTileSetWriterInput& input, std::vector<uint8_t>& out)
{
    out.clear();
    // Keeps the count within int32_t, and the 8-byte entry heads together within INT32_MAX.
    if (input.tiles.size() > size_t(INT32_MAX / 8))
        return NavFailure | NavInvalidParam;
    const NavRefBits bits = ComputeNavRefBits(input.setup.maxTiles, input.setup.maxPolygons);
    std::vector<uint8_t> result(NavMeshSetHeaderSize);
    const uint32_t magic = NavMeshSetMagic;
    const uint32_t version = NavMeshSetVersion;
    const int32_t count = int32_t(input.tiles.size());
    std::memcpy(result.data(), &magic, 4);
    std::memcpy(result.data() + 4, &version, 4);
    std::memcpy(result.data() + 8, &count, 4);
    std::memcpy(result.data() + 12, &input.setup, sizeof(NavMeshSetup));
    std::vector<uint8_t> data;
    for (size_t n = 0; n < input.tiles.size(); ++n)
    {
        // An empty slot still gets a head, with reference and size 0, so later tiles keep their
        // position as slot number.
        uint32_t reference = 0;
        data.clear();
        if (!input.tiles[n].empty)
        {
            const NavStatus status = WriteTile(input.setup, input.tiles[n], data);
            if (NavStatusFailed(status))
                return status;
            // While tile and polygon bits together stay below 32, salt 1 keeps even slot 0 from
            // having reference 0, which marks an empty slot. With 10 tile and 12 polygon bits,
            // slot 3 gets 0x403000.
            reference = EncodeNavPolyRef(bits, 1, uint32_t(n), 0);
        }
        const int32_t size = int32_t(data.size());
        const size_t at = result.size();
        // Growing may move the buffer, so the writes below start again from result.data() and the
        // saved offset.
        result.resize(at + NavMeshSetEntryHeaderSize + data.size());
        std::memcpy(result.data() + at, &reference, 4);
        std::memcpy(result.data() + at + 4, &size, 4);
        if (!data.empty())
            std::memcpy(result.data() + at + NavMeshSetEntryHeaderSize, data.data(), data.size());
    }
    out.swap(result);
    return NavSuccess;
}
