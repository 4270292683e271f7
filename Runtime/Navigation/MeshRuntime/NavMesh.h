#pragma once
// dtNavMesh: the run-time navigation mesh. A fixed number of tile slots, each
// holding one "DNAV" block linked in place; polygons are named by 32-bit
// references (polygon | slot | salt) whose salt goes stale when a slot is
// emptied. Run-time off-mesh links (NavMeshOffMeshLinks.h) live beside the
// tiles. No locks: callers keep readers and tile changes apart.
#include <cstddef>
#include <cstdint>

#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"

struct NavTileLinkStore;
struct NavDynamicOffMeshLink;

// dtMeshTile::flags: the mesh frees the block when the tile goes.
inline constexpr uint32_t NavTileOwnsData = 0x1u;
// Tiles of one cell, polygons of one batch: fixed stack arrays, no allocation.
inline constexpr int NavMaxTilesPerCell = 32;
inline constexpr int NavPolygonBatch = 32;

// Memory label Navigation, 16-byte aligned. Null frees are ignored.
void* NavAlloc(size_t size);
void* NavRealloc(void* pointer, size_t size);
void NavFree(void* pointer);

// Shifts by 32 or more give 0 (unlike the bare operator).
inline uint32_t NavShiftLeft(uint32_t v, uint32_t bits) { return bits >= 32 ? 0u : v << bits; }
inline uint32_t NavShiftRight(uint32_t v, uint32_t bits) { return bits >= 32 ? 0u : v >> bits; }
inline uint32_t NavLowMask(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

struct dtMeshTile
{
    uint32_t salt;
    uint32_t linksFreeList;
    NavTileHeader* header;
    NavPolygon* polys;
    float* verts;
    NavPolygonLink* links;
    NavDetailMesh* detailMeshes;
    float* detailVerts;
    NavDetailTriangle* detailTris;
    NavBoundsNode* bvTree;       // null: no tree
    NavBakedOffMeshLink* offMeshLinks;
    unsigned char* data;
    int dataSize;
    uint32_t flags;
    dtMeshTile* next;
};

// Visitor of polygon batches (at most NavPolygonBatch of one tile).
class dtQueryCallback
{
public:
    virtual void visitPolygons(const dtMeshTile* tile, const NavPolyRef* refs, const NavPolygon* const* polys,
                               int count) = 0;
};

class dtNavMesh
{
public:
    dtNavMesh();

    // setup's max tiles and max polygons size the reference bits. Fails with
    // NavInvalidParam when fewer than 10 salt bits remain, when tile and polygon
    // bits exceed 22, or when slotCount does not fit the tile bits.
    NavStatus initialise(const NavMeshSetup& setup, int slotCount);

    // Lookups.
    NavPolyRef tileRef(const dtMeshTile* tile) const;
    const dtMeshTile* tileAt(int i) const { return &m_Tiles[i]; }
    dtMeshTile* tileAt(int i) { return &m_Tiles[i]; }
    int tilesAtCell(int x, int y, const dtMeshTile** out, int max) const;
    const dtMeshTile* tileAtCellLayer(int x, int y, int layer) const;
    int neighbourTilesAtCell(int x, int y, int side, const dtMeshTile** out, int max) const;
    const dtMeshTile* tileFromRef(NavPolyRef ref) const;
    NavStatus resolveRef(NavPolyRef ref, const dtMeshTile** tile, const NavPolygon** poly) const;
    NavStatus resolveRef(NavPolyRef ref, dtMeshTile** tile, NavPolygon** poly);
    void resolveRefTrusted(NavPolyRef ref, const dtMeshTile** tile, const NavPolygon** poly) const;
    bool isValidRef(NavPolyRef ref) const;

    NavStatus collectPolygons(const float* centre, const float* extents, dtQueryCallback& callback) const;
    void collectTilePolygons(const dtMeshTile* tile, const float* centre, const float* extents,
                             dtQueryCallback& callback) const;
    NavPolyRef findNearestPolyInTile(const dtMeshTile* tile, const float* centre, const float* extents,
                                     float* nearestPoint) const;
    bool closestPointOnTilePolygon(const dtMeshTile* tile, const NavPolygon* poly, const float* point,
                                   float* out) const;
    // The cell of a world position (floor of the offset over the tile size).
    void cellOf(const float* pos, int* x, int* y) const;

    // Reference packing.
    NavPolyRef encodeRef(uint32_t salt, uint32_t slot, uint32_t poly) const;
    uint32_t refSalt(NavPolyRef ref) const { return NavShiftRight(ref, m_PolyBits + m_TileBits) & NavLowMask(m_SaltBits); }
    uint32_t refSlot(NavPolyRef ref) const { return NavShiftRight(ref, m_PolyBits) & NavLowMask(m_TileBits); }
    uint32_t refPoly(NavPolyRef ref) const { return ref & NavLowMask(m_PolyBits); }

    int slotCount() const { return m_SlotCount; }
    int tilesInUse() const { return m_TilesInUse; }
    int lookupSize() const { return m_LookupSize; }
    uint32_t saltBits() const { return m_SaltBits; }
    uint32_t tileBits() const { return m_TileBits; }
    uint32_t polyBits() const { return m_PolyBits; }
    const float* origin() const { return m_Origin; }
    float tileWidth() const { return m_TileWidth; }
    float tileHeight() const { return m_TileHeight; }

    // Off-mesh links at run time (NavMeshOffMeshLinks.cpp).
    NavPolyRef addOffMeshLink(const float* start, const float* end, uint32_t userValue, bool bidirectional,
                              unsigned area);
    void removeOffMeshLink(NavPolyRef ref);
    void clearDynamicLinks();
    const NavDynamicOffMeshLink* dynamicLinkFromRef(NavPolyRef ref) const;
    NavDynamicOffMeshLink* dynamicLinkFromRef(NavPolyRef ref);
    bool decodeDynamicLinkRef(NavPolyRef ref, int* slot, int* index) const;
    // A polygon's list (index below the polygon count) or a run-time link's own.
    const NavPolygonLink* firstLinkEntry(const dtMeshTile* tile, NavPolyRef ref) const;
    const NavPolygonLink* nextLinkEntry(const dtMeshTile* tile, const NavPolygonLink* entry) const;
    bool polygonReachesLink(NavPolyRef polyRef, NavPolyRef linkRef) const;
    NavStatus offMeshLinkEnds(NavPolyRef prevRef, NavPolyRef linkRef, float* start, float* end) const;
    bool bakedLinkFromRef(NavPolyRef ref, const NavBakedOffMeshLink** link, const NavPolygon** poly) const;
    bool bakedLinkFromRef(NavPolyRef ref, NavBakedOffMeshLink** link, NavPolygon** poly);
    int bakedLinkIndex(NavPolyRef ref) const;
    NavPolyRef bakedLinkRef(int slot, int index) const;
    NavStatus setOffMeshLinkUserId(NavPolyRef ref, uint32_t value);
    NavStatus offMeshLinkUserId(NavPolyRef ref, uint32_t* value) const;
    NavStatus setOffMeshLinkActive(NavPolyRef ref, bool active);
    NavStatus setOffMeshLinkCostOverride(NavPolyRef ref, float cost);
    // Counts off-mesh link changes; never 0.
    int revision() const { return m_Revision; }
    const NavTileLinkStore* linkStore(int slot) const;

private:
    friend NavStatus AddNavMeshTile(dtNavMesh*, unsigned char*, int, uint32_t, NavPolyRef, NavPolyRef*);
    friend NavStatus RemoveNavMeshTile(dtNavMesh*, NavPolyRef, unsigned char**, int*);
    friend void freeNavMesh(dtNavMesh*);
    friend NavStatus LoadNavMeshTileSet(dtNavMesh*, const unsigned char*, size_t);

    void linkInteriorEdges(dtMeshTile* tile);
    void anchorOffMeshLinks(dtMeshTile* tile);
    void linkBorderEdges(dtMeshTile* tile, dtMeshTile* target, int side);
    void linkIncomingOffMeshLinks(dtMeshTile* tile, dtMeshTile* target, int side);
    void unlinkTile(dtMeshTile* tile, dtMeshTile* target);
    int findBorderPartners(const float* va, const float* vb, const dtMeshTile* tile, int side, NavPolyRef* refs,
                           float* ranges, int max) const;
    bool addLink(dtMeshTile* tile, unsigned poly, NavPolyRef ref, uint8_t edge, uint8_t side, uint8_t bmin,
                 uint8_t bmax);
    int tilesAtCellMutable(int x, int y, dtMeshTile** out, int max);
    int neighbourTilesAtCellMutable(int x, int y, int side, dtMeshTile** out, int max);
    void bumpRevision();
    void prepareTileLinkStore(int slot, int polyCount);
    void releaseTileLinkStore(int slot);
    void freeLinkStores();

    NavTileLinkStore* m_LinkStores = nullptr;
    float m_Origin[3] = {0, 0, 0};
    float m_TileWidth = 0;
    float m_TileHeight = 0;
    int m_SlotCount = 0;
    int m_LookupSize = 0;
    int m_LookupMask = 0;
    int m_TilesInUse = 0;
    dtMeshTile** m_Buckets = nullptr;
    dtMeshTile* m_FreeList = nullptr;
    dtMeshTile* m_Tiles = nullptr;
    uint32_t m_SaltBits = 0;
    uint32_t m_TileBits = 0;
    uint32_t m_PolyBits = 0;
    int m_Revision = 1;
};

dtNavMesh* allocateNavMesh();
void freeNavMesh(dtNavMesh* mesh);

// Links the block in place. tileFlags NavTileOwnsData hands the block to the
// mesh. lastRef non-zero asks for that slot (it must be free) and salt. The
// block is checked whole first (counts against size, every stored index):
// a bad block is refused with NavFailure | NavInvalidParam and nothing changes.
NavStatus AddNavMeshTile(dtNavMesh* mesh, unsigned char* data, int dataSize, uint32_t tileFlags, NavPolyRef lastRef,
                         NavPolyRef* resultRef);
// Without NavTileOwnsData the block goes back through data/dataSize.
NavStatus RemoveNavMeshTile(dtNavMesh* mesh, NavPolyRef tileRef, unsigned char** data, int* dataSize);

// The container reader: "MSET" version 1, then the tiles (NavMeshTileFormat).
NavStatus LoadNavMeshTileSet(dtNavMesh* mesh, const unsigned char* set, size_t setSize);
// Puts entry n of the set (slot n's stored tile) back into slot n.
NavStatus RestoreNavMeshTile(dtNavMesh* mesh, const unsigned char* set, size_t setSize, int n);
