/*
 * Checks navigation tile blocks, walks containers of them and packs polygon references.
 * ValidateNavTileData turns the header counts into section offsets with ComputeNavTileSections,
 * then hands the sections to the Check functions, which rely on those counts being non-negative
 * and consistent with one another. NavMeshTileSetReader::Open checks the entry heads of a
 * container once, and GetEntry later walks the same heads without repeating the checks.
 * ComputeNavRefBits divides 32 bits among salt, tile slot and polygon, and EncodeNavPolyRef packs
 * by that division.
 */
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace navtileformat
{
bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Goes through memcpy because p may have any alignment; the bytes are taken in the machine's own
// order.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Counts up to the first power of two that is not below value: 1000 and 1024 give 10, 1025 gives
// 11, and 1, 0 or a negative value gives 0. The result stops at 31.
uint32_t Log2OfNextPowerOfTwo(int32_t value)
{
    uint32_t bits = 0;
    while (bits < 31 && (int64_t(1) << bits) < int64_t(value))
        ++bits;
    return bits;
}

bool CheckPolygons(const NavTileHeader& h, const NavPolygon* polygons)
{
    for (int32_t i = 0; i < h.polygonCount; ++i)
    {
        const NavPolygon& poly = polygons[i];
        // Polygons are ordered by kind, ground below offMeshBase and links from there on, so the
        // stored type has to agree with the position.
        const bool isLink = i >= h.offMeshBase;
        if (poly.GetType() != (isLink ? NavPolyOffMeshLink : NavPolyGround))
            return false;
        if (poly.GetArea() >= NavAreaCount)
            return false;
        // Must pass before the corner loop: vertexCount is the loop limit, and the arrays hold
        // NavMaxPolygonVertices entries.
        if (isLink ? poly.vertexCount != 2 : (poly.vertexCount < 3 || poly.vertexCount > NavMaxPolygonVertices))
            return false;
        for (int j = 0; j < poly.vertexCount; ++j)
        {
            if (poly.vertices[j] >= h.vertexCount)
                return false;
            if (isLink)
                continue;
            // A neighbour code is 0 for none, a ground polygon index plus one, or NavExternalEdge
            // with a side of 0 to 7 in the low byte. With offMeshBase 10, code 10 names polygon 9
            // and passes; 11 would name the first link polygon and fails.
            const uint16_t code = poly.neighbours[j];
            if (code & NavExternalEdge)
            {
                if ((code & 0x7F00) != 0 || (code & 0xFF) > 7)
                    return false;
            }
            else if (code != 0 && int32_t(code) - 1 >= h.offMeshBase)
                return false;
        }
    }
    return true;
}

// Reads polygons[i] for detail mesh i, so detailMeshCount must not exceed polygonCount;
// ValidateNavTileData checks that first.
bool CheckDetail(const NavTileHeader& h, const NavPolygon* polygons, const NavDetailMesh* meshes,
                 const NavDetailTriangle* triangles)
{
    for (int32_t i = 0; i < h.detailMeshCount; ++i)
    {
        const NavDetailMesh& m = meshes[i];
        // Added in 64 bits, since a base near the 32-bit limit could otherwise wrap to a small sum
        // and pass.
        if (uint64_t(m.vertexBase) + m.vertexCount > uint64_t(h.detailVertexCount))
            return false;
        if (uint64_t(m.triangleBase) + m.triangleCount > uint64_t(h.detailTriangleCount))
            return false;
        // Corner numbers run over the polygon's own vertices, then the mesh's detail vertices: a
        // quad with 2 detail vertices accepts 0 to 5.
        const uint32_t cornerLimit = uint32_t(polygons[i].vertexCount) + m.vertexCount;
        for (uint32_t t = 0; t < m.triangleCount; ++t)
        {
            const NavDetailTriangle& tri = triangles[m.triangleBase + t];
            for (int k = 0; k < 3; ++k)
                if (tri.corners[k] >= cornerLimit)
                    return false;
        }
    }
    return true;
}

bool CheckBoundsTree(const NavTileHeader& h, const NavBoundsNode* nodes)
{
    for (int32_t i = 0; i < h.boundsNodeCount; ++i)
    {
        // A negative index gives the node count of the subtree, this node included, and that span
        // must end inside the array: with 5 nodes, node 2 may hold -3 (2 + 3 = 5) but not -4.
        // INT32_MIN is refused before the negation, which would overflow.
        const int32_t index = nodes[i].index;
        if (index >= 0)
        {
            // Leaves name ground polygons only: their detail meshes exist.
            if (index >= h.offMeshBase)
                return false;
        }
        else if (index == INT32_MIN || int64_t(i) + int64_t(-index) > int64_t(h.boundsNodeCount))
            return false;
    }
    return true;
}

bool CheckOffMeshLinks(const NavTileHeader& h, const NavBakedOffMeshLink* links)
{
    for (int32_t i = 0; i < h.offMeshLinkCount; ++i)
    {
        const NavBakedOffMeshLink& link = links[i];
        // Link record i and polygon offMeshBase + i belong together, so either can be found from
        // the other by index alone.
        if (int32_t(link.polygon) != h.offMeshBase + i)
            return false;
        if (link.side > 7 && link.side != NavSideNone)
            return false;
        if (!Finite3(link.start) || !Finite3(link.end) || !std::isfinite(link.radius) || link.radius < 0.0f ||
            !std::isfinite(link.costOverride))
            return false;
    }
    return true;
}
} // namespace navtileformat

