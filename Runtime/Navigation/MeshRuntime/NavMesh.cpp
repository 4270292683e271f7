// The navigation mesh: tiles in slots found by a hashed cell lookup,
// polygon references (salt, slot, polygon), and the links between polygons
// and between neighbouring tiles. Sections, in order (each opens with a
// "// ---- name ----" line):
//   memory and helpers        NavAlloc/NavRealloc/NavFree; navmesh_detail: saturating
//                             conversions, edge slabs, portal fractions, the nearest query
//   set-up                    allocateNavMesh, freeNavMesh, initialise (the bit split)
//   references and the cell lookup   encodeRef, tileRef, tilesAtCell..., resolveRef, isValidRef, cellOf
//   links                     addLink, interior and border edges, off-mesh links, unlinkTile
//   adding and removing tiles AddNavMeshTile, RemoveNavMeshTile, Load/RestoreNavMeshTile(Set)
//   spatial queries           collectTilePolygons, collectPolygons, findNearestPolyInTile,
//                             closestPointOnTilePolygon
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"

#include "Runtime/Core/Math/PowerOfTwo.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshOffMeshLinks.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

// ---- memory and helpers ----
void* NavAlloc(size_t size)
{
    // Out of memory comes back as null instead of ending the program, so callers must test the
    // result; the functions below turn it into NavOutOfMemory or a null mesh.
    return MallocWithLabel(size, 16, kMemNavigation, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void* NavRealloc(void* pointer, size_t size)
{
    return ReallocWithLabel(pointer, size, 16, kMemNavigation, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                            __LINE__);
}

void NavFree(void* pointer)
{
    FreeWithLabel(pointer, kMemNavigation);
}

namespace navmesh_detail
{
// Rounds down, so 5 gives 2; exact for the powers of two that initialise passes in.
uint32_t Log2(uint32_t v)
{
    if (v == 0)
        return 32;
    uint32_t r = 0;
    while (v >>= 1)
        r++;
    return r;
}

// NaN to 0, out-of-range values to the int limits.
int SaturatingFloorToInt(float v)
{
    if (!(v == v))
        return 0;
    // Compared in double, which holds both int limits exactly; converting a value outside them to
    // int would be undefined.
    const double f = std::floor((double)v);
    if (f <= (double)INT_MIN)
        return INT_MIN;
    if (f >= (double)INT_MAX)
        return INT_MAX;
    return (int)f;
}

int SaturatingTruncToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v <= (float)INT_MIN)
        return INT_MIN;
    // (float)INT_MAX rounds up to 2^31, so >= is needed to keep that value, which no int can hold,
    // away from the cast.
    if (v >= (float)INT_MAX)
        return INT_MAX;
    return (int)v;
}

// Cell steps per side, counter-clockwise from +x in the numbering of classifyPointOutsideBounds.
// The opposite of a side is (side + 4) & 7: side 1 steps by (1, 1) and side 5 by (-1, -1).
const int kSideDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kSideDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// The coordinate that stays constant along a border: x for sides 0 and 4, z for sides 2 and 6.
// Diagonal sides have no border line and give 0.
float SlabCoord(const float* v, int side)
{
    if (side == 0 || side == 4)
        return v[0];
    if (side == 2 || side == 6)
        return v[2];
    return 0.0f;
}

// (u, y) of both ends, the smaller u first (the second end first on a tie).
void EdgeSlabEnds(const float* va, const float* vb, float* bmin, float* bmax, int side)
{
    int u;
    if (side == 0 || side == 4)
        u = 2;
    else if (side == 2 || side == 6)
        u = 0;
    else
    {
        bmin[0] = bmin[1] = bmax[0] = bmax[1] = 0.0f;
        return;
    }
    if (va[u] < vb[u])
    {
        bmin[0] = va[u]; bmin[1] = va[1];
        bmax[0] = vb[u]; bmax[1] = vb[1];
    }
    else
    {
        bmin[0] = vb[u]; bmin[1] = vb[1];
        bmax[0] = va[u]; bmax[1] = va[1];
    }
}

// Treats both edges as height lines over u and compares them across their common range, shrunk by
// px at each end so that edges meeting only at a tip do not count. With ranges 0..4 and 2..6 and
// px = 0.01, the heights are compared at 2.01 and 3.99. A positive px also rejects an edge of zero
// width here, before the slopes divide by that width; this is how the zeroed ends of diagonal
// sides drop out.
bool SlabsOverlap(const float* amin, const float* amax, const float* bmin, const float* bmax, float px, float py)
{
    const float minU = std::fmax(amin[0] + px, bmin[0] + px);
    const float maxU = std::fmin(amax[0] - px, bmax[0] - px);
    if (!(minU <= maxU))
        return false;
    const float ad = (amax[1] - amin[1]) / (amax[0] - amin[0]);
    const float ak = amin[1] - ad * amin[0];
    const float bd = (bmax[1] - bmin[1]) / (bmax[0] - bmin[0]);
    const float bk = bmin[1] - bd * bmin[0];
    const float aminY = ak + ad * minU, amaxY = ak + ad * maxU;
    const float bminY = bk + bd * minU, bmaxY = bk + bd * maxU;
    // Opposite signs mean the lines cross in height within the range. Otherwise a gap of at most 2
    // * py at either end is enough: with py = 0.4 the edges may lie 0.8 apart there.
    const float dmin = bminY - aminY, dmax = bmaxY - amaxY;
    if (dmin * dmax < 0)
        return true;
    const float thr = (py * 2) * (py * 2);
    return dmin * dmin <= thr || dmax * dmax <= thr;
}

float PortalByteFraction(float t)
{
    // Written as a negated comparison so that NaN also becomes 0 before the caller's cast to a
    // byte.
    if (!(t > 0.0f))
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

// Keeps the polygon whose surface is closest to centre in 3D. The comparison is strict, so on a
// tie the one visited first stays, and nearestRef remains 0 when no polygon gave a point.
struct NearestQuery : public dtQueryCallback
{
    const dtNavMesh* mesh;
    NavPolyRef nearestRef = 0;
    float nearestDistanceSq = FLT_MAX;
    const float* centre;
    float nearestPoint[3] = {0, 0, 0};

    NearestQuery(const dtNavMesh* m, const float* c) : mesh(m), centre(c) {}

    void visitPolygons(const dtMeshTile* tile, const NavPolyRef* refs, const NavPolygon* const* polys,
                       int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float p[3];
            if (!mesh->closestPointOnTilePolygon(tile, polys[i], centre, p))
                continue;
            const float dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
            const float d = dx * dx + dy * dy + dz * dz;
            if (d < nearestDistanceSq)
            {
                nearestDistanceSq = d;
                nearestRef = refs[i];
                std::memcpy(nearestPoint, p, sizeof(p));
            }
        }
    }
};

// Collects polygons of a single tile so the callback runs once per full batch. The tile is passed
// only at delivery, so flush must run after the last add and before polygons of another tile are
// added.
struct PolygonBatch
{
    NavPolyRef refs[NavPolygonBatch];
    const NavPolygon* polys[NavPolygonBatch];
    int count = 0;

    void add(const dtMeshTile* tile, dtQueryCallback& callback, NavPolyRef ref, const NavPolygon* poly)
    {
        if (count == NavPolygonBatch)
        {
            callback.visitPolygons(tile, refs, polys, count);
            count = 0;
        }
        refs[count] = ref;
        polys[count] = poly;
        count++;
    }
    void flush(const dtMeshTile* tile, dtQueryCallback& callback)
    {
        if (count > 0)
            callback.visitPolygons(tile, refs, polys, count);
        count = 0;
    }
};

bool IsFinite(float v) { return std::isfinite(v); }
} // namespace navmesh_detail

