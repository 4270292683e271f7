/*
 * Manages off-mesh links: those added at run time and those baked into a tile. Each tile slot has
 * a store with two index-linked pools, one for link records and one for adjacency entries. An
 * added link keeps a list of entries naming its two end polygons, and those polygons hold entries
 * naming the link, so a search can step either way and removal can find what to unhook. An added
 * link's polygon index lies past the tile's own polygons, which is how the queries tell it from a
 * baked one. Stores must be prepared before links are added and released while the tile's header
 * is still set.
 */
#include "Runtime/Navigation/MeshRuntime/NavMeshOffMeshLinks.h"

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"

#include <cmath>
#include <cstring>

template<class T> bool NavFreeListPool<T>::grow(int32_t n)
{
    if (n <= capacity)
        return true;
    // The result goes to a temporary so that records and capacity stay valid on failure. Growing
    // can move the records, so pointers into a pool must not be held across take(); indices can.
    T* grown = (T*)NavRealloc(records, sizeof(T) * (size_t)n);
    if (!grown)
        return false;
    records = grown;
    for (int32_t i = capacity; i < n; ++i)
    {
        std::memset(&records[i], 0, sizeof(T));
        records[i].next = (decltype(records[i].next))(i + 1 < n ? i + 1 : -1);
    }
    // The free list is replaced, not extended, which is right only because take() grows when the
    // list is empty. Going from 4 to 8, the head becomes 4 and the chain runs 5, 6, 7, -1.
    freeHead = capacity;
    capacity = n;
    return true;
}

template<class T> int32_t NavFreeListPool<T>::take()
{
    if (freeHead == -1)
    {
        // Doubles from 4 to 8, 16 and so on, in 64 bits so that the limit test comes before any
        // overflow.
        const int64_t n = capacity == 0 ? 4 : (int64_t)capacity * 2;
        if (n > 0x3FFFFFFF || !grow((int32_t)n))
            return -1;
    }
    if (freeHead == -1)
        return -1;
    const int32_t index = freeHead;
    freeHead = (int32_t)records[index].next;
    // Only next is cleared; the other fields hold what the last user left, so the caller must fill
    // them.
    records[index].next = 0;
    return index;
}

// The record becomes the next one taken. It must be in use: giving the same index twice would make
// the chain loop.
template<class T> void NavFreeListPool<T>::give(int32_t index)
{
    records[index].next = (decltype(records[index].next))freeHead;
    freeHead = index;
}

// Puts all records back on the free list in index order but keeps the memory and the other fields.
template<class T> void NavFreeListPool<T>::reset()
{
    if (capacity == 0)
        return;
    for (int32_t i = 0; i < capacity; ++i)
        records[i].next = (decltype(records[i].next))(i + 1 < capacity ? i + 1 : -1);
    freeHead = 0;
}

// Back to the state in which take() starts again with 4 records.
template<class T> void NavFreeListPool<T>::release()
{
    NavFree(records);
    records = nullptr;
    capacity = 0;
    freeHead = -1;
}

// The members are defined in this source file, so both record types are instantiated here for
// other files to link against.
template struct NavFreeListPool<NavPolygonLink>;
template struct NavFreeListPool<NavDynamicOffMeshLink>;

namespace navmesh_links_detail
{
// Pushes an entry at the head of a list; false when the pool cannot grow.
bool PushEntry(NavTileLinkStore& store, int32_t* head, NavPolyRef ref, uint8_t edge, uint8_t side)
{
    const int32_t e = store.entries.take();
    if (e < 0)
        return false;
    // Fetched after take(), which may have moved the array. The head pointer stays good because
    // list heads live outside the entry pool.
    NavPolygonLink& entry = store.entries.records[e];
    entry.reference = ref;
    entry.edge = edge;
    entry.side = side;
    entry.portalStart = 0;
    entry.portalEnd = 0;
    // A head of -1 is stored as 0xFFFFFFFF and becomes -1 again when the list is read, which ends
    // it.
    entry.next = (uint32_t)*head;
    *head = e;
    return true;
}

// Removes every entry of one list for which drop() holds, back to the pool.
template<class Pred> void DropEntries(NavTileLinkStore& store, int32_t* head, Pred drop)
{
    // Points at the field that leads to the current entry, so removing the first needs no special
    // case. In the list 5, 3, 1, dropping 3 writes 1 into the next of entry 5.
    int32_t* prev = head;
    int32_t e = *head;
    while (e != -1 && store.entries.holds(e))
    {
        NavPolygonLink& entry = store.entries.records[e];
        // Read before give(), which overwrites next with the free chain.
        const int32_t next = (int32_t)entry.next;
        if (drop(entry))
        {
            *prev = next;
            store.entries.give(e);
        }
        else
            prev = (int32_t*)&entry.next;
        e = next;
    }
}

float DistanceSqXZ(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return dx * dx + dz * dz;
}
} // namespace navmesh_links_detail