// The sections follow the header without gaps, and each record size is a multiple of 4, so a
// 4-byte aligned block aligns them too. One triangle with 3 link records, one detail triangle and
// one bounds node puts polygons at 140, links at 176, detail meshes at 212, detail triangles at
// 224, bounds nodes at 232 and the end at 248. A negative count leaves s unwritten.
bool ComputeNavTileSections(const NavTileHeader& h, NavTileSections* s)
{
    if (h.vertexCount < 0 || h.polygonCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 ||
        h.detailVertexCount < 0 || h.detailTriangleCount < 0 || h.boundsNodeCount < 0 || h.offMeshLinkCount < 0)
        return false;
    uint64_t offset = sizeof(NavTileHeader);
    s->vertices = offset;
    offset += uint64_t(h.vertexCount) * 12;
    s->polygons = offset;
    offset += uint64_t(h.polygonCount) * sizeof(NavPolygon);
    s->links = offset;
    offset += uint64_t(h.maxLinkCount) * sizeof(NavPolygonLink);
    s->detailMeshes = offset;
    offset += uint64_t(h.detailMeshCount) * sizeof(NavDetailMesh);
    s->detailVertices = offset;
    offset += uint64_t(h.detailVertexCount) * 12;
    s->detailTriangles = offset;
    offset += uint64_t(h.detailTriangleCount) * sizeof(NavDetailTriangle);
    s->boundsNodes = offset;
    offset += uint64_t(h.boundsNodeCount) * sizeof(NavBoundsNode);
    s->offMeshLinks = offset;
    offset += uint64_t(h.offMeshLinkCount) * sizeof(NavBakedOffMeshLink);
    s->totalSize = offset;
    return true;
}