// ---- set-up ----
dtNavMesh::dtNavMesh() = default;

// Returns a constructed but empty mesh, or null without memory. It needs initialise before tiles
// can be added, and freeNavMesh to end it, since the memory comes from NavAlloc and not from plain
// new.
dtNavMesh* allocateNavMesh()
{
    void* memory = NavAlloc(sizeof(dtNavMesh));
    if (!memory)
        return nullptr;
    return new (memory) dtNavMesh();
}

// The stores were built by placement new in raw memory, so each destructor is called by hand
// before the array is freed. It relies on m_SlotCount still matching that array.
void dtNavMesh::freeLinkStores()
{
    if (!m_LinkStores)
        return;
    for (int i = 0; i < m_SlotCount; ++i)
    {
        NavTileLinkStore& store = m_LinkStores[i];
        NavFree(store.entryHeads);
        store.entries.release();
        store.links.release();
        store.~NavTileLinkStore();
    }
    NavFree(m_LinkStores);
    m_LinkStores = nullptr;
}

void freeNavMesh(dtNavMesh* mesh)
{
    if (!mesh)
        return;
    mesh->freeLinkStores();
    if (mesh->m_Tiles)
    {
        for (int i = 0; i < mesh->m_SlotCount; ++i)
        {
            dtMeshTile& tile = mesh->m_Tiles[i];
            // Only data handed over with NavTileOwnsData is freed with the mesh; other tile data
            // stays with whoever supplied it.
            if (tile.data && (tile.flags & NavTileOwnsData))
                NavFree(tile.data);
        }
    }
    NavFree(mesh->m_Tiles);
    NavFree(mesh->m_Buckets);
    mesh->~dtNavMesh();
    NavFree(mesh);
}

// Sizes the mesh once; a second call is refused because m_Tiles is already set. Members are
// written only after the three allocations succeeded, so a failed call leaves the mesh as it was
// and can be repeated.
NavStatus dtNavMesh::initialise(const NavMeshSetup& setup, int slotCount)
{
    if (m_Tiles)
        return NavFailure | NavInvalidParam;
    if (slotCount < 1 || setup.maxTiles < 1 || setup.maxPolygons < 1)
        return NavFailure | NavInvalidParam;
    // The negated comparisons reject NaN as well as zero and negative sizes. Both sizes are
    // divisors in cellOf, so they must be positive.
    if (!(setup.tileWidth > 0.0f) || !(setup.tileHeight > 0.0f) || !navmesh_detail::IsFinite(setup.tileWidth) ||
        !navmesh_detail::IsFinite(setup.tileHeight) || !navmesh_detail::IsFinite(setup.origin[0]) || !navmesh_detail::IsFinite(setup.origin[1]) ||
        !navmesh_detail::IsFinite(setup.origin[2]))
        return NavFailure | NavInvalidParam;

    // Both at least 1 here; past 2^30 the power's bits read as 2^31 unsigned.
    const uint32_t tileBits = navmesh_detail::Log2((uint32_t)NextPowerOfTwo(setup.maxTiles));
    const uint32_t polyBits = navmesh_detail::Log2((uint32_t)NextPowerOfTwo(setup.maxPolygons));
    // Slot and polygon bits share the reference with the salt, which must keep at least 10 of the
    // 32. For 100 tiles and 4000 polygons the powers are 128 and 4096, so 7 + 12 = 19 bits are
    // used and 13 remain for the salt.
    if (tileBits + polyBits > 22)
        return NavFailure | NavInvalidParam;
    uint32_t saltBits = 32 - tileBits - polyBits;
    // Reached when one tile with one polygon needs no index bits and would leave the salt the full
    // 32.
    if (saltBits > 31)
        saltBits = 31;
    if (saltBits < 10)
        return NavFailure | NavInvalidParam;
    // Slots whose references would not fit the tile bits.
    if ((uint64_t)slotCount > ((uint64_t)1 << tileBits))
        return NavFailure | NavInvalidParam;

    // At least one bucket.
    int lookup = NextPowerOfTwo(std::max(slotCount / 4, 1));
    NavTileLinkStore* stores = (NavTileLinkStore*)NavAlloc(sizeof(NavTileLinkStore) * (size_t)slotCount);
    dtMeshTile* tiles = (dtMeshTile*)NavAlloc(sizeof(dtMeshTile) * (size_t)slotCount);
    dtMeshTile** buckets = (dtMeshTile**)NavAlloc(sizeof(dtMeshTile*) * (size_t)lookup);
    // A single failed allocation gives all three back, before the members have seen them.
    if (!stores || !tiles || !buckets)
    {
        NavFree(stores);
        NavFree(tiles);
        NavFree(buckets);
        return NavFailure | NavOutOfMemory;
    }
    for (int i = 0; i < slotCount; ++i)
        new (&stores[i]) NavTileLinkStore();
    std::memset(tiles, 0, sizeof(dtMeshTile) * (size_t)slotCount);
    std::memset(buckets, 0, sizeof(dtMeshTile*) * (size_t)lookup);

    std::memcpy(m_Origin, setup.origin, sizeof(m_Origin));
    m_TileWidth = setup.tileWidth;
    m_TileHeight = setup.tileHeight;
    m_SlotCount = slotCount;
    m_LookupSize = lookup;
    // The bucket count is a power of two, so masking replaces a modulo. 100 slots give 100 / 4 =
    // 25, rounded up to 32 buckets and a mask of 31.
    m_LookupMask = lookup - 1;
    m_LinkStores = stores;
    m_Tiles = tiles;
    m_Buckets = buckets;
    m_FreeList = nullptr;
    // Pushing the slots from last to first leaves slot 0 at the head, so a new mesh hands slots
    // out in ascending order. The salt starts at 1 because a zero salt in slot 0 would make
    // polygon 0's reference equal to 0, the value for none.
    for (int i = slotCount - 1; i >= 0; --i)
    {
        tiles[i].salt = 1;
        tiles[i].linksFreeList = NavNoLink;
        tiles[i].next = m_FreeList;
        m_FreeList = &tiles[i];
    }
    m_TileBits = tileBits;
    m_PolyBits = polyBits;
    m_SaltBits = saltBits;
    return NavSuccess;
}