using namespace navmesh_links_detail;

const NavTileLinkStore* dtNavMesh::linkStore(int slot) const
{
    return &m_LinkStores[slot];
}

// Wraps in unsigned arithmetic and skips 0.
void dtNavMesh::bumpRevision()
{
    int32_t r = (int32_t)((uint32_t)m_Revision + 1u);
    if (r == 0)
        r = 1;
    m_Revision = r;
}

// Leaves entryHeads null though polygonCount is already set: the heads must be allocated and set
// to -1 before a list of this slot is walked. Pool memory from an earlier tile is reused.
void dtNavMesh::prepareTileLinkStore(int slot, int polyCount)
{
    NavTileLinkStore& store = m_LinkStores[slot];
    NavFree(store.entryHeads);
    store.entryHeads = nullptr;
    store.polygonCount = polyCount;
    store.entries.reset();
    store.links.reset();
    store.usedLinks = -1;
}

// First removes what this tile's two-way links left in neighbouring tiles, then empties its own
// store. The header must still be set, since it gives the cell whose neighbours are visited.
void dtNavMesh::releaseTileLinkStore(int slot)
{
    const dtMeshTile* tile = &m_Tiles[slot];
    if (tile->header)
    {
        const dtMeshTile* neighbours[NavMaxTilesPerCell];
        for (int side = 0; side < 8; ++side)
        {
            const int n = neighbourTilesAtCell(tile->header->x, tile->header->y, side, neighbours, NavMaxTilesPerCell);
            // The opposite of eight sides: 1 faces 5, and 6 faces 2. addOffMeshLink stores the
            // same value as the entry's side in the end tile.
            const uint8_t facing = (uint8_t)((side + 4) & 7);
            for (int j = 0; j < n; ++j)
            {
                // The tile's position in m_Tiles is its slot, which indexes the link stores as
                // well.
                NavTileLinkStore& other = m_LinkStores[neighbours[j] - m_Tiles];
                for (int p = 0; p < other.polygonCount; ++p)
                    DropEntries(other, &other.entryHeads[p],
                                [facing](const NavPolygonLink& e) { return e.side == facing; });
            }
        }
    }
    NavTileLinkStore& store = m_LinkStores[slot];
    store.polygonCount = 0;
    NavFree(store.entryHeads);
    store.entryHeads = nullptr;
    store.usedLinks = -1;
}

// Empties every slot together, so entries that cross tiles need no unhooking one by one. The
// record loop is needed because reset() keeps old entryHead values.
void dtNavMesh::clearDynamicLinks()
{
    for (int i = 0; i < m_SlotCount; ++i)
    {
        NavTileLinkStore& store = m_LinkStores[i];
        store.entries.reset();
        store.links.reset();
        for (int32_t j = 0; j < store.links.capacity; ++j)
            store.links.records[j].entryHead = -1;
        for (int p = 0; p < store.polygonCount; ++p)
            store.entryHeads[p] = -1;
        store.usedLinks = -1;
    }
}

