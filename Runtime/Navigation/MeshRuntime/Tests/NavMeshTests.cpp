/*
 * Checks the tiled mesh by writing tile sets in memory, loading them and looking at slots, salts,
 * links and lookups, then adding, removing or restoring tiles. A reference combines a slot's salt,
 * the slot and a polygon index; removing a tile advances the salt, which is how old references
 * stop resolving. Tests that patch bytes or copy out tiles rely on the set's layout: 40 bytes of
 * header, then for each entry 8 bytes, with the data size in the last 4, and the tile data. Who
 * frees a tile's block depends on NavTileOwnsData and on whether adding it succeeded.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navmesh.h"

#include <algorithm>
#include <map>

using namespace navmeshtest;

namespace navmeshtests
{
// Keeps the batch sizes beside the joined references, so a test can check both how the results
// were cut up and what they were. The references are copied during the call and do not rely on r
// afterwards.
struct BatchRecorder : public dtQueryCallback
{
    std::vector<int> sizes;
    std::vector<NavPolyRef> refs;
    void visitPolygons(const dtMeshTile*, const NavPolyRef* r, const NavPolygon* const*, int count) override
    {
        sizes.push_back(count);
        refs.insert(refs.end(), r, r + count);
    }
};

// An aligned, mesh-owned copy of entry n's tile data.
unsigned char* CopyEntry(const std::vector<uint8_t>& set, int n, int* size)
{
    // Entries start after the 40-byte header, each with its size at +4 and its data at +8.
    size_t offset = 40;
    // The loop has no end of its own, so n must name an entry that is in the set. An empty entry
    // takes just its 8 bytes.
    for (int i = 0;; ++i)
    {
        int32_t s;
        // Copied out bytewise because offset need not be aligned for an int32_t.
        std::memcpy(&s, &set[offset + 4], 4);
        if (i == n)
        {
            // Comes from NavAlloc because a mesh given NavTileOwnsData frees the block itself.
            // When adding fails, the caller still holds it and must call NavFree.
            unsigned char* copy = (unsigned char*)NavAlloc((size_t)s);
            std::memcpy(copy, &set[offset + 8], (size_t)s);
            *size = s;
            return copy;
        }
        offset += 8 + (size_t)s;
    }
}
} // namespace navmeshtests

using namespace navmeshtests;

TEST(NavMesh, InitialiseSizesReferenceBitsAndLookup)
{
    // Tile and polygon bits are the limits rounded up to powers of two, and the salt gets the rest
    // of 32: 1024 and 4096 take 10 and 12 and leave 10. Doubling the polygons would leave 9, which
    // is refused. With one tile and one polygon all 32 are left, but the salt stops at 31.
    struct Case
    {
        int32_t maxTiles, maxPolygons, slots;
        float tileSize;
        NavStatus status;
        uint32_t tileBits, polyBits, saltBits;
        int lookup;
    } cases[] = {
        {1024, 4096, 1, 4.0f, NavSuccess, 10, 12, 10, 1},
        {1024, 8192, 1, 4.0f, NavFailure | NavInvalidParam, 0, 0, 0, 0},
        {1, 1, 1, 4.0f, NavSuccess, 0, 0, 31, 1},
        {3, 5, 3, 4.0f, NavSuccess, 2, 3, 27, 1},  // 3 / 4 = 0 buckets, at least 1
        {32, 256, 20, 4.0f, NavSuccess, 5, 8, 19, 8}, // 20 / 4 = 5 -> 8
        {1 << 20, 8, 1, 4.0f, NavFailure | NavInvalidParam, 0, 0, 0, 0}, // 23 bits
        {4, 256, 5, 4.0f, NavFailure | NavInvalidParam, 0, 0, 0, 0},     // slot 4 has no tile bits
        {0, 256, 1, 4.0f, NavFailure | NavInvalidParam, 0, 0, 0, 0},
        {4, 256, 0, 4.0f, NavFailure | NavInvalidParam, 0, 0, 0, 0},
        {4, 256, 1, 0.0f, NavFailure | NavInvalidParam, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.maxTiles << " tiles, " << c.maxPolygons << " polygons, " << c.slots);
        MeshPtr mesh(allocateNavMesh());
        // The revision is already 1 before initialise.
        EXPECT_EQ(mesh->revision(), 1);
        const NavStatus s = mesh->initialise(MeshSetup(c.maxTiles, c.maxPolygons, c.tileSize), c.slots);
        ASSERT_EQ(s, c.status);
        if (NavStatusFailed(s))
        {
            // A refused setup leaves no slots behind.
            EXPECT_EQ(mesh->slotCount(), 0);
            continue;
        }
        EXPECT_EQ(mesh->tileBits(), c.tileBits);
        EXPECT_EQ(mesh->polyBits(), c.polyBits);
        EXPECT_EQ(mesh->saltBits(), c.saltBits);
        EXPECT_EQ(mesh->lookupSize(), c.lookup);
        // Uses the highest slot, the one that needs the most tile bits, such as 19 in 5 bits for
        // the row with 20 slots.
        const NavPolyRef ref = mesh->encodeRef(5, (uint32_t)c.slots - 1, 1);
        EXPECT_EQ(mesh->refSalt(ref), 5u);
        EXPECT_EQ(mesh->refSlot(ref), (uint32_t)c.slots - 1);
        // Without polygon bits there is nowhere to keep the index, so it reads back as 0.
        EXPECT_EQ(mesh->refPoly(ref), c.polyBits ? 1u : 0u);
    }
    // In C++ shifting a 32-bit value by 32 or more is undefined. These helpers give 0 instead,
    // which matters when a field is 0 bits wide and another takes the rest.
    EXPECT_EQ(NavShiftLeft(1, 32), 0u);
    EXPECT_EQ(NavShiftRight(0x80000000u, 40), 0u);
}

TEST(NavMesh, LoadsContainersAndRefusesBadOnes)
{
    const NavMeshSetup setup = MeshSetup();
    NavTileWriterTile empty;
    empty.empty = true;
    // Slot 1 stays empty on purpose, so the test sees whether later tiles keep their own position.
    const std::vector<uint8_t> good = WriteSet(setup, {Grid(setup, 0, 0, 2, 2), empty, Grid(setup, 2, 0, 2, 2)});
    ASSERT_FALSE(good.empty());
    // The magic lies in the file as TESM; the same letters as MSET are one of the refused cases
    // below.
    EXPECT_EQ(0, std::memcmp(good.data(), "TESM", 4));

    // Gives a copy of the good set with n bytes overwritten, so each case has exactly one thing
    // wrong with it.
    auto patched = [&](size_t offset, const char* bytes, size_t n) {
        std::vector<uint8_t> s = good;
        std::memcpy(&s[offset], bytes, n);
        return s;
    };
    const int32_t two = 2, hugeCount = 0x7FFFFFFF, badVertex = 0x7FFF;
    // The 40-byte header plus the 8 bytes of the first entry.
    const size_t tile0 = 48;
    int32_t vertexCount;
    std::memcpy(&vertexCount, &good[tile0 + 28], 4);
    // Vertices begin 104 bytes into the tile at 12 bytes each, three floats, and the polygons
    // follow. The count is read from the data because the polygon offset depends on it.
    const size_t firstPolygon = tile0 + 104 + 12 * (size_t)vertexCount;
    // Ends 12 bytes into the first tile's data, while the entry still claims the full size.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 60);
    int32_t size0;
    std::memcpy(&size0, &good[44], 4);
    // Skips the first tile, the 8 bytes of the empty entry and the 8 bytes before the third tile's
    // own data.
    const size_t tile2 = 48 + (size_t)size0 + 8 + 8; // past the empty entry

    struct Case
    {
        const char* name;
        std::vector<uint8_t> set;
        NavStatus status;
        int tiles;
    } cases[] = {
        {"two tiles around an empty entry", good, NavSuccess, 2},
        {"bytes MSET", patched(0, "MSET", 4), NavFailure | NavWrongMagic, 0},
        {"container version 2", patched(4, (const char*)&two, 4), NavFailure | NavWrongVersion, 0},
        {"tile version 2", patched(tile0 + 4, (const char*)&two, 4), NavFailure | NavWrongVersion, 0},
        {"vertex count past the block", patched(tile0 + 28, (const char*)&hugeCount, 4), NavFailure | NavInvalidParam, 0},
        {"vertex index past the vertices", patched(firstPolygon + 4, (const char*)&badVertex, 2),
         NavFailure | NavInvalidParam, 0},
        {"polygons beyond the polygon bits", patched(36, (const char*)&two, 4), NavFailure | NavInvalidParam, 0},
        {"entry past the blob", truncated, NavFailure | NavInvalidParam, 0},
        {"last tile corrupt: the first stays", patched(tile2 + 28, (const char*)&hugeCount, 4),
         NavFailure | NavInvalidParam, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavStatus s;
        MeshPtr mesh = Load(c.set, &s);
        EXPECT_EQ(s, c.status);
        // Tiles added before a failure stay in the mesh, as the last row shows: the status is a
        // failure and yet one tile is in use.
        EXPECT_EQ(mesh->tilesInUse(), c.tiles);
    }

    MeshPtr mesh = Load(good);
    EXPECT_NE(mesh->tileAt(0)->header, nullptr);
    // The empty entry keeps its slot, so slot numbers match entry numbers and the third tile is in
    // slot 2.
    EXPECT_EQ(mesh->tileAt(1)->header, nullptr);
    EXPECT_NE(mesh->tileAt(2)->header, nullptr);
    EXPECT_EQ(mesh->tileAt(2)->salt, 1u);
    EXPECT_EQ(mesh->tileAtCellLayer(2, 0, 0), mesh->tileAt(2));
}

TEST(NavMesh, EmptyContainerGivesAMeshWithoutSlots)
{
    NavStatus s;
    // Calling initialise with zero slots is refused, but loading a set without entries is a
    // success that gives a usable, empty mesh.
    MeshPtr mesh = Load(WriteSet(MeshSetup(), {}), &s);
    EXPECT_EQ(s, NavSuccess);
    EXPECT_EQ(mesh->slotCount(), 0);
    EXPECT_EQ(mesh->tilesInUse(), 0);
    const float p[3] = {1, 0, 1}, q[3] = {2, 0, 2}, e[3] = {10, 10, 10};
    BatchRecorder r;
    // A search over no tiles succeeds without calling the visitor even once.
    EXPECT_EQ(mesh->collectPolygons(p, e, r), NavSuccess);
    EXPECT_TRUE(r.sizes.empty());
    // Neither end can find a polygon, so there is no link and the reference is 0.
    EXPECT_EQ(mesh->addOffMeshLink(p, q, 0, true, 0), 0u);
}

TEST(NavMesh, SlotChoiceAndSalts)
{
    // These limits leave 10 bits for the salt, so it goes up to 1023; the wrap case below depends
    // on that.
    const NavMeshSetup setup = MeshSetup(1024, 4096);
    NavTileWriterTile empty;
    empty.empty = true;
    const std::vector<uint8_t> set = WriteSet(setup, {Grid(setup, 0, 0, 2, 2), empty});
    MeshPtr mesh = Load(set);
    ASSERT_EQ(mesh->tilesInUse(), 1);
    int size;

    // The same cell and layer again: a bare failure.
    unsigned char* copy = CopyEntry(set, 0, &size);
    // The cell is taken, so the tile is refused and the block still belongs to the test, which
    // frees it.
    EXPECT_EQ(AddNavMeshTile(mesh.get(), copy, size, NavTileOwnsData, 0, nullptr), NavFailure);
    NavFree(copy);

    const NavPolyRef oldTile = mesh->tileRef(mesh->tileAt(0));
    // A tile reference has polygon index 0, so OR-ing in an index names a polygon of that tile.
    const NavPolyRef oldPoly = oldTile | 1;
    EXPECT_TRUE(mesh->isValidRef(oldPoly));
    ASSERT_EQ(RemoveNavMeshTile(mesh.get(), oldTile, nullptr, nullptr), NavSuccess);
    // The first removal moved the slot's salt from 1 to 2, so the same reference no longer finds a
    // tile.
    EXPECT_EQ(RemoveNavMeshTile(mesh.get(), oldTile, nullptr, nullptr), NavFailure | NavInvalidParam);

    // The rows share one mesh and run in order, each successful one emptying its slot again. With
    // lastRef 0 the tile takes the free-list head and the salt already there; otherwise lastRef
    // picks both. From 1023 the salt goes on to 1, skipping 0, which is itself refused as a salt.
    struct Case
    {
        const char* name;
        NavPolyRef lastRef;
        NavStatus status;
        uint32_t slot, salt, saltAfterRemoval;
    } cases[] = {
        {"free-list head, salt kept", 0, NavSuccess, 0, 2, 3},
        {"asked slot and salt", mesh->encodeRef(7, 1, 0), NavSuccess, 1, 7, 8},
        {"salt about to wrap", mesh->encodeRef(1023, 1, 0), NavSuccess, 1, 1023, 1},
        {"salt 0", mesh->encodeRef(0, 1, 0), NavFailure | NavInvalidParam, 0, 0, 0},
        {"slot past the count", mesh->encodeRef(1, 2, 0), NavFailure | NavOutOfMemory, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new copy for every row, since the mesh frees an owned block when its tile is removed.
        copy = CopyEntry(set, 0, &size);
        NavPolyRef ref = 0;
        const NavStatus s = AddNavMeshTile(mesh.get(), copy, size, NavTileOwnsData, c.lastRef, &ref);
        ASSERT_EQ(s, c.status);
        if (NavStatusFailed(s))
        {
            NavFree(copy);
            continue;
        }
        EXPECT_EQ(mesh->refSlot(ref), c.slot);
        EXPECT_EQ(mesh->refSalt(ref), c.salt);
        // The old reference had salt 1 in slot 0, so it stays dead even when a tile with the same
        // content is back in that slot.
        EXPECT_FALSE(mesh->isValidRef(oldPoly));
        EXPECT_TRUE(mesh->isValidRef(ref | 1));
        ASSERT_EQ(RemoveNavMeshTile(mesh.get(), ref, nullptr, nullptr), NavSuccess);
        // The salt advances on removal, not on adding, so the tile just added had exactly the salt
        // that was asked for.
        EXPECT_EQ(mesh->tileAt((int)c.slot)->salt, c.saltAfterRemoval);
        EXPECT_EQ(mesh->tileFromRef(ref), nullptr);
    }

    // A slot in use is not free.
    copy = CopyEntry(set, 0, &size);
    NavPolyRef inUse = 0;
    ASSERT_EQ(AddNavMeshTile(mesh.get(), copy, size, NavTileOwnsData, 0, &inUse), NavSuccess);
    // Put in another cell, so that the refusal below comes from the occupied slot and not from a
    // clash of cells.
    NavTileWriterTile other = Grid(setup, 1, 0, 1, 1);
    std::vector<uint8_t> data;
    ASSERT_EQ(NavMeshTileWriter::WriteTile(setup, other, data), NavSuccess);
    EXPECT_EQ(AddNavMeshTile(mesh.get(), data.data(), (int)data.size(), 0, inUse, nullptr), NavFailure | NavOutOfMemory);

    // Without NavTileOwnsData the block comes back on removal.
    NavPolyRef ref;
    // The refused call above left the block untouched, so it can be offered again; it takes the
    // other slot. The mesh only borrows the vector's memory, which must stay in place until the
    // tile is removed.
    ASSERT_EQ(AddNavMeshTile(mesh.get(), data.data(), (int)data.size(), 0, 0, &ref), NavSuccess);
    unsigned char* back = nullptr;
    int backSize = 0;
    // The tile must go before the test ends: data is declared after mesh and would be destroyed
    // first.
    ASSERT_EQ(RemoveNavMeshTile(mesh.get(), ref, &back, &backSize), NavSuccess);
    EXPECT_EQ(back, data.data());
    EXPECT_EQ(backSize, (int)data.size());
}

TEST(NavMesh, RestorePutsTheStoredTileIntoTheFreeListHead)
{
    const NavMeshSetup setup = MeshSetup();
    const std::vector<uint8_t> set = WriteSet(setup, {Grid(setup, 0, 0, 2, 2), Grid(setup, 1, 0, 2, 2)});
    struct Case
    {
        // Entry 1 is the tile at cell (1, 0). When its slot is in use, the old tile is removed
        // first, which takes the salt from 1 to 2. When slots 1 and then 0 were emptied, 0 is the
        // head, so the tile lands there and not in its original slot.
        const char* name;
        std::vector<int> removeFirst;
        int n;
        NavStatus status;
        int slot;
        uint32_t salt;
    } cases[] = {
        {"slot in use", {}, 1, NavSuccess, 1, 2},
        {"slot empty and the head", {1}, 1, NavSuccess, 1, 2},
        {"slot empty, another slot the head", {1, 0}, 1, NavSuccess, 0, 2},
        {"entry past the set", {}, 2, NavFailure, -1, 0},
        {"negative entry", {}, -1, NavFailure, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshPtr mesh = Load(set);
        for (int slot : c.removeFirst)
            ASSERT_EQ(RemoveNavMeshTile(mesh.get(), mesh->tileRef(mesh->tileAt(slot)), nullptr, nullptr), NavSuccess);
        const int before = mesh->tilesInUse();
        ASSERT_EQ(RestoreNavMeshTile(mesh.get(), set.data(), set.size(), c.n), c.status);
        // A negative slot marks a row that must fail, and then the number of tiles in use may not
        // change.
        if (c.slot < 0)
        {
            EXPECT_EQ(mesh->tilesInUse(), before);
            continue;
        }
        // Looked up by cell, because the slot can differ from the entry's number.
        const dtMeshTile* tile = mesh->tileAtCellLayer(1, 0, 0);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile, mesh->tileAt(c.slot));
        EXPECT_EQ(tile->salt, c.salt);
        // Linked again to its neighbour when that is there.
        if (mesh->tileAtCellLayer(0, 0, 0))
        {
            // Side 4 is the border towards lower x, where cell (0, 0) lies, and polygon 0 touches
            // it. The row that removed both tiles has no neighbour and skips this check.
            bool crosses = false;
            for (const NavPolygonLink& l : Links(*mesh, mesh->tileRef(tile) | 0))
                crosses |= l.side == 4;
            EXPECT_TRUE(crosses);
        }
    }
}

TEST(NavMesh, NearestPolygonTiesGoToTheFirstVisited)
{
    // The three rows take different routes through the lookup and must agree on the winner, or the
    // answer would depend on how a tile was written.
    struct Case
    {
        const char* name;
        bool tree;
        uint32_t tileFlags;
    } cases[] = {{"bounds tree", true, 0}, {"scan", false, 0}, {"height-mesh fan", true, NavTileHeightMesh}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool tree = c.tree;
        const NavMeshSetup setup = MeshSetup();
        NavTileWriterTile t = Grid(setup, 0, 0, 2, 1);
        t.boundsTree = tree;
        t.tileFlags = c.tileFlags;
        MeshPtr mesh = Load(WriteSet(setup, {t}));
        ASSERT_EQ(mesh->tilesInUse(), 1);
        // Makes sure the row really has, or lacks, the tree it is named for.
        EXPECT_EQ(mesh->tileAt(0)->bvTree != nullptr, tree);
        // The two polygons meet at x = 2, so both are the same 0.1 below the point and only the
        // visiting order can decide.
        const float onSharedEdge[3] = {2, 0.1f, 2}, extents[3] = {1, 1, 1};
        float nearest[3];
        const NavPolyRef r = mesh->findNearestPolyInTile(mesh->tileAt(0), onSharedEdge, extents, nearest);
        EXPECT_EQ(r, mesh->tileRef(mesh->tileAt(0)) | 0);
        EXPECT_FLOAT_EQ(nearest[1], 0.0f);
    }
}

TEST(NavMesh, CollectionComesInBatchesOf32)
{
    for (bool tree : {true, false})
    {
        SCOPED_TRACE(tree ? "bounds tree" : "scan");
        const NavMeshSetup setup = MeshSetup();
        // Eight by five gives 40 polygons, one full batch of 32 and a rest of 8. The box reaches
        // from -0.5 to 4.5 and covers them all.
        NavTileWriterTile t = Grid(setup, 0, 0, 8, 5);
        t.boundsTree = tree;
        MeshPtr mesh = Load(WriteSet(setup, {t}));
        const float centre[3] = {2, 0, 2}, extents[3] = {2.5f, 1, 2.5f};
        BatchRecorder r;
        mesh->collectTilePolygons(mesh->tileAt(0), centre, extents, r);
        EXPECT_EQ(r.sizes, (std::vector<int>{32, 8}));
        // Sorted first because std::unique only finds equal neighbours. No duplicates among 40
        // references means each polygon was reported exactly once.
        std::sort(r.refs.begin(), r.refs.end());
        EXPECT_EQ(std::unique(r.refs.begin(), r.refs.end()), r.refs.end());

        // A small box finds the one polygon under it.
        const float small[3] = {0.1f, 0, 0.1f}, tiny[3] = {0.05f, 0.5f, 0.05f};
        BatchRecorder one;
        mesh->collectTilePolygons(mesh->tileAt(0), small, tiny, one);
        EXPECT_EQ(one.refs, (std::vector<NavPolyRef>{mesh->tileRef(mesh->tileAt(0)) | 0}));
    }
}

TEST(NavMesh, HugeBoxesCollectEveryTileWithoutWalkingEveryCell)
{
    const NavMeshSetup setup = MeshSetup();
    MeshPtr mesh = Load(WriteSet(setup, {Grid(setup, 0, 0, 2, 2), Grid(setup, 5, -3, 1, 1)}));
    // A box this size spans far more cells than could be visited one by one, or even counted in an
    // int, so the test ends in reasonable time only if the work follows the tiles.
    const float centre[3] = {0, 0, 0}, extents[3] = {1e30f, 1e30f, 1e30f};
    BatchRecorder r;
    EXPECT_EQ(mesh->collectPolygons(centre, extents, r), NavSuccess);
    // Four polygons from the first tile and one from the tile at cell (5, -3), which also covers a
    // negative cell number.
    EXPECT_EQ(r.refs.size(), 5u);
}

TEST(NavMesh, ResolvesOnlyLiveReferences)
{
    const NavMeshSetup setup = MeshSetup();
    MeshPtr mesh = Load(WriteSet(setup, {Grid(setup, 0, 0, 2, 2)}));
    const NavPolyRef tile = mesh->tileRef(mesh->tileAt(0));
    // Two by two makes indices 0 to 3, so 4 is the first one past the end. The loaded tile has
    // salt 1 in the only slot, so salt 2 and slot 1 both miss. Reference 0 means none and fails
    // without the NavInvalidParam bit that the other bad ones get.
    struct Case
    {
        const char* name;
        NavPolyRef ref;
        NavStatus status;
    } cases[] = {
        {"none", 0, NavFailure},
        {"live", tile | 3, NavSuccess},
        {"polygon past the count", tile | 4, NavFailure | NavInvalidParam},
        {"other salt", mesh->encodeRef(2, 0, 1), NavFailure | NavInvalidParam},
        {"slot past the count", mesh->encodeRef(1, 1, 1), NavFailure | NavInvalidParam},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dtMeshTile* t = nullptr;
        const NavPolygon* p = nullptr;
        EXPECT_EQ(mesh->resolveRef(c.ref, &t, &p), c.status);
        EXPECT_EQ(mesh->isValidRef(c.ref), c.status == NavSuccess);
    }
}

TEST(NavMesh, LinksAcrossTileBordersWithPortals)
{
    // Borders link while the height difference stays within a limit between 0.39 and 0.41, and it
    // counts downwards as well as up.
    struct Case
    {
        float heightB;
        bool linked;
    } cases[] = {{0.0f, true}, {0.39f, true}, {0.41f, false}, {-0.41f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tile B at " << c.heightB);
        const NavMeshSetup setup = MeshSetup();
        MeshPtr mesh = Load(WriteSet(setup, {Grid(setup, 0, 0, 1, 1), Grid(setup, 1, 0, 2, 2, c.heightB)}));
        ASSERT_EQ(mesh->tilesInUse(), 2);
        const NavPolyRef a = mesh->tileRef(mesh->tileAt(0)), b = mesh->tileRef(mesh->tileAt(1));
        // Keyed by the neighbour's reference, since the order of the links is not part of what is
        // tested.
        std::map<NavPolyRef, std::pair<int, int>> east;
        for (const NavPolygonLink& l : Links(*mesh, a))
        {
            ASSERT_EQ(l.side, 0);
            EXPECT_EQ(l.edge, 2);
            east[l.reference] = {l.portalStart, l.portalEnd};
        }
        std::vector<NavPolygonLink> west = Links(*mesh, b | 0);
        // Side 0xFF marks links inside the tile; dropping them leaves those that cross a border.
        west.erase(std::remove_if(west.begin(), west.end(), [](const NavPolygonLink& l) { return l.side == 0xFF; }),
                   west.end());
        if (!c.linked)
        {
            EXPECT_TRUE(east.empty());
            EXPECT_TRUE(west.empty());
            continue;
        }
        // A's single east edge faces two polygons of B. Portals are measured along the edge from 0
        // to 255 and half of 255 is cut to 127. The edge runs from high z to low z, so polygon 0,
        // at low z, has the second half and polygon 2 the first.
        const std::map<NavPolyRef, std::pair<int, int>> expected = {{b | 0, {127, 255}}, {b | 2, {0, 127}}};
        EXPECT_EQ(east, expected);
        ASSERT_EQ(west.size(), 1u);
        EXPECT_EQ(west[0].reference, a);
        EXPECT_EQ(west[0].side, 4);
        // Seen from B, the whole edge of polygon 0 lies against A, so the portal is the full
        // range.
        EXPECT_EQ(west[0].portalStart, 0);
        EXPECT_EQ(west[0].portalEnd, 255);

        // Removing B unlinks A's side; interior links of B go with it.
        ASSERT_EQ(RemoveNavMeshTile(mesh.get(), b, nullptr, nullptr), NavSuccess);
        EXPECT_TRUE(Links(*mesh, a).empty());
    }
}

TEST(NavMesh, CorruptSetsLoadOrFailWithoutHarm)
{
    // Every byte of a two-tile set with a baked link, set in turn to each value below: loading either
    // fails cleanly or gives a mesh whose lookups and link changes stay inside their blocks.
    const NavMeshSetup setup = MeshSetup(4, 16);
    NavTileWriterTile a = Grid(setup, 0, 0, 2, 1);
    NavTileWriterOffMeshLink l;
    l.start = Vector3f(1, 0, 1);
    // Tile (0, 0) ends at x 4, so the baked link reaches into the second tile and its connection
    // is tried with damaged data too.
    l.end = Vector3f(4.5f, 0, 1);
    a.offMeshLinks.push_back(l);
    const std::vector<uint8_t> good = WriteSet(setup, {a, Grid(setup, 1, 0, 1, 2)});
    ASSERT_FALSE(good.empty());
    // Every byte costs a complete load for each value, so the running time grows steeply with the
    // size of the set. The loop holds no expectations: a fault shows as a crash or a memory
    // checker's report.
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF)})
        for (size_t i = 0; i < good.size(); ++i)
        {
            std::vector<uint8_t> set = good;
            set[i] = value;
            // The status is ignored on purpose, since the calls below have to cope with whatever
            // is left, including a mesh without slots or with only some of its tiles.
            MeshPtr mesh = Load(set);
            const float centre[3] = {4, 0, 1}, extents[3] = {8, 8, 8}, end[3] = {5, 0, 1};
            BatchRecorder r;
            mesh->collectPolygons(centre, extents, r);
            // May give 0 on a damaged mesh, and the removal below is then called with 0 as well.
            const NavPolyRef link = mesh->addOffMeshLink(centre, end, 0, true, 0);
            mesh->removeOffMeshLink(link);
            // After a failed load there may be no slot 0 at all, or one without a tile, so both
            // are checked before a reference is made from it.
            if (mesh->slotCount() > 0 && mesh->tileAt(0)->header)
                RemoveNavMeshTile(mesh.get(), mesh->tileRef(mesh->tileAt(0)), nullptr, nullptr);
            // Reads the damaged entry once more, now into a mesh whose slots and links have
            // already changed.
            RestoreNavMeshTile(mesh.get(), set.data(), set.size(), 0);
        }
}