// ---- references and the cell lookup ----
namespace navmesh_detail
{
// Unsigned arithmetic lets negative cells wrap without undefined behaviour. Different cells may
// land in one bucket, so the lookups compare the coordinates in the tile header as well.
int CellBucket(int x, int y, int mask)
{
    const uint32_t h = (uint32_t)x * 0x8DA6B343u + (uint32_t)y * 0xD8163841u;
    return (int)(h & (uint32_t)mask);
}
} // namespace navmesh_detail

// Packs salt, slot and polygon from high to low bits. With 12 polygon and 7 tile bits, salt 3,
// slot 5 and polygon 9 give (3 << 19) | (5 << 12) | 9 = 1593353. No part is masked, so one too
// large for its field would spill into the next.
NavPolyRef dtNavMesh::encodeRef(uint32_t salt, uint32_t slot, uint32_t poly) const
{
    return NavShiftLeft(salt, m_PolyBits + m_TileBits) | NavShiftLeft(slot, m_PolyBits) | poly;
}

// The polygon bits are zero, so callers form a polygon's reference by OR-ing its index into this
// value.
NavPolyRef dtNavMesh::tileRef(const dtMeshTile* tile) const
{
    if (!tile)
        return 0;
    const uint32_t slot = (uint32_t)(tile - m_Tiles);
    return encodeRef(tile->salt, slot, 0);
}

// Walks the whole bucket chain and returns how many tiles were written; matches beyond max are
// dropped silently.
int dtNavMesh::tilesAtCell(int x, int y, const dtMeshTile** out, int max) const
{
    if (!m_Buckets)
        return 0;
    int n = 0;
    for (const dtMeshTile* t = m_Buckets[navmesh_detail::CellBucket(x, y, m_LookupMask)]; t; t = t->next)
    {
        if (t->header && t->header->x == x && t->header->y == y)
        {
            if (n < max)
                out[n++] = t;
        }
    }
    return n;
}

int dtNavMesh::tilesAtCellMutable(int x, int y, dtMeshTile** out, int max)
{
    return tilesAtCell(x, y, const_cast<const dtMeshTile**>(out), max);
}

const dtMeshTile* dtNavMesh::tileAtCellLayer(int x, int y, int layer) const
{
    if (!m_Buckets)
        return nullptr;
    for (const dtMeshTile* t = m_Buckets[navmesh_detail::CellBucket(x, y, m_LookupMask)]; t; t = t->next)
        if (t->header && t->header->x == x && t->header->y == y && t->header->layer == layer)
            return t;
    return nullptr;
}

// A side outside 0..7 applies no step, so the search covers the given cell itself.
int dtNavMesh::neighbourTilesAtCell(int x, int y, int side, const dtMeshTile** out, int max) const
{
    if (side >= 0 && side < 8)
    {
        // Wrapping cell arithmetic: cells at the int limits have no real neighbour.
        x = (int)((uint32_t)x + (uint32_t)navmesh_detail::kSideDx[side]);
        y = (int)((uint32_t)y + (uint32_t)navmesh_detail::kSideDy[side]);
    }
    return tilesAtCell(x, y, out, max);
}

int dtNavMesh::neighbourTilesAtCellMutable(int x, int y, int side, dtMeshTile** out, int max)
{
    return neighbourTilesAtCell(x, y, side, const_cast<const dtMeshTile**>(out), max);
}

// Compares the salt but does not look at the header, so the reference of an empty slot resolves
// too. Callers that need tile contents must check the header; resolveRef does so itself.
const dtMeshTile* dtNavMesh::tileFromRef(NavPolyRef ref) const
{
    if (!ref)
        return nullptr;
    const uint32_t slot = refSlot(ref);
    if (slot >= (uint32_t)m_SlotCount)
        return nullptr;
    const dtMeshTile* tile = &m_Tiles[slot];
    if (tile->salt != refSalt(ref))
        return nullptr;
    return tile;
}

// The salt comparison rejects references to a tile that has since been removed from the slot. Zero
// gives plain NavFailure, while a stale or out-of-range reference adds NavInvalidParam. The
// outputs are written only on success.
NavStatus dtNavMesh::resolveRef(NavPolyRef ref, const dtMeshTile** tile, const NavPolygon** poly) const
{
    if (!ref)
        return NavFailure;
    const uint32_t slot = refSlot(ref);
    if (slot >= (uint32_t)m_SlotCount)
        return NavFailure | NavInvalidParam;
    const dtMeshTile* t = &m_Tiles[slot];
    if (t->salt != refSalt(ref) || !t->header)
        return NavFailure | NavInvalidParam;
    const uint32_t p = refPoly(ref);
    if (p >= (uint32_t)t->header->polygonCount)
        return NavFailure | NavInvalidParam;
    *tile = t;
    *poly = &t->polys[p];
    return NavSuccess;
}

NavStatus dtNavMesh::resolveRef(NavPolyRef ref, dtMeshTile** tile, NavPolygon** poly)
{
    const dtMeshTile* t = nullptr;
    const NavPolygon* p = nullptr;
    const NavStatus s = static_cast<const dtNavMesh*>(this)->resolveRef(ref, &t, &p);
    if (NavStatusSucceeded(s))
    {
        *tile = const_cast<dtMeshTile*>(t);
        *poly = const_cast<NavPolygon*>(p);
    }
    return s;
}

// Skips the checks of resolveRef: a stale or zero reference here would index another tile's
// polygons or go through a null pointer. Use it only for a reference known to be valid in the
// current mesh.
void dtNavMesh::resolveRefTrusted(NavPolyRef ref, const dtMeshTile** tile, const NavPolygon** poly) const
{
    const dtMeshTile* t = &m_Tiles[refSlot(ref)];
    *tile = t;
    *poly = &t->polys[refPoly(ref)];
}

bool dtNavMesh::isValidRef(NavPolyRef ref) const
{
    const dtMeshTile* t;
    const NavPolygon* p;
    return NavStatusSucceeded(resolveRef(ref, &t, &p));
}

// Floors instead of truncating, so that positions just below the origin get their own cell: with a
// width of 10 and an origin of 0, x = -0.5 lies in cell -1, not 0.
void dtNavMesh::cellOf(const float* pos, int* x, int* y) const
{
    *x = navmesh_detail::SaturatingFloorToInt((pos[0] - m_Origin[0]) / m_TileWidth);
    *y = navmesh_detail::SaturatingFloorToInt((pos[2] - m_Origin[2]) / m_TileHeight);
}