// Finds the tile and polygon under each end, takes a link record, hooks it into the entry lists
// and fills it in last. Returns the link's reference, or 0 with no link left behind.
NavPolyRef dtNavMesh::addOffMeshLink(const float* start, const float* end, uint32_t userValue, bool bidirectional,
                                     unsigned area)
{
    // The area indexes 32 costs and shifts a 32-bit flag word.
    if (area >= (unsigned)NavAreaCount || !start || !end)
        return 0;
    if (m_TilesInUse == 0)
        return 0;
    int cx, cy;
    cellOf(start, &cx, &cy);
    const dtMeshTile* startTile = tileAtCellLayer(cx, cy, 0);
    if (!startTile)
        return 0;
    const NavTileHeader* header = startTile->header;
    // An end outside the start tile is looked for only among the neighbours on that side, and only
    // in layer 0, as for the start.
    const uint8_t side = classifyPointOutsideBounds(end, header->boundsMin, header->boundsMax);
    const dtMeshTile* endTile = startTile;
    if (side != NavSideNone)
    {
        endTile = nullptr;
        const dtMeshTile* neighbours[NavMaxTilesPerCell];
        const int n = neighbourTilesAtCell(header->x, header->y, side, neighbours, NavMaxTilesPerCell);
        for (int j = 0; j < n && !endTile; ++j)
            if (neighbours[j]->header->layer == 0)
                endTile = neighbours[j];
        if (!endTile)
            return 0;
    }
    const float radius = header->walkableRadius, climb = header->walkableClimb;
    const float extents[3] = {radius, climb, radius};
    float startOnMesh[3], endOnMesh[3];
    const NavPolyRef s = findNearestPolyInTile(startTile, start, extents, startOnMesh);
    const NavPolyRef e = findNearestPolyInTile(endTile, end, extents, endOnMesh);
    if (!s || !e)
        return 0;
    // The horizontal shift must stay within a circle, tighter than the square extents: with radius
    // 0.5, a shift of 0.4 in both x and z gives 0.32, more than 0.25, and is refused.
    if (DistanceSqXZ(startOnMesh, start) > radius * radius || DistanceSqXZ(endOnMesh, end) > radius * radius)
        return 0;
    const float dys = std::fabs(startOnMesh[1] - start[1]), dye = std::fabs(endOnMesh[1] - end[1]);
    // Written as negated comparisons so that a NaN height fails too.
    if (!(dys <= climb) || !(dye <= climb))
        return 0;

    const int startSlot = (int)(startTile - m_Tiles);
    const int endSlot = (int)(endTile - m_Tiles);
    NavTileLinkStore& store = m_LinkStores[startSlot];
    NavTileLinkStore& endStore = m_LinkStores[endSlot];
    const int32_t i = store.links.take();
    if (i < 0)
        return 0;
    // The link's polygon index must stay within the polygon bits, or it names another slot's polygon.
    const uint64_t polyIndex = (uint64_t)header->polygonCount + (uint64_t)i;
    if (polyIndex > (uint64_t)NavLowMask(m_PolyBits))
    {
        store.links.give(i);
        return 0;
    }
    // In a tile of 120 polygons, record 3 gets polygon index 123, and decodeDynamicLinkRef
    // subtracts 120 to get 3 back. The polygon count must therefore not change while links exist.
    const NavPolyRef r = tileRef(startTile) | (NavPolyRef)polyIndex;
    NavDynamicOffMeshLink& link = store.links.records[i];
    link.entryHead = -1;
    const uint32_t sPoly = refPoly(s), ePoly = refPoly(e);
    // A link whose ends share its tile faces no side.
    const uint8_t endSide = side == NavSideNone ? NavSideNone : (uint8_t)((side + 4) & 7);
    // The link's own list names both end polygons, with edge 0 for the start and 1 for the end;
    // offMeshLinkEnds reads the direction from it. These pushes can move the entry pool but not
    // the link record, which is in another pool.
    bool ok = PushEntry(store, &link.entryHead, s, 0, NavSideNone) &&
              PushEntry(store, &link.entryHead, e, 1, NavSideNone);
    bool startEntry = false;
    if (ok)
        ok = startEntry = PushEntry(store, &store.entryHeads[sPoly], r, 0, NavSideNone);
    // The end polygon learns of the link only when it is two-way, so a one-way link cannot be
    // entered from its end.
    if (ok && bidirectional)
        ok = PushEntry(endStore, &endStore.entryHeads[ePoly], r, 1, endSide);
    // The end polygon's entry is the last step, so a failure never leaves one there. What can
    // remain is the start polygon's entry and the link's own list.
    if (!ok)
    {
        if (startEntry)
            DropEntries(store, &store.entryHeads[sPoly], [r](const NavPolygonLink& en) { return en.reference == r; });
        DropEntries(store, &link.entryHead, [](const NavPolygonLink&) { return true; });
        store.links.give(i);
        return 0;
    }
    std::memcpy(link.link.start, start, sizeof(float) * 3);
    std::memcpy(link.link.end, end, sizeof(float) * 3);
    link.link.radius = radius;
    // Negative means no override, as in setOffMeshLinkCostOverride.
    link.link.costOverride = -1.0f;
    link.link.polygon = 0;
    link.link.flags = bidirectional ? NavOffMeshBidirectional : 0;
    link.link.side = side;
    link.link.userValue = userValue;
    std::memcpy(link.startOnMesh, startOnMesh, sizeof(startOnMesh));
    std::memcpy(link.endOnMesh, endOnMesh, sizeof(endOnMesh));
    link.unused = 0;
    link.polygonFlags = 1u << area;
    link.area = (uint8_t)area;
    // Being on the used list is what lets removeOffMeshLink accept the record.
    link.next = store.usedLinks;
    store.usedLinks = i;
    bumpRevision();
    return r;
}