NavStatus ValidateNavTileData(const void* data, size_t dataSize)
{
    using namespace navtileformat;
    // Size and alignment come before the cast, because h reads the header in place.
    if (data == nullptr || dataSize < sizeof(NavTileHeader) || (reinterpret_cast<uintptr_t>(data) & 3) != 0)
        return NavFailure | NavInvalidParam;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const NavTileHeader& h = *reinterpret_cast<const NavTileHeader*>(bytes);
    if (h.magic != NavTileMagic)
        return NavFailure | NavWrongMagic;
    if (h.version != NavTileVersion)
        return NavFailure | NavWrongVersion;

    NavTileSections s;
    // Must precede any access through the offsets. Spare bytes after the last section are
    // accepted.
    if (!ComputeNavTileSections(h, &s) || s.totalSize > dataSize)
        return NavFailure | NavInvalidParam;
    // Link polygons are the last ones; every ground polygon has a detail mesh.
    if (h.offMeshBase < 0 || int64_t(h.offMeshBase) + h.offMeshLinkCount != int64_t(h.polygonCount) ||
        h.detailMeshCount < h.offMeshBase || h.detailMeshCount > h.polygonCount)
        return NavFailure | NavInvalidParam;
    if (!Finite3(h.boundsMin) || !Finite3(h.boundsMax) || !std::isfinite(h.boundsQuantization) ||
        h.boundsQuantization < 0.0f || !std::isfinite(h.walkableClimb) || !std::isfinite(h.walkableHeight) ||
        !std::isfinite(h.walkableRadius))
        return NavFailure | NavInvalidParam;

    const float* vertices = reinterpret_cast<const float*>(bytes + s.vertices);
    for (int32_t i = 0; i < h.vertexCount; ++i)
        if (!Finite3(&vertices[i * 3]))
            return NavFailure | NavInvalidParam;
    const float* detailVertices = reinterpret_cast<const float*>(bytes + s.detailVertices);
    for (int32_t i = 0; i < h.detailVertexCount; ++i)
        if (!Finite3(&detailVertices[i * 3]))
            return NavFailure | NavInvalidParam;

    const NavPolygon* polygons = reinterpret_cast<const NavPolygon*>(bytes + s.polygons);
    if (!CheckPolygons(h, polygons) ||
        !CheckDetail(h, polygons, reinterpret_cast<const NavDetailMesh*>(bytes + s.detailMeshes),
                     reinterpret_cast<const NavDetailTriangle*>(bytes + s.detailTriangles)) ||
        !CheckBoundsTree(h, reinterpret_cast<const NavBoundsNode*>(bytes + s.boundsNodes)) ||
        !CheckOffMeshLinks(h, reinterpret_cast<const NavBakedOffMeshLink*>(bytes + s.offMeshLinks)))
        return NavFailure | NavInvalidParam;
    return NavSuccess;
}

NavStatus NavMeshTileSetReader::Open(const void* blob, size_t blobSize)
{
    using namespace navtileformat;
    // Resetting first means that a failed Open leaves no blob and no tiles, even if an earlier
    // Open succeeded.
    m_Blob = nullptr;
    m_TileCount = 0;
    m_Setup = NavMeshSetup();
    const uint8_t* bytes = static_cast<const uint8_t*>(blob);
    if (bytes == nullptr || blobSize < 4)
        return NavFailure | NavInvalidParam;
    // A field is read once blobSize is known to cover it, so a 4-byte blob with another magic
    // reports NavWrongMagic, not NavInvalidParam.
    if (ReadU32(bytes) != NavMeshSetMagic)
        return NavFailure | NavWrongMagic;
    if (blobSize < 8)
        return NavFailure | NavInvalidParam;
    if (ReadU32(bytes + 4) != NavMeshSetVersion)
        return NavFailure | NavWrongVersion;
    if (blobSize < NavMeshSetHeaderSize)
        return NavFailure | NavInvalidParam;

    int32_t count;
    std::memcpy(&count, bytes + 8, sizeof count);
    NavMeshSetup setup;
    std::memcpy(&setup, bytes + 12, sizeof setup);
    // Every entry takes at least its 8-byte head, which bounds the count by the blob.
    if (count < 0 || uint64_t(count) > (blobSize - NavMeshSetHeaderSize) / NavMeshSetEntryHeaderSize)
        return NavFailure | NavInvalidParam;
    // The setup of an empty container is not examined.
    if (count > 0 && (!Finite3(setup.origin) || !std::isfinite(setup.tileWidth) || !(setup.tileWidth > 0.0f) ||
                      !std::isfinite(setup.tileHeight) || !(setup.tileHeight > 0.0f) || setup.maxTiles <= 0 ||
                      setup.maxPolygons <= 0))
        return NavFailure | NavInvalidParam;

    size_t offset = NavMeshSetHeaderSize;
    for (int32_t i = 0; i < count; ++i)
    {
        // offset stays at or below blobSize, so these unsigned differences cannot wrap. The size
        // is compared with what remains rather than added first.
        if (blobSize - offset < NavMeshSetEntryHeaderSize)
            return NavFailure | NavInvalidParam;
        int32_t size;
        std::memcpy(&size, bytes + offset + 4, sizeof size);
        if (size < 0 || uint64_t(size) > blobSize - offset - NavMeshSetEntryHeaderSize)
            return NavFailure | NavInvalidParam;
        offset += NavMeshSetEntryHeaderSize + size_t(size);
    }
    m_Blob = bytes;
    m_TileCount = count;
    m_Setup = setup;
    m_CursorIndex = 0;
    m_CursorOffset = NavMeshSetHeaderSize;
    return NavSuccess;
}