// ---- links ----
bool dtNavMesh::addLink(dtMeshTile* tile, unsigned poly, NavPolyRef ref, uint8_t edge, uint8_t side, uint8_t bmin,
                        uint8_t bmax)
{
    // Takes a record from the tile's fixed pool and puts it at the front of the polygon's list, so
    // the newest link is met first. With the pool used up it returns false and changes nothing.
    const uint32_t idx = tile->linksFreeList;
    if (idx == NavNoLink)
        return false;
    NavPolygonLink& link = tile->links[idx];
    tile->linksFreeList = link.next;
    NavPolygon& p = tile->polys[poly];
    link.reference = ref;
    link.edge = edge;
    link.side = side;
    link.portalStart = bmin;
    link.portalEnd = bmax;
    link.next = p.firstLink;
    p.firstLink = idx;
    return true;
}

// Must be the first linking step on a new tile: it resets the list heads of all polygons, off-mesh
// ones included, and would drop links added earlier.
void dtNavMesh::linkInteriorEdges(dtMeshTile* tile)
{
    const NavPolyRef base = tileRef(tile);
    const int count = tile->header->polygonCount;
    for (int i = 0; i < count; ++i)
        tile->polys[i].firstLink = NavNoLink;
    for (int i = 0; i < count; ++i)
    {
        const NavPolygon& poly = tile->polys[i];
        if (poly.GetType() == NavPolyOffMeshLink)
            continue;
        // Because addLink inserts at the front, going from the last edge to the first leaves the
        // list in ascending edge order.
        for (int j = (int)poly.vertexCount - 1; j >= 0; --j)
        {
            // Neighbours are stored as index + 1, with 0 for a closed edge: a value of 8 links to
            // polygon 7. Values with NavExternalEdge name a border side and are handled by
            // linkBorderEdges.
            const uint16_t n = poly.neighbours[j];
            if (n == 0 || (n & NavExternalEdge))
                continue;
            addLink(tile, (unsigned)i, base | (NavPolyRef)(n - 1), (uint8_t)j, NavSideNone, 0, 0);
        }
    }
}

// Ties the ends of the tile's own off-mesh links to the ground polygons below them. It needs the
// list heads that linkInteriorEdges reset, and adds its links on top.
void dtNavMesh::anchorOffMeshLinks(dtMeshTile* tile)
{
    const NavPolyRef base = tileRef(tile);
    const NavTileHeader* header = tile->header;
    for (int i = 0; i < header->offMeshLinkCount; ++i)
    {
        const NavBakedOffMeshLink& c = tile->offMeshLinks[i];
        NavPolygon& poly = tile->polys[c.polygon];
        const float extents[3] = {c.radius, header->walkableClimb, c.radius};
        for (int end = 0; end < 2; ++end)
        {
            // A side other than NavSideNone means the end lands in a neighbouring tile;
            // linkIncomingOffMeshLinks connects it once both tiles are present.
            if (end == 1 && c.side != NavSideNone)
                break;
            const float* point = end == 0 ? c.start : c.end;
            float nearest[3];
            const NavPolyRef r = findNearestPolyInTile(tile, point, extents, nearest);
            if (!r)
                continue;
            const float dx = nearest[0] - point[0], dz = nearest[2] - point[2];
            // The search used a box, so its corners reach beyond the radius. With radius 1, an
            // offset of (0.9, 0.9) fits the box but lies about 1.27 away and is refused.
            if (dx * dx + dz * dz > c.radius * c.radius)
                continue;
            // Moves the link polygon's own vertex onto the surface found. This writes into the
            // tile's data, which therefore has to be writable.
            std::memcpy(&tile->verts[poly.vertices[end] * 3], nearest, sizeof(nearest));
            addLink(tile, c.polygon, r, (uint8_t)end, NavSideNone, 0, 0);
            // The ground polygon always gets a link into the start, but one into the end only when
            // the link may be travelled backwards. Edge 0xFF marks a link that belongs to no edge
            // of the ground polygon.
            if (end == 0 || (c.flags & NavOffMeshBidirectional))
                addLink(tile, refPoly(r), base | c.polygon, 0xFF, NavSideNone, 0, 0);
        }
    }
}

// Finds polygons of tile whose border edge on side runs along va-vb. side is seen from tile, so
// callers pass the opposite of their own. Each match stores a reference and the common interval in
// world units, as two floats per match, so ranges needs room for 2 * max values.
int dtNavMesh::findBorderPartners(const float* va, const float* vb, const dtMeshTile* tile, int side,
                                  NavPolyRef* refs, float* ranges, int max) const
{
    if (!tile || !tile->header)
        return 0;
    float amin[2], amax[2];
    navmesh_detail::EdgeSlabEnds(va, vb, amin, amax, side);
    const float apos = navmesh_detail::SlabCoord(va, side);
    const uint16_t code = (uint16_t)(NavExternalEdge | (uint16_t)side);
    const NavPolyRef base = tileRef(tile);
    int n = 0;
    for (int i = 0; i < tile->header->polygonCount; ++i)
    {
        const NavPolygon& poly = tile->polys[i];
        if (poly.GetType() == NavPolyOffMeshLink)
            continue;
        for (int j = 0; j < (int)poly.vertexCount; ++j)
        {
            if (poly.neighbours[j] != code)
                continue;
            const float* vc = &tile->verts[poly.vertices[j] * 3];
            const float* vd = &tile->verts[poly.vertices[(j + 1) % poly.vertexCount] * 3];
            // Both edges must lie on the same border line, within 0.01, before their extents are
            // worth comparing.
            if (std::fabs(apos - navmesh_detail::SlabCoord(vc, side)) > 0.01f)
                continue;
            float bmin[2], bmax[2];
            navmesh_detail::EdgeSlabEnds(vc, vd, bmin, bmax, side);
            if (!navmesh_detail::SlabsOverlap(amin, amax, bmin, bmax, 0.01f, tile->header->walkableClimb))
                continue;
            if (n < max)
            {
                refs[n] = base | (NavPolyRef)i;
                ranges[n * 2 + 0] = std::fmax(amin[0], bmin[0]);
                ranges[n * 2 + 1] = std::fmin(amax[0], bmax[0]);
                n++;
            }
            // One matching edge is enough; going on could list the same polygon twice for one
            // portal.
            break;
        }
    }
    return n;
}