// Judges by the index alone: at or past the tile's polygon count means an added link. Whether such
// a record exists or is in use is left to the caller. Either output may be null.
bool dtNavMesh::decodeDynamicLinkRef(NavPolyRef ref, int* slot, int* index) const
{
    const dtMeshTile* tile = tileFromRef(ref);
    if (!tile || !tile->header)
        return false;
    const uint32_t p = refPoly(ref);
    if (p < (uint32_t)tile->header->polygonCount)
        return false;
    if (slot)
        *slot = (int)(tile - m_Tiles);
    if (index)
        *index = (int)(p - (uint32_t)tile->header->polygonCount);
    return true;
}

const NavDynamicOffMeshLink* dtNavMesh::dynamicLinkFromRef(NavPolyRef ref) const
{
    int slot, index;
    if (!decodeDynamicLinkRef(ref, &slot, &index))
        return nullptr;
    const NavTileLinkStore& store = m_LinkStores[slot];
    return store.links.holds(index) ? &store.links.records[index] : nullptr;
}

// Shares the const lookup; the cast only restores access the non-const caller already has.
NavDynamicOffMeshLink* dtNavMesh::dynamicLinkFromRef(NavPolyRef ref)
{
    return const_cast<NavDynamicOffMeshLink*>(static_cast<const dtNavMesh*>(this)->dynamicLinkFromRef(ref));
}

void dtNavMesh::removeOffMeshLink(NavPolyRef r)
{
    int slot, index;
    if (!decodeDynamicLinkRef(r, &slot, &index))
        return;
    NavTileLinkStore& store = m_LinkStores[slot];
    if (!store.links.holds(index))
        return;
    // Only a record in use: a second removal must not chain a free record twice.
    int32_t* prev = &store.usedLinks;
    // Walks by the address of the field that names the record, so unhooking below works for the
    // first and later links alike.
    while (*prev != -1 && *prev != index)
        prev = &store.links.records[*prev].next;
    if (*prev != index)
        return;
    NavDynamicOffMeshLink& link = store.links.records[index];
    *prev = link.next;
    // The link's own list leads to the polygons that may hold entries for it. It must last until
    // this walk ends and is dropped afterwards. For a one-way link the end polygon has no such
    // entry, and nothing is removed there.
    for (int32_t e = link.entryHead; e != -1 && store.entries.holds(e); e = (int32_t)store.entries.records[e].next)
    {
        const NavPolyRef polyRef = store.entries.records[e].reference;
        const dtMeshTile* tile;
        const NavPolygon* poly;
        // An end polygon whose reference no longer resolves has no list to clean.
        if (NavStatusFailed(resolveRef(polyRef, &tile, &poly)))
            continue;
        NavTileLinkStore& owner = m_LinkStores[tile - m_Tiles];
        const uint32_t p = refPoly(polyRef);
        if (p < (uint32_t)owner.polygonCount)
            DropEntries(owner, &owner.entryHeads[p], [r](const NavPolygonLink& en) { return en.reference == r; });
    }
    DropEntries(store, &link.entryHead, [](const NavPolygonLink&) { return true; });
    // Marks the record as removed, so that offMeshLinkEnds fails for an old reference until the
    // record is taken again.
    link.entryHead = -1;
    store.links.give(index);
    bumpRevision();
}

