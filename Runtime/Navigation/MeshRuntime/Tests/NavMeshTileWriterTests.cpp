/*
 * Checks what NavMeshTileWriter stores in a tile and in a tile set. Tests describe a tile, mostly
 * with MakeGridTile, write it to bytes and compare the fields through TileView; set entries are
 * read back with NavMeshTileSetReader. The expected numbers rest on two conventions: edges follow
 * the polygon's vertex order, and link polygons with their vertices come after the ground ones.
 * The last test spoils one thing at a time in a good description and expects a refusal with no
 * output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navformat.h"

namespace navmeshtilewriter_tests
{
using namespace navformattest;

TEST(NavMeshTileWriterTest, NeighbourAndBorderCodesOfAFullCell)
{
    // 2 x 2 unit squares filling a cell of side 2 at (1, 0): every outer edge is a border.
    const NavMeshSetup setup = MakeSetup(2.0f);
    std::vector<uint8_t> data = WriteTileOrDie(setup, MakeGridTile(setup, 1, 0, 2, 2, 1.0f));
    ASSERT_FALSE(data.empty());
    TileView t(data);
    // Edges per polygon: -x, +z, +x, -z. Polygons row by row from the minimum corner.
    const uint16_t expected[4][4] = {
        {0x8004, 3, 2, 0x8006},
        {1, 4, 0x8000, 0x8006},
        {0x8004, 0x8002, 4, 1},
        {3, 0x8002, 0x8000, 2},
    };
    // Codes from 0x8000 up mark a border, with the side added: 0 for +x, 2 for +z, 4 for -x, 6 for
    // -z. Smaller codes are the neighbour's index plus one. Polygon 0 thus has a border at -x,
    // polygon 2 stored as 3, polygon 1 stored as 2, and a border at -z.
    for (int p = 0; p < 4; ++p)
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(t.polygons[p].neighbours[e], expected[p][e]) << p << " " << e;
    // Cell 1 times a side of 2 puts the tile's minimum x at 2.
    EXPECT_EQ(t.header->boundsMin[0], 2.0f);
    EXPECT_EQ(t.header->boundsMax[0], 4.0f);
    EXPECT_EQ(t.header->boundsMin[2], 0.0f);
    EXPECT_EQ(t.header->boundsMax[2], 2.0f);
    // One link slot per polygon edge: 4 * 4 = 16.
    EXPECT_EQ(t.header->maxLinkCount, 16);
    EXPECT_EQ(t.header->x, 1);
    EXPECT_EQ(t.header->offMeshBase, 4);
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_EQ(t.polygons[p].firstLink, NavNoLink);
        EXPECT_EQ(t.polygons[p].GetType(), NavPolyGround);
    }
}

TEST(NavMeshTileWriterTest, BorderMarkWithinOneCentimetre)
{
    struct Case
    {
        float inset;
        uint16_t code;
    };
    // The tolerance works on both sides of the cell's edge: -0.009 lies outside the cell and still
    // counts. At 0.011 the edge misses by a millimetre and gets 0, meaning neither border nor
    // neighbour.
    const Case cases[] = {{0.0f, 0x8000}, {0.009f, 0x8000}, {0.011f, 0}, {-0.009f, 0x8000}};
    const NavMeshSetup setup = MakeSetup(2.0f);
    for (const Case& c : cases)
    {
        NavTileWriterTile tile = MakeGridTile(setup, 0, 0, 1, 1, 1.0f);
        // Move the square's +x edge to the cell's maximum x, minus the inset.
        tile.vertices[1].x = tile.vertices[3].x = 2.0f - c.inset;
        std::vector<uint8_t> data = WriteTileOrDie(setup, tile);
        ASSERT_FALSE(data.empty());
        // Edge 2 is the +x edge, the one that was moved.
        EXPECT_EQ(TileView(data).polygons[0].neighbours[2], c.code) << c.inset;
    }
}

TEST(NavMeshTileWriterTest, DetailFanPerGroundPolygon)
{
    const NavMeshSetup setup = MakeSetup(10.0f);
    NavTileWriterTile tile;
    tile.vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 2), Vector3f(2, 0, 2),
                     Vector3f(3, 0, 1), Vector3f(3, 0, 0)};
    NavTileWriterPolygon hexagon;
    const uint16_t all[6] = {0, 1, 2, 3, 4, 5};
    std::memcpy(hexagon.vertices, all, sizeof all);
    hexagon.vertexCount = 6;
    NavTileWriterPolygon triangle;
    // The triangle reuses three hexagon corners. Its first edge runs from 0 to 5, against the
    // hexagon's last edge, which runs from 5 to 0.
    triangle.vertices[0] = 0;
    triangle.vertices[1] = 5;
    triangle.vertices[2] = 4;
    triangle.vertexCount = 3;
    tile.polygons = {hexagon, triangle};
    std::vector<uint8_t> data = WriteTileOrDie(setup, tile);
    ASSERT_FALSE(data.empty());
    TileView t(data);
    ASSERT_EQ(t.header->detailMeshCount, 2);
    // The fans use only the polygons' own corners, so no detail vertices are stored. A polygon of
    // n corners gives n - 2 triangles, here 4 + 1 = 5.
    EXPECT_EQ(t.header->detailVertexCount, 0);
    EXPECT_EQ(t.header->detailTriangleCount, 5);
    EXPECT_EQ(t.detailMeshes[0].triangleBase, 0u);
    EXPECT_EQ(t.detailMeshes[0].triangleCount, 4);
    EXPECT_EQ(t.detailMeshes[1].triangleBase, 4u);
    EXPECT_EQ(t.detailMeshes[1].triangleCount, 1);
    // Corners (0, k+1, k+2); edge flags 4, plus 1 on the first, plus 16 on the last.
    const uint16_t expected[5][4] = {{0, 1, 2, 5}, {0, 2, 3, 4}, {0, 3, 4, 4}, {0, 4, 5, 20}, {0, 1, 2, 21}};
    // The flags sit two bits apart, one pair per triangle edge, and mark edges on the polygon's
    // outline. The middle edge of a fan triangle is always on it (4), the first edge only in the
    // first triangle (1), the last edge only in the last (16). A lone triangle has all three: 1 +
    // 4 + 16 = 21.
    for (int i = 0; i < 5; ++i)
    {
        const NavDetailTriangle& tri = t.detailTriangles[i];
        EXPECT_EQ(tri.corners[0], expected[i][0]) << i;
        EXPECT_EQ(tri.corners[1], expected[i][1]) << i;
        EXPECT_EQ(tri.corners[2], expected[i][2]) << i;
        EXPECT_EQ(tri.extra, expected[i][3]) << i;
    }
    // Two polygons sharing the 0-5 edge in opposite directions are neighbours.
    EXPECT_EQ(t.polygons[0].neighbours[5], 2);
    EXPECT_EQ(t.polygons[1].neighbours[0], 1);
}

TEST(NavMeshTileWriterTest, BoundsTreeIsDepthFirstWithEscapes)
{
    const NavMeshSetup setup = MakeSetup(8.0f);
    NavTileWriterTile tile = MakeGridTile(setup, 0, 0, 5, 3, 1.0f);
    // Far below and far beyond the cell: quantized values saturate to 0 and 65535 rather than wrap.
    tile.vertices[0].y = -100.0f;
    tile.vertices.back().x = 1e7f;
    std::vector<uint8_t> data = WriteTileOrDie(setup, tile);
    ASSERT_FALSE(data.empty());
    TileView t(data);
    const int n = 15;
    // A binary tree over 15 leaves has 14 inner nodes, 29 in all.
    ASSERT_EQ(t.header->boundsNodeCount, 2 * n - 1);
    // A multiset keeps duplicates, so the count check after the walk catches a polygon held by two
    // leaves as well as a missing one.
    std::multiset<int32_t> leaves;
    // Walking with escapes visits each node's subtree inside it; children lie within their parent.
    std::function<int(int)> walk = [&](int i) -> int {
        const NavBoundsNode& node = t.boundsNodes[i];
        // An index of 0 or more marks a leaf and names its polygon. A negative index is minus the
        // number of nodes in the subtree, the node itself included, so an inner node over two
        // leaves holds -3.
        if (node.index >= 0)
        {
            leaves.insert(node.index);
            return 1;
        }
        const int escape = -node.index;
        int used = 1;
        // The first child follows its parent directly, and each further child starts where the
        // previous subtree ends. The count starts at 1 for the node itself.
        while (used < escape)
        {
            const NavBoundsNode& child = t.boundsNodes[i + used];
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_LE(node.boundsMin[k], child.boundsMin[k]);
                EXPECT_GE(node.boundsMax[k], child.boundsMax[k]);
            }
            used += walk(i + used);
        }
        // A child's subtree reaching past its parent's would push the count beyond the escape.
        EXPECT_EQ(used, escape);
        return escape;
    };
    EXPECT_EQ(walk(0), 2 * n - 1);
    for (int p = 0; p < n; ++p)
        EXPECT_EQ(leaves.count(p), 1u) << p;
    EXPECT_EQ(t.boundsNodes[0].boundsMin[1], 0);
    // The tile's minimum follows its lowest vertex down to -100, and quantized values are relative
    // to that minimum, which is why the root's minimum y is 0.
    EXPECT_EQ(t.header->boundsMin[1], -100.0f);
    // 1e7 metres at 10 per metre is 100000000, far above 16 bits. Wrapping would give 57600 and
    // shrink the root's box to less than its contents.
    EXPECT_EQ(t.boundsNodes[0].boundsMax[0], 65535);
    // Quantized by the factor relative to the tile minimum: polygon 1 spans x 1..2 m at 10 per metre.
    for (int i = 0; i < t.header->boundsNodeCount; ++i)
        if (t.boundsNodes[i].index == 1)
        {
            EXPECT_EQ(t.boundsNodes[i].boundsMin[0], 10);
            EXPECT_EQ(t.boundsNodes[i].boundsMax[0], 20);
        }
}

TEST(NavMeshTileWriterTest, OffMeshLinksComeLastWithTheirEnds)
{
    const NavMeshSetup setup = MakeSetup(2.0f);
    struct Case
    {
        Vector3f end;
        uint8_t side;
    };
    // The side tells where the end lies relative to the cell, which spans 0 to 2 on x and z: 0xFF
    // inside, 0 beyond +x, 1 beyond both +x and +z, 4 beyond -x, 6 beyond -z.
    const Case cases[] = {
        {Vector3f(1.5f, 0, 1.5f), 0xFF}, {Vector3f(2.5f, 0, 1.0f), 0}, {Vector3f(2.5f, 0, 2.5f), 1},
        {Vector3f(1.0f, 0, -0.5f), 6},   {Vector3f(-0.5f, 0, 1.0f), 4},
    };
    NavTileWriterTile tile = MakeGridTile(setup, 0, 0, 2, 2, 1.0f);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        NavTileWriterOffMeshLink link;
        link.start = Vector3f(0.5f, 0.1f * i, 0.5f);
        link.end = cases[i].end;
        link.radius = 0.25f;
        link.costOverride = i == 0 ? 7.0f : -1.0f;
        link.area = 3;
        link.polygonFlags = 8;
        link.bidirectional = i % 2 == 0;
        link.userValue = 100 + uint32_t(i);
        tile.offMeshLinks.push_back(link);
    }
    std::vector<uint8_t> data = WriteTileOrDie(setup, tile);
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(ValidateNavTileData(data.data(), data.size()), NavSuccess);
    TileView t(data);
    const int ground = 4, groundVertices = 9, links = 5;
    EXPECT_EQ(t.header->polygonCount, ground + links);
    EXPECT_EQ(t.header->vertexCount, groundVertices + 2 * links);
    EXPECT_EQ(t.header->offMeshLinkCount, links);
    EXPECT_EQ(t.header->offMeshBase, ground);
    // One slot per ground edge and four per link polygon: 16 + 20 = 36.
    EXPECT_EQ(t.header->maxLinkCount, 4 * ground + 4 * links);
    // Link polygons get no detail mesh, so the count stops at the ground polygons.
    EXPECT_EQ(t.header->detailMeshCount, ground);
    for (int i = 0; i < links; ++i)
    {
        const NavPolygon& poly = t.polygons[ground + i];
        const NavBakedOffMeshLink& link = t.offMeshLinks[i];
        EXPECT_EQ(poly.GetType(), NavPolyOffMeshLink);
        EXPECT_EQ(poly.GetArea(), 3);
        EXPECT_EQ(poly.flags, 8u);
        EXPECT_EQ(poly.vertexCount, 2);
        // Each link owns two vertices, start then end, behind the nine of the grid: link 3 uses 15
        // and 16.
        EXPECT_EQ(poly.vertices[0], groundVertices + 2 * i);
        EXPECT_EQ(poly.vertices[1], groundVertices + 2 * i + 1);
        // Vertices are a flat float array, three to a vertex, so the index is multiplied by 3 and
        // y is one further on.
        EXPECT_EQ(t.vertices[poly.vertices[1] * 3], cases[i].end.x);
        EXPECT_EQ(t.vertices[poly.vertices[0] * 3 + 1], link.start[1]);
        EXPECT_EQ(link.polygon, ground + i);
        EXPECT_EQ(link.side, cases[i].side) << i;
        EXPECT_EQ(link.flags, i % 2 == 0 ? NavOffMeshBidirectional : 0);
        EXPECT_EQ(link.radius, 0.25f);
        EXPECT_EQ(link.costOverride, i == 0 ? 7.0f : -1.0f);
        EXPECT_EQ(link.userValue, 100u + i);
    }
}

TEST(NavMeshTileWriterTest, TileSetEntriesUnderSaltOneReferences)
{
    NavTileSetWriterInput input;
    input.setup = MakeSetup(2.0f, 1024, 4096);
    for (int i = 0; i < 4; ++i)
        input.tiles.push_back(MakeGridTile(input.setup, i, 0, 1, 1, 1.0f));
    // The empty flag wins over the polygons still in the description: the entry is written with
    // reference 0 and no data.
    input.tiles[2].empty = true;
    std::vector<uint8_t> blob;
    ASSERT_EQ(NavMeshTileWriter::WriteTileSet(input, blob), NavSuccess);
    NavMeshTileSetReader reader;
    ASSERT_EQ(reader.Open(blob.data(), blob.size()), NavSuccess);
    EXPECT_EQ(std::memcmp(&reader.GetSetup(), &input.setup, sizeof(NavMeshSetup)), 0);
    // 1024 tiles and 4096 polygons take 10 and 12 bits, so the salt starts at bit 22 and the tile
    // index at bit 12. Entry 3 becomes 4194304 + 12288 = 4206592, its index unaffected by the
    // empty entry before it.
    const NavPolyRef expected[] = {1u << 22, (1u << 22) | (1u << 12), 0, (1u << 22) | (3u << 12)};
    // Out of order too: the reader walks back from the start when asked for an earlier entry.
    for (int i : {0, 1, 2, 3, 1, 3, 0})
    {
        NavMeshTileSetEntry entry;
        ASSERT_TRUE(reader.GetEntry(i, &entry));
        EXPECT_EQ(entry.reference, expected[i]) << i;
        EXPECT_EQ(entry.dataSize == 0, i == 2) << i;
    }
}

TEST(NavMeshTileWriterTest, RefusesDescriptionsTheReaderWouldRefuse)
{
    const NavMeshSetup good = MakeSetup(2.0f);
    struct Case
    {
        const char* name;
        // Receives both the setup and the tile, since either can make the description
        // unacceptable.
        std::function<void(NavMeshSetup&, NavTileWriterTile&)> corrupt;
    };
    // The single square has vertices 0 to 3, so index 4 is the first one out of range. 0x8000
    // polygons are too many because the last, index 32767, would have the neighbour code 0x8000,
    // which already means a border at +x.
    const Case cases[] = {
        {"vertex index", [](NavMeshSetup&, NavTileWriterTile& t) { t.polygons[0].vertices[1] = 4; }},
        {"2 vertices", [](NavMeshSetup&, NavTileWriterTile& t) { t.polygons[0].vertexCount = 2; }},
        {"7 vertices", [](NavMeshSetup&, NavTileWriterTile& t) { t.polygons[0].vertexCount = 7; }},
        {"area 32", [](NavMeshSetup&, NavTileWriterTile& t) { t.polygons[0].area = 32; }},
        {"link area 32", [](NavMeshSetup&, NavTileWriterTile& t) { t.offMeshLinks.resize(1); t.offMeshLinks[0].area = 32; }},
        {"negative link radius", [](NavMeshSetup&, NavTileWriterTile& t) { t.offMeshLinks.resize(1); t.offMeshLinks[0].radius = -1; }},
        {"NaN vertex", [](NavMeshSetup&, NavTileWriterTile& t) { t.vertices[2].z = std::nanf(""); }},
        {"zero tile width", [](NavMeshSetup& s, NavTileWriterTile&) { s.tileWidth = 0; }},
        {"too many polygons", [](NavMeshSetup&, NavTileWriterTile& t) { t.polygons.resize(0x8000, t.polygons[0]); }},
    };
    for (const Case& c : cases)
    {
        NavMeshSetup setup = good;
        NavTileWriterTile tile = MakeGridTile(setup, 0, 0, 1, 1, 1.0f);
        c.corrupt(setup, tile);
        // Filled beforehand, so the emptiness check shows that a refused write clears the old
        // contents of the output.
        std::vector<uint8_t> out(3, 1);
        EXPECT_EQ(NavMeshTileWriter::WriteTile(setup, tile, out), NavFailure | NavInvalidParam) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
}
} // namespace