// Links in one direction only, from tile's polygons to target's, so callers run it again with the
// tiles swapped. A side of -1 accepts border edges of whichever side, as needed for layers of the
// same cell.
void dtNavMesh::linkBorderEdges(dtMeshTile* tile, dtMeshTile* target, int side)
{
    if (!target || !target->header)
        return;
    for (int i = 0; i < tile->header->polygonCount; ++i)
    {
        const NavPolygon& poly = tile->polys[i];
        if (poly.GetType() == NavPolyOffMeshLink)
            continue;
        for (int j = 0; j < (int)poly.vertexCount; ++j)
        {
            const uint16_t code = poly.neighbours[j];
            if (!(code & NavExternalEdge))
                continue;
            const int d = code & 0xFF;
            if (side != -1 && d != side)
                continue;
            const float* va = &tile->verts[poly.vertices[j] * 3];
            const float* vb = &tile->verts[poly.vertices[(j + 1) % poly.vertexCount] * 3];
            NavPolyRef refs[4];
            float ranges[8];
            const int count = findBorderPartners(va, vb, target, (d + 4) & 7, refs, ranges, 4);
            for (int k = 0; k < count; ++k)
            {
                // Borders on sides 0 and 4 run along z, the others along x; the axis must match
                // the one EdgeSlabEnds used for the ranges.
                const int axis = (d == 0 || d == 4) ? 2 : 0;
                const float span = vb[axis] - va[axis];
                float t0 = 0.0f, t1 = 1.0f;
                if (span != 0.0f)
                {
                    t0 = (ranges[k * 2 + 0] - va[axis]) / span;
                    t1 = (ranges[k * 2 + 1] - va[axis]) / span;
                }
                // The fractions run from va to vb, but the range is sorted by coordinate, so an
                // edge that runs downwards yields them reversed. From 10 to 0 with a common range
                // of 2.5 to 7.5, t0 = 0.75 and t1 = 0.25 are swapped, then stored as bytes 63 and
                // 191.
                if (t0 > t1)
                {
                    const float s = t0;
                    t0 = t1;
                    t1 = s;
                }
                addLink(tile, (unsigned)i, refs[k], (uint8_t)j, (uint8_t)d, (uint8_t)(navmesh_detail::PortalByteFraction(t0) * 255.0f),
                        (uint8_t)(navmesh_detail::PortalByteFraction(t1) * 255.0f));
            }
        }
    }
}

// Connects off-mesh links that start in target and end in tile. side leads from tile to target, so
// the links wanted are those whose own side is the opposite one.
void dtNavMesh::linkIncomingOffMeshLinks(dtMeshTile* tile, dtMeshTile* target, int side)
{
    if (!tile || !tile->header || !target || !target->header)
        return;
    const uint8_t o = (uint8_t)((side + 4) & 7);
    const NavPolyRef targetBase = tileRef(target);
    for (int i = 0; i < target->header->offMeshLinkCount; ++i)
    {
        const NavBakedOffMeshLink& c = target->offMeshLinks[i];
        if (c.side != o)
            continue;
        const float extents[3] = {c.radius, target->header->walkableClimb, c.radius};
        float nearest[3];
        const NavPolyRef r = findNearestPolyInTile(tile, c.end, extents, nearest);
        if (!r)
            continue;
        const float dx = nearest[0] - c.end[0], dz = nearest[2] - c.end[2];
        if (dx * dx + dz * dz > c.radius * c.radius)
            continue;
        NavPolygon& poly = target->polys[c.polygon];
        // Vertex 1 is the landing end; it takes the surface point found in the other tile, as
        // anchorOffMeshLinks does for ends inside the same tile.
        std::memcpy(&target->verts[poly.vertices[1] * 3], nearest, sizeof(nearest));
        // The real side is stored, not NavSideNone, because unlinkTile uses it to recognise links
        // that leave the tile.
        addLink(target, c.polygon, r, 1, o, 0, 0);
        if (c.flags & NavOffMeshBidirectional)
            addLink(tile, refPoly(r), targetBase | c.polygon, 0xFF, (uint8_t)side, 0, 0);
    }
}

// Takes out of tile's lists the links that lead into target's slot and returns them to tile's
// pool; target itself is not changed. Links marked NavSideNone stay within their own tile and are
// kept.
void dtNavMesh::unlinkTile(dtMeshTile* tile, dtMeshTile* target)
{
    if (!tile || !tile->header)
        return;
    const uint32_t targetSlot = (uint32_t)(target - m_Tiles);
    for (int i = 0; i < tile->header->polygonCount; ++i)
    {
        NavPolygon& poly = tile->polys[i];
        // prev points at whichever field leads to the current link, the list head or the previous
        // link's next, so removing the first link needs no special case.
        uint32_t* prev = &poly.firstLink;
        uint32_t j = poly.firstLink;
        while (j != NavNoLink)
        {
            NavPolygonLink& link = tile->links[j];
            // Read before the record joins the free list, since that overwrites link.next.
            const uint32_t next = link.next;
            if (link.side != NavSideNone && refSlot(link.reference) == targetSlot)
            {
                *prev = next;
                link.next = tile->linksFreeList;
                tile->linksFreeList = j;
            }
            else
                prev = &link.next;
            j = next;
        }
    }
}