// Serves polygons and added links alike: an index below the polygon count selects a polygon's
// list, a higher one a link's own list of end polygons. Null means an empty list, a missing tile
// or an unknown index.
const NavPolygonLink* dtNavMesh::firstLinkEntry(const dtMeshTile* tile, NavPolyRef ref) const
{
    if (!tile || !tile->header)
        return nullptr;
    const NavTileLinkStore& store = m_LinkStores[tile - m_Tiles];
    const uint32_t p = refPoly(ref);
    int32_t head = -1;
    if (p < (uint32_t)store.polygonCount)
        head = store.entryHeads[p];
    else
    {
        const int64_t i = (int64_t)p - store.polygonCount;
        if (!store.links.holds(i))
            return nullptr;
        head = store.links.records[i].entryHead;
    }
    return store.entries.holds(head) ? &store.entries.records[head] : nullptr;
}

const NavPolygonLink* dtNavMesh::nextLinkEntry(const dtMeshTile* tile, const NavPolygonLink* entry) const
{
    if (!tile || !entry)
        return nullptr;
    // Next is an index into one store, so the tile must be the one the entry came from.
    const NavTileLinkStore& store = m_LinkStores[tile - m_Tiles];
    const int32_t next = (int32_t)entry->next;
    return store.entries.holds(next) ? &store.entries.records[next] : nullptr;
}

bool dtNavMesh::polygonReachesLink(NavPolyRef polyRef, NavPolyRef linkRef) const
{
    // The test concerns only a step from a ground or baked polygon onto an added link; any other
    // pair counts as reachable, including a link reference that does not decode.
    if (!decodeDynamicLinkRef(linkRef, nullptr, nullptr) || decodeDynamicLinkRef(polyRef, nullptr, nullptr))
        return true;
    const dtMeshTile* tile = tileFromRef(polyRef);
    if (!tile || !tile->header)
        return false;
    for (const NavPolygonLink* e = firstLinkEntry(tile, polyRef); e; e = nextLinkEntry(tile, e))
        if (e->reference == linkRef)
            return true;
    return false;
}

// Orders the two ends by the direction of travel: start is the end at prevRef's side. Outputs are
// written only on success.
NavStatus dtNavMesh::offMeshLinkEnds(NavPolyRef prevRef, NavPolyRef linkRef, float* start, float* end) const
{
    if (const NavDynamicOffMeshLink* link = dynamicLinkFromRef(linkRef))
    {
        if (link->entryHead == -1)
            return NavFailure;
        const dtMeshTile* tile = tileFromRef(linkRef);
        // This list names both polygons even for a one-way link, so direction is not checked here;
        // polygonReachesLink tells whether the step is allowed.
        for (const NavPolygonLink* e = firstLinkEntry(tile, linkRef); e; e = nextLinkEntry(tile, e))
        {
            if (e->reference != prevRef)
                continue;
            if (e->edge == 0)
            {
                std::memcpy(start, link->startOnMesh, sizeof(float) * 3);
                std::memcpy(end, link->endOnMesh, sizeof(float) * 3);
                return NavSuccess;
            }
            if (e->edge == 1)
            {
                std::memcpy(start, link->endOnMesh, sizeof(float) * 3);
                std::memcpy(end, link->startOnMesh, sizeof(float) * 3);
                return NavSuccess;
            }
            return NavFailure;
        }
        return NavFailure;
    }
    const dtMeshTile* tile;
    const NavPolygon* poly;
    if (NavStatusFailed(resolveRef(linkRef, &tile, &poly)) || poly->GetType() != NavPolyOffMeshLink)
        return NavFailure;
    // For a baked link the connection with edge 0 belongs to the first end. If it does not lead to
    // prevRef, travel began at the second end and the order is swapped. Without such a connection
    // the baked order stands.
    int first = 0, second = 1;
    for (uint32_t i = poly->firstLink; i != NavNoLink; i = tile->links[i].next)
    {
        if (tile->links[i].edge == 0)
        {
            if (tile->links[i].reference != prevRef)
            {
                first = 1;
                second = 0;
            }
            break;
        }
    }
    std::memcpy(start, &tile->verts[poly->vertices[first] * 3], sizeof(float) * 3);
    std::memcpy(end, &tile->verts[poly->vertices[second] * 3], sizeof(float) * 3);
    return NavSuccess;
}

