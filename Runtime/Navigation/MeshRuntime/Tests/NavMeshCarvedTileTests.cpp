/*
 * Builds replacement tile data from a hand-written polygon set and an already loaded tile, then
 * reads the resulting block back to check it. Each test writes a tile set, loads it into a mesh,
 * takes the old tile from there and passes it with the hand-made set to BuildCarvedTileData. The
 * old tile supplies what the set lacks: bounds, areas, detail triangles and baked links. The
 * returned block belongs to the caller until it is freed or handed to the mesh, and the views that
 * the tests read point straight into it.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/NavMeshCarvedTile.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navmesh.h"

#include <vector>

namespace navcarvedtiletest
{
using namespace navmeshtest;

// A polygon set written by hand, positions relative to the tile centre.
struct HandSet
{
    std::vector<CarvePolygon> polygons;
    // Runs parallel to polygons: entry i is the index of the old tile's polygon that polygon i
    // came from. Input passes one count for both, so they must stay equally long.
    std::vector<int32_t> sources;
    std::vector<Vector3f> vertices;

    // The zeroed polygon starts with every edge open, since neighbours are stored as index + 1 and
    // 0 means none. Corners are not counted against the fixed array, so the list must fit it.
    void Add(std::initializer_list<uint16_t> corners, int32_t source, int32_t carved)
    {
        CarvePolygon p = {};
        int k = 0;
        for (uint16_t c : corners)
            p.vertices[k++] = c;
        p.vertexCount = k;
        p.carved = carved;
        polygons.push_back(p);
        sources.push_back(source);
    }
    // Lends pointers into the vectors, so the result is valid only while this set lives and its
    // vectors are not changed.
    CarvedTileInput Input() const
    {
        return CarvedTileInput{polygons.data(), sources.data(), int32_t(polygons.size()), vertices.data(),
                               int32_t(vertices.size())};
    }
};

// The tile blocks must go back through NavFree, so the default delete of unique_ptr would not
// match.
struct BlockDeleter
{
    void operator()(unsigned char* p) const { NavFree(p); }
};
typedef std::unique_ptr<unsigned char, BlockDeleter> BlockPtr;

const NavTileHeader& HeaderOf(const unsigned char* data) { return *reinterpret_cast<const NavTileHeader*>(data); }

// Typed views into one tile block. They own nothing and must not be used after the block is freed.
struct Sections
{
    const NavTileHeader* header;
    const float* vertices;
    const NavPolygon* polygons;
    const NavDetailMesh* detailMeshes;
    const float* detailVertices;
    const NavDetailTriangle* detailTriangles;
    const NavBakedOffMeshLink* links;
};

// Section positions are derived from the counts in the block's header and added to data as byte
// offsets, so the header has to be filled in before this is called.
Sections Read(const unsigned char* data)
{
    NavTileSections s;
    ComputeNavTileSections(HeaderOf(data), &s);
    return Sections{&HeaderOf(data),
                    reinterpret_cast<const float*>(data + s.vertices),
                    reinterpret_cast<const NavPolygon*>(data + s.polygons),
                    reinterpret_cast<const NavDetailMesh*>(data + s.detailMeshes),
                    reinterpret_cast<const float*>(data + s.detailVertices),
                    reinterpret_cast<const NavDetailTriangle*>(data + s.detailTriangles),
                    reinterpret_cast<const NavBakedOffMeshLink*>(data + s.offMeshLinks)};
}

// Added to the set's relative positions: -2 .. 2 becomes 0 .. 4 in x and z, the extent of the tile
// at (0, 0).
const float kCentre[3] = {2.0f, 0.0f, 2.0f};

// Neighbourless edges within 0.01 of a side get its border code; 0.011 away they stay open.
TEST(NavMeshCarvedTile, BorderEdgesAreMarkedWithinOneCentimetre)
{
    struct Case
    {
        float gap;
        // The high bit marks a border edge and the low bits hold the side: 0 for maximum x, 2 for
        // maximum z, 4 for minimum x, 6 for minimum z. So 0x8000 is a marked edge, while 0 is an
        // open one.
        uint16_t expected;
    } cases[] = {{0.0f, 0x8000}, {0.009f, 0x8000}, {0.011f, 0}, {0.5f, 0}};
    const NavMeshSetup setup = MeshSetup();
    const std::vector<uint8_t> set = WriteSet(setup, {Grid(setup, 0, 0, 1, 1)});
    // The tile pointer taken from the mesh is used in each pass of the loop, so the mesh has to
    // outlive it.
    MeshPtr mesh = Load(set);
    const dtMeshTile* tile = mesh->tileAt(0);
    ASSERT_NE(nullptr, tile->header);
    for (const Case& c : cases)
    {
        // A square from x = 0 to 4 - gap (relative: -2 .. 2 - gap), z over the whole tile.
        HandSet hand;
        // With a gap of 0.011 the right edge ends up at x = 3.989, just too far from the side at 4
        // to be marked.
        const float right = 2.0f - c.gap;
        hand.vertices = {Vector3f(-2, 0, -2), Vector3f(-2, 0, 2), Vector3f(right, 0, 2), Vector3f(right, 0, -2)};
        hand.Add({0, 1, 2, 3}, 0, 1);
        int size = 0;
        BlockPtr data(BuildCarvedTileData(&size, hand.Input(), *tile, kCentre));
        ASSERT_NE(nullptr, data.get()) << c.gap;
        const Sections s = Read(data.get());
        // Edge 2 runs from (right, 2) to (right, -2): the maximum-x side.
        EXPECT_EQ(c.expected, s.polygons[0].neighbours[2]) << c.gap;
        // These three edges lie exactly on their sides whatever the gap, so their codes must hold
        // in every case.
        EXPECT_EQ(0x8004, s.polygons[0].neighbours[0]) << c.gap; // minimum x
        EXPECT_EQ(0x8002, s.polygons[0].neighbours[1]) << c.gap; // maximum z
        EXPECT_EQ(0x8006, s.polygons[0].neighbours[3]) << c.gap; // minimum z
    }
}

// A tile with three baked links keeps all three, their ends after the set's vertices and their
// polygons after the set's polygons; the mesh takes the block under the old reference.
TEST(NavMeshCarvedTile, ThreeBakedLinksAreKeptWithTheirEnds)
{
    const NavMeshSetup setup = MeshSetup();
    NavTileWriterTile grid = Grid(setup, 0, 0, 2, 2);
    // The third link ends at x = 5, outside the tile's 0 .. 4, so the stored sides are also
    // compared for a link that leaves the tile.
    const Vector3f ends[3][2] = {{Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 3.5f)},
                                 {Vector3f(0.5f, 0, 3.5f), Vector3f(3.5f, 0, 0.5f)},
                                 {Vector3f(1.5f, 0, 0.5f), Vector3f(5.0f, 0, 0.5f)}};
    for (int i = 0; i < 3; ++i)
    {
        NavTileWriterOffMeshLink link;
        link.start = ends[i][0];
        link.end = ends[i][1];
        // Distinct values, and a one-way link in the middle, reveal links that are swapped or
        // given each other's data.
        link.userValue = 100u + uint32_t(i);
        link.bidirectional = i != 1;
        grid.offMeshLinks.push_back(link);
    }
    const std::vector<uint8_t> set = WriteSet(setup, {grid});
    MeshPtr mesh = Load(set);
    const dtMeshTile* tile = mesh->tileAt(0);
    ASSERT_NE(nullptr, tile->header);
    ASSERT_EQ(3, tile->header->offMeshLinkCount);

    // Two triangles covering the tile.
    HandSet hand;
    hand.vertices = {Vector3f(-2, 0, -2), Vector3f(-2, 0, 2), Vector3f(2, 0, 2), Vector3f(2, 0, -2)};
    hand.Add({0, 1, 2}, 0, 1);
    hand.Add({0, 2, 3}, 3, 1);
    // The triangles share the diagonal between corners 0 and 2: edge 2 of the first and edge 0 of
    // the second. Neighbours are index + 1, so 2 names polygon 1 and 1 names polygon 0.
    hand.polygons[0].neighbours[2] = 2;
    hand.polygons[1].neighbours[0] = 1;
    int size = 0;
    // Held as a raw pointer because the mesh takes ownership further down through NavTileOwnsData;
    // a BlockPtr would free it a second time.
    unsigned char* data = BuildCarvedTileData(&size, hand.Input(), *tile, kCentre);
    ASSERT_NE(nullptr, data);
    const Sections s = Read(data);
    EXPECT_EQ(5, s.header->polygonCount);
    EXPECT_EQ(4 + 6, s.header->vertexCount);
    // One link slot per polygon edge, 3 + 3, and four for each of the three baked links: 18 in
    // total.
    EXPECT_EQ(3 + 3 + 4 * 3, s.header->maxLinkCount);
    EXPECT_EQ(2, s.header->detailMeshCount);
    EXPECT_EQ(0, s.header->boundsNodeCount);
    EXPECT_EQ(3, s.header->offMeshLinkCount);
    // Link polygons follow the two ground polygons, so the first one has index 2.
    EXPECT_EQ(2, s.header->offMeshBase);
    for (int i = 0; i < 3; ++i)
    {
        const NavPolygon& poly = s.polygons[2 + i];
        EXPECT_EQ(NavPolyOffMeshLink, poly.GetType());
        // Each link owns two vertices after the set's four: link 0 uses 4 and 5, link 2 uses 8 and
        // 9.
        EXPECT_EQ(4 + 2 * i, poly.vertices[0]);
        EXPECT_EQ(4 + 2 * i + 1, poly.vertices[1]);
        for (int k = 0; k < 3; ++k)
        {
            // Compared exactly: the ends are already in the mesh's coordinates, so they are copied
            // without adding the centre.
            EXPECT_EQ(ends[i][0][k], s.vertices[poly.vertices[0] * 3 + k]);
            EXPECT_EQ(ends[i][1][k], s.vertices[poly.vertices[1] * 3 + k]);
        }
        EXPECT_EQ(2 + i, s.links[i].polygon);
        EXPECT_EQ(100u + uint32_t(i), s.links[i].userValue);
        EXPECT_EQ(tile->offMeshLinks[i].side, s.links[i].side);
        EXPECT_EQ(tile->offMeshLinks[i].flags, s.links[i].flags);
    }

    // Read before the removal, because adding the new block under this same value is what keeps
    // references to the tile unchanged.
    const NavPolyRef reference = mesh->tileRef(tile);
    ASSERT_TRUE(NavStatusSucceeded(RemoveNavMeshTile(mesh.get(), reference, nullptr, nullptr)));
    NavPolyRef added = 0;
    ASSERT_TRUE(NavStatusSucceeded(AddNavMeshTile(mesh.get(), data, size, NavTileOwnsData, reference, &added)));
    EXPECT_EQ(reference, added);
    // Each link must have a reference again once the tile has been put back.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(0u, mesh->bakedLinkRef(0, i)) << i;
}

// Areas come from the source polygon, flags are 1 << area, and the header keeps the old tile's
// bounds and walkable values.
TEST(NavMeshCarvedTile, PolygonsTakeTheirSourceArea)
{
    const NavMeshSetup setup = MeshSetup();
    NavTileWriterTile grid = Grid(setup, 1, 0, 2, 1);
    grid.polygons[0].area = 3;
    // The highest area whose flag, 1 << 31, still fits in 32 bits.
    grid.polygons[1].area = 31;
    grid.walkableRadius = 0.25f;
    // Fills slot 0, so the tile under test sits at index 1 and at x = 1.
    NavTileWriterTile empty;
    empty.empty = true;
    const std::vector<uint8_t> set = WriteSet(setup, {empty, grid});
    MeshPtr mesh = Load(set);
    const dtMeshTile* tile = mesh->tileAt(1);
    ASSERT_NE(nullptr, tile->header);
    HandSet hand;
    hand.vertices = {Vector3f(-2, 0, -2), Vector3f(-2, 0, 2), Vector3f(0, 0, 2), Vector3f(0, 0, -2),
                     Vector3f(2, 0, 2), Vector3f(2, 0, -2)};
    hand.Add({0, 1, 2, 3}, 0, 0);
    hand.Add({3, 2, 4, 5}, 1, 0);
    // This tile spans x from 4 to 8, so its centre is at 6 rather than 2.
    const float centre[3] = {6.0f, 0.0f, 2.0f};
    int size = 0;
    BlockPtr data(BuildCarvedTileData(&size, hand.Input(), *tile, centre));
    ASSERT_NE(nullptr, data.get());
    const Sections s = Read(data.get());
    EXPECT_EQ(3, s.polygons[0].GetArea());
    EXPECT_EQ(8u, s.polygons[0].flags);
    EXPECT_EQ(31, s.polygons[1].GetArea());
    EXPECT_EQ(1u << 31, s.polygons[1].flags);
    EXPECT_EQ(NavPolyGround, s.polygons[1].GetType());
    EXPECT_EQ(0.25f, s.header->walkableRadius);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(tile->header->boundsMin[k], s.header->boundsMin[k]);
        EXPECT_EQ(tile->header->boundsMax[k], s.header->boundsMax[k]);
    }
    EXPECT_EQ(4.0f, s.vertices[0]); // -2 + centre 6
    EXPECT_EQ(8.0f, s.vertices[4 * 3]);
    EXPECT_EQ(1, s.header->x);
    EXPECT_EQ(NavSuccess, ValidateNavTileData(data.get(), size_t(size)));
}

// Without the height-mesh flag an unchanged polygon keeps its source's detail triangles; a carved
// one gets a fan with edge flags 4, +1 first, +16 last. With the flag every polygon keeps its
// source's triangles, corners moved by the change of vertex count, edge flags 0.
TEST(NavMeshCarvedTile, DetailMeshesByCarvedAndHeightMeshFlag)
{
    struct Case
    {
        uint32_t tileFlags;
        int32_t carved;
        // For a fan every triangle has 4, the first adds 1 and the last adds 16: a square gives 5,
        // 20 and a pentagon 5, 4, 20.
        uint16_t expectedExtra[3];
        int expectedTriangles;
    } cases[] = {
        {0, 0, {4 + 1, 4 + 16, 0}, 2},      // the writer's fan of the source square
        {0, 1, {4 + 1, 4, 4 + 16}, 3},      // a fan of the pentagon
        {NavTileHeightMesh, 1, {0, 0, 0}, 2}, // the source's two triangles, flags cleared
    };
    const NavMeshSetup setup = MeshSetup();
    for (const Case& c : cases)
    {
        NavTileWriterTile grid = Grid(setup, 0, 0, 1, 1);
        grid.tileFlags = c.tileFlags;
        const std::vector<uint8_t> set = WriteSet(setup, {grid});
        MeshPtr mesh = Load(set);
        const dtMeshTile* tile = mesh->tileAt(0);
        ASSERT_NE(nullptr, tile->header);
        HandSet hand;
        // The fifth vertex lies beyond the side z = -2, which keeps the pentagon convex. The
        // square leaves it unused.
        hand.vertices = {Vector3f(-2, 0, -2), Vector3f(-2, 0, 2), Vector3f(2, 0, 2), Vector3f(2, 0, -2),
                         Vector3f(0, 0, -2.5f)};
        if (c.carved)
            hand.Add({0, 1, 2, 3, 4}, 0, 1);
        else
            hand.Add({0, 1, 2, 3}, 0, 0);
        int size = 0;
        BlockPtr data(BuildCarvedTileData(&size, hand.Input(), *tile, kCentre));
        if (c.tileFlags != 0)
        {
            // The source's fan names polygon corners 0..3; moved by +1 they stay inside 0..4.
            ASSERT_NE(nullptr, data.get());
            const Sections s = Read(data.get());
            ASSERT_EQ(c.expectedTriangles, s.detailMeshes[0].triangleCount);
            // The source has 4 corners and the carved polygon 5, so each corner index moves by 5 -
            // 4 = 1.
            for (int t = 0; t < c.expectedTriangles; ++t)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(tile->detailTris[t].corners[k] + 1, s.detailTriangles[t].corners[k]);
            continue;
        }
        ASSERT_NE(nullptr, data.get());
        const Sections s = Read(data.get());
        ASSERT_EQ(c.expectedTriangles, s.detailMeshes[0].triangleCount) << c.carved;
        // The fan uses the polygon's own corners, so no detail vertices are needed.
        EXPECT_EQ(0, s.detailMeshes[0].vertexCount);
        for (int t = 0; t < c.expectedTriangles; ++t)
            EXPECT_EQ(c.expectedExtra[t], s.detailTriangles[t].extra) << c.carved << " " << t;
        EXPECT_EQ(NavSuccess, ValidateNavTileData(data.get(), size_t(size)));
    }
}

// Input that names what is not there gives no block.
TEST(NavMeshCarvedTile, BadInputGivesNoData)
{
    enum Fault
    {
        VertexOutOfRange,
        NeighbourOutOfRange,
        SourceNegative,
        SourceIsLinkPolygon,
        TwoCorners,
    };
    const Fault faults[] = {VertexOutOfRange, NeighbourOutOfRange, SourceNegative, SourceIsLinkPolygon, TwoCorners};
    const NavMeshSetup setup = MeshSetup();
    NavTileWriterTile grid = Grid(setup, 0, 0, 1, 1);
    NavTileWriterOffMeshLink link;
    link.start = Vector3f(1, 0, 1);
    link.end = Vector3f(3, 0, 3);
    grid.offMeshLinks.push_back(link);
    const std::vector<uint8_t> set = WriteSet(setup, {grid});
    MeshPtr mesh = Load(set);
    const dtMeshTile* tile = mesh->tileAt(0);
    ASSERT_NE(nullptr, tile->header);
    for (Fault fault : faults)
    {
        // Built afresh for each fault, so every input is valid but for the one thing changed
        // below.
        HandSet hand;
        hand.vertices = {Vector3f(-2, 0, -2), Vector3f(-2, 0, 2), Vector3f(2, 0, 2)};
        hand.Add({0, 1, 2}, 0, 1);
        switch (fault)
        {
        // The set has three vertices, so index 3 is the first one past the end.
        case VertexOutOfRange: hand.polygons[0].vertices[2] = 3; break;
        // Stored as index + 1, so 2 names polygon 1, while the set holds only polygon 0.
        case NeighbourOutOfRange: hand.polygons[0].neighbours[1] = 2; break;
        case SourceNegative: hand.sources[0] = -1; break;
        // Polygon 1 does exist in the old tile, but it is the baked link's polygon, which has no
        // ground area to carve from.
        case SourceIsLinkPolygon: hand.sources[0] = 1; break;
        case TwoCorners: hand.polygons[0].vertexCount = 2; break;
        }
        // A non-zero start shows that a failed build sets the size to 0 itself.
        int size = 7;
        unsigned char* data = BuildCarvedTileData(&size, hand.Input(), *tile, kCentre);
        EXPECT_EQ(nullptr, data) << fault;
        EXPECT_EQ(0, size) << fault;
        // EXPECT_EQ lets the loop go on after a mismatch, so a block returned against expectation
        // is still released.
        NavFree(data);
    }
}
} // namespace navcarvedtiletest