// ---- adding and removing tiles ----
NavStatus AddNavMeshTile(dtNavMesh* mesh, unsigned char* data, int dataSize, uint32_t tileFlags, NavPolyRef lastRef,
                         NavPolyRef* resultRef)
{
    // The tile uses data in place, through pointers into its sections, so the buffer must be
    // 4-byte aligned and outlive the tile. Every failure return comes before the mesh is changed,
    // and the buffer then still belongs to the caller, even with NavTileOwnsData set.
    if (!mesh || !data || dataSize <= 0 || ((uintptr_t)data & 3) != 0)
        return NavFailure | NavInvalidParam;
    const NavStatus valid = ValidateNavTileData(data, (size_t)dataSize);
    if (NavStatusFailed(valid))
        return valid;
    NavTileHeader* header = (NavTileHeader*)data;
    NavTileSections sections;
    if (!ComputeNavTileSections(*header, &sections) || sections.totalSize > (uint64_t)dataSize)
        return NavFailure | NavInvalidParam;
    // Polygon and run-time link indices must stay within the polygon bits.
    if ((uint64_t)header->polygonCount > ((uint64_t)1 << mesh->m_PolyBits))
        return NavFailure | NavInvalidParam;
    // A cell holds one tile per layer; the existing one has to be removed first.
    if (mesh->tileAtCellLayer(header->x, header->y, header->layer))
        return NavFailure;

    dtMeshTile* tile = nullptr;
    // A non-zero lastRef asks for that exact slot and salt, so that references saved earlier
    // resolve again. The slot has to be on the free list, which the walk below establishes while
    // finding its predecessor.
    if (lastRef)
    {
        const uint32_t slot = mesh->refSlot(lastRef);
        if (slot >= (uint32_t)mesh->m_SlotCount)
            return NavFailure | NavOutOfMemory;
        const uint32_t salt = mesh->refSalt(lastRef);
        if (salt == 0)
            return NavFailure | NavInvalidParam;
        dtMeshTile* candidate = &mesh->m_Tiles[slot];
        dtMeshTile* prev = nullptr;
        dtMeshTile* t = mesh->m_FreeList;
        while (t && t != candidate)
        {
            prev = t;
            t = t->next;
        }
        if (!t)
            return NavFailure | NavOutOfMemory;
        // Allocated before the slot leaves the free list, so running out of memory here loses no
        // slot. A tile without polygons still asks for one element.
        int32_t* heads = (int32_t*)NavAlloc(sizeof(int32_t) * (size_t)(header->polygonCount > 0 ? header->polygonCount : 1));
        if (!heads)
            return NavFailure | NavOutOfMemory;
        if (prev)
            prev->next = t->next;
        else
            mesh->m_FreeList = t->next;
        tile = t;
        tile->salt = salt;
        mesh->prepareTileLinkStore(slot, header->polygonCount);
        mesh->m_LinkStores[slot].entryHeads = heads;
    }
    else
    {
        if (!mesh->m_FreeList)
            return NavFailure | NavOutOfMemory;
        int32_t* heads = (int32_t*)NavAlloc(sizeof(int32_t) * (size_t)(header->polygonCount > 0 ? header->polygonCount : 1));
        if (!heads)
            return NavFailure | NavOutOfMemory;
        tile = mesh->m_FreeList;
        mesh->m_FreeList = tile->next;
        const int slot = (int)(tile - mesh->m_Tiles);
        mesh->prepareTileLinkStore(slot, header->polygonCount);
        mesh->m_LinkStores[slot].entryHeads = heads;
    }
    NavTileLinkStore& store = mesh->m_LinkStores[tile - mesh->m_Tiles];
    for (int i = 0; i < store.polygonCount; ++i)
        store.entryHeads[i] = -1;

    // next now chains the bucket instead of the free list, which is why the slot had to be
    // unhooked first. From here the cell lookup finds the new tile, so the neighbour loops below
    // have to skip it.
    const int bucket = navmesh_detail::CellBucket(header->x, header->y, mesh->m_LookupMask);
    tile->next = mesh->m_Buckets[bucket];
    mesh->m_Buckets[bucket] = tile;

    tile->verts = (float*)(data + sections.vertices);
    tile->polys = (NavPolygon*)(data + sections.polygons);
    tile->links = (NavPolygonLink*)(data + sections.links);
    tile->detailMeshes = (NavDetailMesh*)(data + sections.detailMeshes);
    tile->detailVerts = (float*)(data + sections.detailVertices);
    tile->detailTris = (NavDetailTriangle*)(data + sections.detailTriangles);
    // A null tree makes collectTilePolygons test the polygons one by one.
    tile->bvTree = header->boundsNodeCount > 0 ? (NavBoundsNode*)(data + sections.boundsNodes) : nullptr;
    tile->offMeshLinks = (NavBakedOffMeshLink*)(data + sections.offMeshLinks);

    // Threads the whole link section into the free list: with 3 links the chain is 0, 1, 2,
    // NavNoLink. addLink depends on it, so it comes before the linking steps.
    const int linkCount = header->maxLinkCount;
    tile->linksFreeList = linkCount > 0 ? 0 : NavNoLink;
    for (int i = 0; i < linkCount; ++i)
        tile->links[i].next = (i + 1 < linkCount) ? (uint32_t)(i + 1) : NavNoLink;

    tile->header = header;
    tile->data = data;
    tile->dataSize = dataSize;
    tile->flags = tileFlags;

    // The header and section pointers must be in place by now, as both calls read them. Interior
    // edges go first because that step resets the list heads.
    mesh->linkInteriorEdges(tile);
    mesh->anchorOffMeshLinks(tile);

    dtMeshTile* neighbours[NavMaxTilesPerCell];
    // Other layers of the same cell: border edges only (no side byte names a layer).
    int nn = mesh->tilesAtCellMutable(header->x, header->y, neighbours, NavMaxTilesPerCell);
    for (int j = 0; j < nn; ++j)
    {
        if (neighbours[j] == tile)
            continue;
        mesh->linkBorderEdges(tile, neighbours[j], -1);
        mesh->linkBorderEdges(neighbours[j], tile, -1);
    }
    for (int i = 0; i < 8; ++i)
    {
        nn = mesh->neighbourTilesAtCellMutable(header->x, header->y, i, neighbours, NavMaxTilesPerCell);
        for (int j = 0; j < nn; ++j)
        {
            if (neighbours[j] == tile)
                continue;
            // Each pair is linked in both directions, the neighbour using the opposite side.
            // Off-mesh links are joined both ways too, as either tile may have been added first.
            mesh->linkBorderEdges(tile, neighbours[j], i);
            mesh->linkBorderEdges(neighbours[j], tile, (i + 4) & 7);
            mesh->linkIncomingOffMeshLinks(tile, neighbours[j], i);
            mesh->linkIncomingOffMeshLinks(neighbours[j], tile, (i + 4) & 7);
        }
    }
    if (resultRef)
        *resultRef = mesh->tileRef(tile);
    mesh->m_TilesInUse++;
    return NavSuccess;
}

// Empties the slot and invalidates references into it. For data the mesh does not own, the outputs
// hand the buffer back; owned data is freed and the outputs become null and 0.
NavStatus RemoveNavMeshTile(dtNavMesh* mesh, NavPolyRef ref, unsigned char** data, int* dataSize)
{
    if (!mesh || !ref)
        return NavFailure | NavInvalidParam;
    const uint32_t slot = mesh->refSlot(ref);
    if (slot >= (uint32_t)mesh->m_SlotCount)
        return NavFailure | NavInvalidParam;
    dtMeshTile* tile = &mesh->m_Tiles[slot];
    if (tile->salt != mesh->refSalt(ref) || !tile->header)
        return NavFailure | NavInvalidParam;

    mesh->releaseTileLinkStore((int)slot);

    const int x = tile->header->x, y = tile->header->y;
    const int bucket = navmesh_detail::CellBucket(x, y, mesh->m_LookupMask);
    dtMeshTile* prev = nullptr;
    for (dtMeshTile* t = mesh->m_Buckets[bucket]; t; prev = t, t = t->next)
    {
        if (t == tile)
        {
            if (prev)
                prev->next = t->next;
            else
                mesh->m_Buckets[bucket] = t->next;
            break;
        }
    }

    // Only the links held by surrounding tiles need cutting, since the tile's own links live in
    // its data and go with it. The cells visited are the same nine that AddNavMeshTile linked.
    dtMeshTile* neighbours[NavMaxTilesPerCell];
    int nn = mesh->tilesAtCellMutable(x, y, neighbours, NavMaxTilesPerCell);
    for (int j = 0; j < nn; ++j)
        if (neighbours[j] != tile)
            mesh->unlinkTile(neighbours[j], tile);
    for (int i = 0; i < 8; ++i)
    {
        nn = mesh->neighbourTilesAtCellMutable(x, y, i, neighbours, NavMaxTilesPerCell);
        for (int j = 0; j < nn; ++j)
            if (neighbours[j] != tile)
                mesh->unlinkTile(neighbours[j], tile);
    }

    // Happens after the unlinking, because the header and links are part of this buffer.
    if (tile->flags & NavTileOwnsData)
    {
        NavFree(tile->data);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = tile->data;
        if (dataSize)
            *dataSize = tile->dataSize;
    }

    tile->header = nullptr;
    tile->polys = nullptr;
    tile->verts = nullptr;
    tile->links = nullptr;
    tile->detailMeshes = nullptr;
    tile->detailVerts = nullptr;
    tile->detailTris = nullptr;
    tile->bvTree = nullptr;
    tile->offMeshLinks = nullptr;
    tile->linksFreeList = NavNoLink;
    tile->data = nullptr;
    tile->dataSize = 0;
    tile->flags = 0;

    // A new salt makes old references to the slot fail. It wraps within its bits and skips 0: with
    // 10 bits, 1023 becomes 0 and then 1, so a reference could match again only after 1023
    // removals.
    tile->salt = (tile->salt + 1) & NavLowMask(mesh->m_SaltBits);
    if (tile->salt == 0)
        tile->salt = 1;
    // The slot goes to the head of the list, so the next add without a lastRef takes it again.
    tile->next = mesh->m_FreeList;
    mesh->m_FreeList = tile;
    mesh->m_TilesInUse--;
    return NavSuccess;
}