bool dtNavMesh::bakedLinkFromRef(NavPolyRef ref, const NavBakedOffMeshLink** link, const NavPolygon** poly) const
{
    const dtMeshTile* tile;
    const NavPolygon* p;
    if (NavStatusFailed(resolveRef(ref, &tile, &p)) || p->GetType() != NavPolyOffMeshLink)
        return false;
    // Baked records follow the order of their polygons from offMeshBase on: with a base of 40,
    // polygon 42 has record 2.
    const int64_t index = (int64_t)refPoly(ref) - tile->header->offMeshBase;
    if (index < 0 || index >= tile->header->offMeshLinkCount)
        return false;
    if (link)
        *link = &tile->offMeshLinks[index];
    if (poly)
        *poly = p;
    return true;
}

bool dtNavMesh::bakedLinkFromRef(NavPolyRef ref, NavBakedOffMeshLink** link, NavPolygon** poly)
{
    const NavBakedOffMeshLink* l;
    const NavPolygon* p;
    if (!static_cast<const dtNavMesh*>(this)->bakedLinkFromRef(ref, &l, &p))
        return false;
    if (link)
        *link = const_cast<NavBakedOffMeshLink*>(l);
    if (poly)
        *poly = const_cast<NavPolygon*>(p);
    return true;
}

int dtNavMesh::bakedLinkIndex(NavPolyRef ref) const
{
    const dtMeshTile* tile = tileFromRef(ref);
    // The tile may be null for a bad reference, so its header is read only after this check has
    // passed.
    if (!bakedLinkFromRef(ref, (const NavBakedOffMeshLink**)nullptr, (const NavPolygon**)nullptr))
        return -1;
    return (int)(refPoly(ref) - (uint32_t)tile->header->offMeshBase);
}

// The inverse of bakedLinkIndex: slot and record index give a reference with the tile's present
// salt, or 0 when either is out of range.
NavPolyRef dtNavMesh::bakedLinkRef(int slot, int index) const
{
    if (slot < 0 || slot >= m_SlotCount || !m_Tiles[slot].header)
        return 0;
    const dtMeshTile& tile = m_Tiles[slot];
    if (index < 0 || index >= tile.header->offMeshLinkCount)
        return 0;
    return encodeRef(tile.salt, (uint32_t)slot, (uint32_t)(index + tile.header->offMeshBase));
}

// Baked links only; an added link gets its value in addOffMeshLink and fails here.
NavStatus dtNavMesh::setOffMeshLinkUserId(NavPolyRef ref, uint32_t value)
{
    NavBakedOffMeshLink* link;
    NavPolygon* poly;
    if (!bakedLinkFromRef(ref, &link, &poly))
        return NavFailure;
    link->userValue = value;
    return NavSuccess;
}

NavStatus dtNavMesh::offMeshLinkUserId(NavPolyRef ref, uint32_t* value) const
{
    // Added links are tried first, then baked ones; value is left alone when neither matches.
    if (const NavDynamicOffMeshLink* d = dynamicLinkFromRef(ref))
    {
        *value = d->link.userValue;
        return NavSuccess;
    }
    const NavBakedOffMeshLink* link;
    const NavPolygon* poly;
    if (!bakedLinkFromRef(ref, &link, &poly))
        return NavFailure;
    *value = link->userValue;
    return NavSuccess;
}

NavStatus dtNavMesh::setOffMeshLinkActive(NavPolyRef ref, bool active)
{
    NavBakedOffMeshLink* link;
    NavPolygon* poly;
    if (!bakedLinkFromRef(ref, &link, &poly))
        return NavFailure;
    // Switching on rebuilds the flags from the area alone, so area 5 gives 32 and any other bits
    // are lost. The mask keeps the shift below 32.
    if (active)
        poly->flags = 1u << (poly->GetArea() & 31);
    else
        poly->flags = 0;
    bumpRevision();
    return NavSuccess;
}

// Works on both kinds of link. Zero is a real override, while a negative or NaN cost removes it by
// storing -1.
NavStatus dtNavMesh::setOffMeshLinkCostOverride(NavPolyRef ref, float cost)
{
    float* target = nullptr;
    if (NavDynamicOffMeshLink* d = dynamicLinkFromRef(ref))
        target = &d->link.costOverride;
    else
    {
        NavBakedOffMeshLink* link;
        NavPolygon* poly;
        if (!bakedLinkFromRef(ref, &link, &poly))
            return NavFailure;
        target = &link->costOverride;
    }
    *target = cost >= 0.0f ? cost : -1.0f;
    bumpRevision();
    return NavSuccess;
}
