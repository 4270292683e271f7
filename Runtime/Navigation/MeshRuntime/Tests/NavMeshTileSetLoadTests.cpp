/*
 * Loads written tile sets into a dtNavMesh and checks which tiles end up in it. Each test writes a
 * blob with WriteSet, hands it to LoadNavMeshTileSet with a mesh owned by MeshHolder, and then
 * inspects the slots. A tile's slot is its index in the set, which the reference and lookup checks
 * build on. Damage to the container stops the load before a tile is linked, while damage to a tile
 * leaves the one ahead of it in the mesh.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navformat.h"

namespace navmeshtilesetload_tests
{
using namespace navformattest;

// Frees the mesh when the test's scope ends, including the early return of a failed ASSERT.
struct MeshHolder
{
    MeshHolder() : mesh(allocateNavMesh()) {}
    ~MeshHolder() { freeNavMesh(mesh); }
    dtNavMesh* mesh;
};

std::vector<uint8_t> WriteSet(const NavMeshSetup& setup, const std::vector<NavTileWriterTile>& tiles)
{
    NavTileSetWriterInput input;
    input.setup = setup;
    input.tiles = tiles;
    std::vector<uint8_t> blob;
    EXPECT_EQ(NavMeshTileWriter::WriteTileSet(input, blob), NavSuccess);
    return blob;
}

TEST(NavMeshTileSetLoadTest, EmptySetLoadsAMeshWithoutSlots)
{
    const std::vector<uint8_t> blob = WriteSet(MakeSetup(), {});
    MeshHolder m;
    EXPECT_EQ(LoadNavMeshTileSet(m.mesh, blob.data(), blob.size()), NavSuccess);
    EXPECT_EQ(m.mesh->slotCount(), 0);
    EXPECT_EQ(m.mesh->tilesInUse(), 0);
}

TEST(NavMeshTileSetLoadTest, EmptyEntryBetweenTwoTilesLoadsBoth)
{
    const NavMeshSetup setup = MakeSetup(2.0f);
    NavTileWriterTile empty;
    empty.empty = true;
    const std::vector<uint8_t> blob =
        WriteSet(setup, {MakeGridTile(setup, 0, 0, 2, 2, 1.0f), empty, MakeGridTile(setup, 1, 0, 2, 2, 1.0f)});
    MeshHolder m;
    ASSERT_EQ(LoadNavMeshTileSet(m.mesh, blob.data(), blob.size()), NavSuccess);
    EXPECT_EQ(m.mesh->tilesInUse(), 2);
    EXPECT_NE(m.mesh->tileAt(0)->header, nullptr);
    // The empty entry keeps slot 1 with a null header. The next tile therefore lands in slot 2,
    // matching the index in its stored reference, (1 << 12) | (2 << 8).
    EXPECT_EQ(m.mesh->tileAt(1)->header, nullptr);
    ASSERT_NE(m.mesh->tileAt(2)->header, nullptr);
    EXPECT_EQ(m.mesh->tileAt(2)->header->x, 1);
    // Each tile keeps the salt-1 reference it was written under.
    EXPECT_EQ(m.mesh->tileRef(m.mesh->tileAt(2)), EncodeNavPolyRef(ComputeNavRefBits(16, 256), 1, 2, 0));
}

TEST(NavMeshTileSetLoadTest, TileWithoutTreeFindsPolygonsByScanning)
{
    const NavMeshSetup setup = MakeSetup(4.0f);
    NavTileWriterTile treed = MakeGridTile(setup, 0, 0, 4, 4, 1.0f);
    // The same sixteen squares one cell over, with x = 1 and the vertices shifted by the cell side
    // of 4. Polygon numbering is unchanged, so points 4 apart must give the same polygon index in
    // both tiles.
    NavTileWriterTile scanned = treed;
    scanned.x = 1;
    scanned.boundsTree = false;
    for (Vector3f& v : scanned.vertices)
        v.x += 4.0f;
    const std::vector<uint8_t> blob = WriteSet(setup, {treed, scanned});
    MeshHolder m;
    ASSERT_EQ(LoadNavMeshTileSet(m.mesh, blob.data(), blob.size()), NavSuccess);
    const dtMeshTile* withTree = m.mesh->tileAt(0);
    const dtMeshTile* withoutTree = m.mesh->tileAt(1);
    // These two checks make sure the lookups below really compare a tile with a tree against one
    // without.
    ASSERT_NE(withTree->bvTree, nullptr);
    ASSERT_EQ(withoutTree->bvTree, nullptr);
    struct Case
    {
        float x, z;
        uint32_t polygon;
    };
    // There are four squares to a row, so the index is 4 * row + column: (1.5, 2.5) is row 2,
    // column 1, which gives 9.
    const Case cases[] = {{0.5f, 0.5f, 0}, {3.5f, 0.5f, 3}, {1.5f, 2.5f, 9}, {3.9f, 3.9f, 15}};
    // A reach of 0.2 keeps each query box inside one square of the tile, and 1.0 in height lets a
    // point at y = 0.5 reach the floor at 0.
    const float extents[3] = {0.2f, 1.0f, 0.2f};
    for (const Case& c : cases)
    {
        const float p0[3] = {c.x, 0.5f, c.z};
        const float p1[3] = {c.x + 4.0f, 0.5f, c.z};
        float nearest[3];
        EXPECT_EQ(m.mesh->findNearestPolyInTile(withTree, p0, extents, nearest), m.mesh->tileRef(withTree) | c.polygon);
        EXPECT_EQ(m.mesh->findNearestPolyInTile(withoutTree, p1, extents, nearest),
                  m.mesh->tileRef(withoutTree) | c.polygon);
        EXPECT_FLOAT_EQ(nearest[1], 0.0f);
    }
}

TEST(NavMeshTileSetLoadTest, CorruptSetsAreRefusedByTheLoader)
{
    const NavMeshSetup setup = MakeSetup(2.0f);
    const std::vector<uint8_t> good =
        WriteSet(setup, {MakeGridTile(setup, 0, 0, 1, 1, 1.0f), MakeGridTile(setup, 1, 0, 1, 1, 1.0f)});
    // Offset of the second tile's first byte, found by adding up what precedes it. The first tile
    // has four vertices of 12 bytes, one square, four link slots, one detail mesh with two
    // triangles and a single bounds node. A change to the grids above or to the tile's sections
    // must be carried over here.
    const size_t secondTile = NavMeshSetHeaderSize + NavMeshSetEntryHeaderSize + sizeof(NavTileHeader) + 4 * 12 +
                              sizeof(NavPolygon) + 4 * sizeof(NavPolygonLink) + sizeof(NavDetailMesh) +
                              2 * sizeof(NavDetailTriangle) + sizeof(NavBoundsNode) + NavMeshSetEntryHeaderSize;
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
        NavStatus expected;
        int tilesLinked;
    };
    // 0x00010009 overwrites two 16-bit vertex indices at once: in little-endian order the first
    // becomes 9 and the second 1, while only vertices 0 to 3 exist.
    const Case cases[] = {
        {"bytes MSET", 0, 0x5445534D, NavFailure | NavWrongMagic, 0},
        {"tile count beyond the blob", 8, 3, NavFailure | NavInvalidParam, 0},
        // Second tile: vertex count doubled needs more bytes than its entry; its first vertex index
        // past the vertices. The first tile stays linked.
        {"counts past the entry", secondTile + 28, 8, NavFailure | NavInvalidParam, 1},
        {"vertex index", secondTile + sizeof(NavTileHeader) + 4 * 12 + 4, 0x00010009, NavFailure | NavInvalidParam, 1},
        {"tile version", secondTile + 4, 12, NavFailure | NavWrongVersion, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> blob = good;
        std::memcpy(blob.data() + c.at, &c.value, 4);
        MeshHolder m;
        EXPECT_EQ(LoadNavMeshTileSet(m.mesh, blob.data(), blob.size()), c.expected) << c.name;
        // A failed load is not rolled back: with a bad second tile the call returns a failure, yet
        // the first tile remains in the mesh.
        EXPECT_EQ(m.mesh->tilesInUse(), c.tilesLinked) << c.name;
    }
}
} // namespace