// Fills a mesh that has not been initialised yet, with as many slots as the set has entries. An
// empty set succeeds without initialising it. If a later tile fails, those added before it stay in
// the mesh.
NavStatus LoadNavMeshTileSet(dtNavMesh* mesh, const unsigned char* set, size_t setSize)
{
    if (!mesh || !set)
        return NavFailure | NavInvalidParam;
    NavMeshTileSetReader reader;
    const NavStatus open = reader.Open(set, setSize);
    if (NavStatusFailed(open))
        return open;
    const int count = reader.GetTileCount();
    if (count == 0)
    {
        mesh->m_TilesInUse = 0;
        return NavSuccess;
    }
    const NavStatus init = mesh->initialise(reader.GetSetup(), count);
    if (NavStatusFailed(init))
        return init;
    for (int i = 0; i < count; ++i)
    {
        NavMeshTileSetEntry entry;
        if (!reader.GetEntry(i, &entry))
            return NavFailure | NavInvalidParam;
        // An entry without a reference or data stands for an empty slot, which simply stays on the
        // free list.
        if (entry.reference == 0 || entry.dataSize == 0)
            continue;
        if (entry.dataSize < 0)
            return NavFailure | NavInvalidParam;
        // The set is read-only and linking writes into tile data, so each tile gets its own copy,
        // which the mesh then owns.
        unsigned char* copy = (unsigned char*)NavAlloc((size_t)entry.dataSize);
        if (!copy)
            return NavFailure | NavOutOfMemory;
        std::memcpy(copy, entry.data, (size_t)entry.dataSize);
        // Passing the saved reference puts the tile back in its former slot with its former salt,
        // so polygon references stored with the set keep working.
        const NavStatus s = AddNavMeshTile(mesh, copy, entry.dataSize, NavTileOwnsData, entry.reference, nullptr);
        if (NavStatusFailed(s))
        {
            NavFree(copy);
            return s;
        }
    }
    return NavSuccess;
}

// Replaces the tile in slot n with entry n of the set. Without a usable entry the slot's present
// tile is still removed, and the result is NavFailure.
NavStatus RestoreNavMeshTile(dtNavMesh* mesh, const unsigned char* set, size_t setSize, int n)
{
    if (!mesh || !set)
        return NavFailure | NavInvalidParam;
    NavMeshTileSetReader reader;
    const NavStatus open = reader.Open(set, setSize);
    if (NavStatusFailed(open))
        return open;
    NavMeshTileSetEntry entry;
    const bool hasEntry = n >= 0 && n < reader.GetTileCount() && reader.GetEntry(n, &entry) &&
                          entry.reference != 0 && entry.dataSize > 0;
    // The copy comes first: without memory the tile in the slot stays.
    unsigned char* copy = hasEntry ? (unsigned char*)NavAlloc((size_t)entry.dataSize) : nullptr;
    if (hasEntry && !copy)
        return NavFailure | NavOutOfMemory;
    if (n >= 0 && n < mesh->slotCount())
        RemoveNavMeshTile(mesh, mesh->tileRef(mesh->tileAt(n)), nullptr, nullptr);
    if (!hasEntry)
        return NavFailure;
    std::memcpy(copy, entry.data, (size_t)entry.dataSize);
    // No lastRef is given: a slot emptied just above heads the free list and is reused with its
    // new salt, so references to the removed tile do not come back to life.
    const NavStatus s = AddNavMeshTile(mesh, copy, entry.dataSize, NavTileOwnsData, 0, nullptr);
    if (NavStatusFailed(s))
        NavFree(copy);
    return s;
}

// ---- spatial queries ----
void dtNavMesh::collectTilePolygons(const dtMeshTile* tile, const float* centre, const float* extents,
                                    dtQueryCallback& callback) const
{
    if (!tile || !tile->header)
        return;
    const NavTileHeader* header = tile->header;
    float bmin[3], bmax[3];
    // The box is centre plus and minus extents, so extents are half sizes.
    for (int a = 0; a < 3; ++a)
    {
        bmin[a] = centre[a] - extents[a];
        bmax[a] = centre[a] + extents[a];
    }
    const NavPolyRef base = tileRef(tile);
    navmesh_detail::PolygonBatch batch;
    if (tile->bvTree)
    {
        const float factor = header->boundsQuantization;
        int qmin[3], qmax[3];
        for (int a = 0; a < 3; ++a)
        {
            // Clamping keeps the quantised values within the tile's range. A box beyond the tile
            // shrinks onto its border, so what the tree reports are candidates and not proven
            // overlaps.
            const float lo = std::fmin(std::fmax(bmin[a], header->boundsMin[a]), header->boundsMax[a]);
            const float hi = std::fmin(std::fmax(bmax[a], header->boundsMin[a]), header->boundsMax[a]);
            // The lower bound is rounded down to even and the upper one up to odd, so quantising
            // can only widen the box. With a factor of 10 and bounds starting at 0, 1.13 to 2.04
            // becomes 11 and then 10 at the low end, and 21 at the high end.
            qmin[a] = navmesh_detail::SaturatingTruncToInt(factor * (lo - header->boundsMin[a])) & 0xFFFE;
            const int hq = navmesh_detail::SaturatingTruncToInt(factor * (hi - header->boundsMin[a]) + 1.0f);
            qmax[a] = hq | 1;
        }
        const int count = header->boundsNodeCount;
        int i = 0;
        while (i < count)
        {
            const NavBoundsNode& node = tile->bvTree[i];
            const bool overlap = node.boundsMin[0] <= qmax[0] && qmin[0] <= node.boundsMax[0] &&
                                 node.boundsMin[1] <= qmax[1] && qmin[1] <= node.boundsMax[1] &&
                                 node.boundsMin[2] <= qmax[2] && qmin[2] <= node.boundsMax[2];
            // Leaves hold a polygon index; a negative index on an inner node is the number of
            // nodes to skip past its subtree.
            const bool leaf = node.index >= 0;
            if (leaf && overlap)
                batch.add(tile, callback, base | (NavPolyRef)node.index, &tile->polys[node.index]);
            if (overlap || leaf)
                i++;
            else
            {
                // The walk needs no stack: a missed node 3 with index -5 continues at node 8. The
                // sum is formed in 64 bits and capped at count, so a large skip ends the loop
                // rather than overflowing.
                const int64_t escape = -(int64_t)node.index;
                i = (int)std::min<int64_t>((int64_t)i + escape, (int64_t)count);
            }
        }
    }
    else
    {
        for (int i = 0; i < header->polygonCount; ++i)
        {
            const NavPolygon& poly = tile->polys[i];
            // Off-mesh links have no surface to stand on and are left out of the search.
            if (poly.GetType() == NavPolyOffMeshLink || poly.vertexCount == 0)
                continue;
            const float* v = &tile->verts[poly.vertices[0] * 3];
            float pmin[3] = {v[0], v[1], v[2]}, pmax[3] = {v[0], v[1], v[2]};
            for (int j = 1; j < poly.vertexCount; ++j)
            {
                v = &tile->verts[poly.vertices[j] * 3];
                for (int a = 0; a < 3; ++a)
                {
                    pmin[a] = std::fmin(pmin[a], v[a]);
                    pmax[a] = std::fmax(pmax[a], v[a]);
                }
            }
            // Boxes that only touch count as overlapping.
            if (bmin[0] <= pmax[0] && pmin[0] <= bmax[0] && bmin[1] <= pmax[1] && pmin[1] <= bmax[1] &&
                bmin[2] <= pmax[2] && pmin[2] <= bmax[2])
                batch.add(tile, callback, base | (NavPolyRef)i, &poly);
        }
    }
    batch.flush(tile, callback);
}