// Moves the mutable cursor although const, so two threads must not call it on one reader at the
// same time. Reading in ascending order passes each head once.
bool NavMeshTileSetReader::GetEntry(int32_t index, NavMeshTileSetEntry* entry) const
{
    if (m_Blob == nullptr || index < 0 || index >= m_TileCount)
        return false;
    if (index < m_CursorIndex)
    {
        // Heads lead only forwards, so a lower index restarts at the first entry.
        m_CursorIndex = 0;
        m_CursorOffset = NavMeshSetHeaderSize;
    }
    // Open checked every entry's extent, so the walk stays inside the blob.
    while (m_CursorIndex < index)
    {
        int32_t size;
        std::memcpy(&size, m_Blob + m_CursorOffset + 4, sizeof size);
        m_CursorOffset += NavMeshSetEntryHeaderSize + size_t(size);
        ++m_CursorIndex;
    }
    const uint8_t* p = m_Blob + m_CursorOffset;
    entry->reference = navtileformat::ReadU32(p);
    std::memcpy(&entry->dataSize, p + 4, sizeof entry->dataSize);
    entry->data = p + NavMeshSetEntryHeaderSize;
    return true;
}

// Maxima of 1024 tiles and 4096 polygons give 10 and 12 bits, leaving 10 for the salt. Salt bits
// are clamped to 0..31, so the three may add up to more or less than 32.
NavRefBits ComputeNavRefBits(int32_t maxTiles, int32_t maxPolygons)
{
    NavRefBits bits;
    bits.tileBits = navtileformat::Log2OfNextPowerOfTwo(maxTiles);
    bits.polygonBits = navtileformat::Log2OfNextPowerOfTwo(maxPolygons);
    const int32_t salt = 32 - int32_t(bits.tileBits) - int32_t(bits.polygonBits);
    bits.saltBits = salt < 0 ? 0u : (salt > 31 ? 31u : uint32_t(salt));
    return bits;
}

// Salt goes on top, then slot, then polygon: with 10 tile and 12 polygon bits, salt 1, slot 3 and
// polygon 5 give 0x403005. Nothing is masked, so a slot or polygon too large for its field would
// spill into the next one. Shifts of 32 or more are undefined in C++, hence the tests.
NavPolyRef EncodeNavPolyRef(const NavRefBits& bits, uint32_t salt, uint32_t slot, uint32_t polygon)
{
    const uint32_t saltShift = bits.polygonBits + bits.tileBits;
    const uint32_t saltPart = saltShift >= 32 ? 0u : salt << saltShift;
    const uint32_t slotPart = bits.polygonBits >= 32 ? 0u : slot << bits.polygonBits;
    return saltPart | slotPart | polygon;
}