NavStatus dtNavMesh::collectPolygons(const float* centre, const float* extents, dtQueryCallback& callback) const
{
    // A mesh that was never initialised holds nothing, which is a success without visits.
    if (!m_Tiles)
        return NavSuccess;
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = centre[a] - extents[a];
        hi[a] = centre[a] + extents[a];
    }
    int minx, miny, maxx, maxy;
    cellOf(lo, &minx, &miny);
    cellOf(hi, &maxx, &maxy);
    // cellOf can saturate at both int limits, so the cell counts need 64 bits.
    const int64_t w = (int64_t)maxx - minx + 1, h = (int64_t)maxy - miny + 1;
    if (w <= 0 || h <= 0)
        return NavSuccess;
    // Width and height are tested on their own first, so the product is only formed when both are
    // at most the slot count and cannot overflow.
    if (w > (int64_t)m_SlotCount || h > (int64_t)m_SlotCount || w * h > (int64_t)m_SlotCount)
    {
        // A box wider than the mesh has tiles: walk the slots rather than the cells.
        for (int i = 0; i < m_SlotCount; ++i)
        {
            const dtMeshTile* t = &m_Tiles[i];
            if (t->header && t->header->x >= minx && t->header->x <= maxx && t->header->y >= miny &&
                t->header->y <= maxy)
                collectTilePolygons(t, centre, extents, callback);
        }
        return NavSuccess;
    }
    const dtMeshTile* tiles[NavMaxTilesPerCell];
    // 64-bit counters let the loops end even when the last cell is INT_MAX, where an int would
    // overflow on the final step.
    for (int64_t y = miny; y <= maxy; ++y)
        for (int64_t x = minx; x <= maxx; ++x)
        {
            const int n = tilesAtCell((int)x, (int)y, tiles, NavMaxTilesPerCell);
            for (int j = 0; j < n; ++j)
                collectTilePolygons(tiles[j], centre, extents, callback);
        }
    return NavSuccess;
}

// Returns 0 when no polygon qualifies, and then leaves nearestPoint unwritten, so callers must
// test the reference before using the point.
NavPolyRef dtNavMesh::findNearestPolyInTile(const dtMeshTile* tile, const float* centre, const float* extents,
                                            float* nearestPoint) const
{
    navmesh_detail::NearestQuery query(this, centre);
    collectTilePolygons(tile, centre, extents, query);
    if (nearestPoint && query.nearestRef)
        std::memcpy(nearestPoint, query.nearestPoint, sizeof(query.nearestPoint));
    return query.nearestRef;
}

bool dtNavMesh::closestPointOnTilePolygon(const dtMeshTile* tile, const NavPolygon* poly, const float* point,
                                          float* out) const
{
    float best = FLT_MAX;
    bool found = false;
    const int n = poly->vertexCount;
    // With this flag the surface is a fan around vertex 0 of the polygon: four vertices give
    // triangles 0-1-2 and 0-2-3. Fewer than three vertices make no triangle, so the result is
    // false with out set to FLT_MAX.
    if (tile->header->flags & NavTileHeightMesh)
    {
        out[0] = out[1] = out[2] = FLT_MAX;
        for (int i = 1; i + 1 < n; ++i)
        {
            float c[3];
            closestPointOnTriangle(c, point, &tile->verts[poly->vertices[0] * 3], &tile->verts[poly->vertices[i] * 3],
                                   &tile->verts[poly->vertices[i + 1] * 3]);
            const float dx = c[0] - point[0], dy = c[1] - point[1], dz = c[2] - point[2];
            const float d = dx * dx + dy * dy + dz * dz;
            if (d < best)
            {
                best = d;
                std::memcpy(out, c, sizeof(c));
            }
            found = true;
        }
        return found;
    }
    // Detail meshes are matched to polygons by index; a polygon beyond their count has no surface,
    // and out is left untouched.
    const int index = (int)(poly - tile->polys);
    if (index < 0 || index >= tile->header->detailMeshCount)
        return false;
    const NavDetailMesh& dm = tile->detailMeshes[index];
    for (int t = 0; t < dm.triangleCount; ++t)
    {
        const NavDetailTriangle& tri = tile->detailTris[dm.triangleBase + (uint32_t)t];
        const float* v[3];
        for (int k = 0; k < 3; ++k)
        {
            const uint16_t c = tri.corners[k];
            // Corners below the polygon's vertex count refer to its own vertices, and higher ones
            // to the extra detail vertices. For a quad, corner 6 with a vertexBase of 10 reads
            // detail vertex 10 + (6 - 4) = 12.
            if (c < n)
                v[k] = &tile->verts[poly->vertices[c] * 3];
            else
                v[k] = &tile->detailVerts[(dm.vertexBase + (uint32_t)(c - n)) * 3];
        }
        float c[3];
        closestPointOnTriangle(c, point, v[0], v[1], v[2]);
        const float dx = c[0] - point[0], dy = c[1] - point[1], dz = c[2] - point[2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (!found || d < best)
        {
            best = d;
            std::memcpy(out, c, sizeof(c));
            found = true;
        }
    }
    return found;
}
