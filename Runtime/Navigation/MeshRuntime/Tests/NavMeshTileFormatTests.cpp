/*
 * Checks how a serialized tile set and the tile blocks inside it are opened, validated and
 * addressed. Good bytes come from NavMeshTileWriter through the two helpers, and the refusal tests
 * damage a copy of them. The path runs from NavMeshTileSetReader::Open through GetEntry to
 * ValidateNavTileData on one entry's bytes, so a container is judged before the tiles in it.
 * TileView reads or alters fields in place inside a byte vector. The last test pins the bit layout
 * of polygon references, which the entry checks rely on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"
#include "Runtime/Navigation/MeshRuntime/Tests/NavTestSupport-navformat.h"

namespace
{
using namespace navformattest;

// Four unit squares plus one link from the centre of square 0 to the centre of square 3. The
// squares take polygon indices 0 to 3, so the link becomes polygon 4. The corruption cases below
// use polygons[4] and offMeshLinks[0] on that footing, so a different grid or a second link means
// revisiting their numbers.
NavTileWriterTile LinkedGridTile(const NavMeshSetup& setup)
{
    NavTileWriterTile tile = MakeGridTile(setup, 0, 0, 2, 2, 1.0f);
    NavTileWriterOffMeshLink link;
    link.start = Vector3f(0.5f, 0, 0.5f);
    link.end = Vector3f(1.5f, 0, 1.5f);
    tile.offMeshLinks.push_back(link);
    return tile;
}

// Tiles must be built from the default MakeSetup(), because that is the setup stored in the set.
// EXPECT is used since a gtest ASSERT cannot return from a function with a result; a failed write
// is recorded and the caller gets the blob as WriteTileSet left it.
std::vector<uint8_t> SetWithTiles(const std::vector<NavTileWriterTile>& tiles)
{
    NavTileSetWriterInput input;
    input.setup = MakeSetup();
    input.tiles = tiles;
    std::vector<uint8_t> blob;
    EXPECT_EQ(NavMeshTileWriter::WriteTileSet(input, blob), NavSuccess);
    return blob;
}

// ---- container ----

TEST(NavMeshTileSetReaderTest, EmptySetOpens)
{
    const std::vector<uint8_t> blob = SetWithTiles({});
    // Without tiles there are no entry heads either, so the blob is exactly the set header.
    ASSERT_EQ(blob.size(), NavMeshSetHeaderSize);
    NavMeshTileSetReader reader;
    EXPECT_EQ(reader.Open(blob.data(), blob.size()), NavSuccess);
    EXPECT_EQ(reader.GetTileCount(), 0);
    NavMeshTileSetEntry entry;
    EXPECT_FALSE(reader.GetEntry(0, &entry));
}

TEST(NavMeshTileSetReaderTest, EmptyEntryBetweenTwoTilesIsSteppedOver)
{
    const NavMeshSetup setup = MakeSetup();
    NavTileWriterTile empty;
    empty.empty = true;
    const std::vector<uint8_t> blob =
        SetWithTiles({MakeGridTile(setup, 0, 0, 1, 1, 1.0f), empty, MakeGridTile(setup, 1, 0, 2, 1, 1.0f)});
    NavMeshTileSetReader reader;
    ASSERT_EQ(reader.Open(blob.data(), blob.size()), NavSuccess);
    ASSERT_EQ(reader.GetTileCount(), 3);
    // Limits of 16 tiles and 256 polygons give 4 tile bits and 8 polygon bits. With salt 1 the
    // third entry's reference is (1 << 12) | (2 << 8) = 0x1200: the tile field is the index in the
    // set, gap included, not the cell x of 1.
    const NavRefBits bits = ComputeNavRefBits(16, 256);
    const int expectedPolygons[] = {1, 0, 2};
    for (int32_t n = 0; n < 3; ++n)
    {
        NavMeshTileSetEntry entry;
        ASSERT_TRUE(reader.GetEntry(n, &entry));
        if (n == 1)
        {
            // An empty entry is a head with reference 0 and no bytes, so there is nothing to
            // validate. It still counts as an entry and holds its index.
            EXPECT_EQ(entry.reference, 0u);
            EXPECT_EQ(entry.dataSize, 0);
            continue;
        }
        EXPECT_EQ(entry.reference, EncodeNavPolyRef(bits, 1, uint32_t(n), 0));
        std::vector<uint8_t> copy(entry.data, entry.data + entry.dataSize);
        EXPECT_EQ(ValidateNavTileData(copy.data(), copy.size()), NavSuccess);
        EXPECT_EQ(TileView(copy).header->polygonCount, expectedPolygons[n]);
    }
}

TEST(NavMeshTileSetReaderTest, RefusesBadContainers)
{
    // One tile only, so the blob is a set header, one entry head and that tile's bytes. That is
    // why a count of 2 or the loss of the last byte is an error below.
    const std::vector<uint8_t> good = SetWithTiles({MakeGridTile(MakeSetup(), 0, 0, 1, 1, 1.0f)});
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> corrupt;
        NavStatus expected;
    };
    // Offsets count from the start of the blob: version at 4, tile count at 8, origin from 12,
    // tile width at 24, and at 44 the byte size in the first entry's head. memcpy avoids any
    // alignment demand on the target.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto putFloat = [](std::vector<uint8_t>& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); };
    const Case cases[] = {
        {"bytes MSET", [](std::vector<uint8_t>& b) { std::memcpy(b.data(), "MSET", 4); }, NavFailure | NavWrongMagic},
        {"version 2", [&](std::vector<uint8_t>& b) { put32(b, 4, 2); }, NavFailure | NavWrongVersion},
        {"shorter than its header", [](std::vector<uint8_t>& b) { b.resize(20); }, NavFailure | NavInvalidParam},
        {"too short for the magic", [](std::vector<uint8_t>& b) { b.resize(3); }, NavFailure | NavInvalidParam},
        {"negative count", [&](std::vector<uint8_t>& b) { put32(b, 8, uint32_t(-1)); }, NavFailure | NavInvalidParam},
        {"count beyond the blob", [&](std::vector<uint8_t>& b) { put32(b, 8, 0x7FFFFFFF); }, NavFailure | NavInvalidParam},
        {"second entry head missing", [&](std::vector<uint8_t>& b) { put32(b, 8, 2); }, NavFailure | NavInvalidParam},
        {"entry past the blob", [](std::vector<uint8_t>& b) { b.pop_back(); }, NavFailure | NavInvalidParam},
        {"negative entry size", [&](std::vector<uint8_t>& b) { put32(b, 44, uint32_t(-8)); }, NavFailure | NavInvalidParam},
        {"zero tile width", [&](std::vector<uint8_t>& b) { putFloat(b, 24, 0.0f); }, NavFailure | NavInvalidParam},
        {"NaN origin", [&](std::vector<uint8_t>& b) { putFloat(b, 12, std::nanf("")); }, NavFailure | NavInvalidParam},
    };
    for (const Case& c : cases)
    {
        // A fresh copy per case keeps one case's damage out of the next.
        std::vector<uint8_t> blob = good;
        c.corrupt(blob);
        NavMeshTileSetReader reader;
        EXPECT_EQ(reader.Open(blob.data(), blob.size()), c.expected) << c.name;
        // A refused Open must leave the reader without tiles, even where the count field itself is
        // intact, as in the bad magic case.
        EXPECT_EQ(reader.GetTileCount(), 0) << c.name;
    }
    // "TESM" in the bytes is the valid magic.
    EXPECT_EQ(std::memcmp(good.data(), "TESM", 4), 0);
    NavMeshTileSetReader reader;
    EXPECT_EQ(reader.Open(good.data(), good.size()), NavSuccess);
    EXPECT_EQ(reader.Open(nullptr, 0), NavFailure | NavInvalidParam);
}

// ---- tile data ----

TEST(NavTileDataTest, WriterTilesValidateWithAndWithoutTree)
{
    const NavMeshSetup setup = MakeSetup();
    for (bool tree : {true, false})
    {
        NavTileWriterTile tile = LinkedGridTile(setup);
        tile.boundsTree = tree;
        std::vector<uint8_t> data = WriteTileOrDie(setup, tile);
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(ValidateNavTileData(data.data(), data.size()), NavSuccess) << tree;
        // A tile without a tree has a node count of 0 and is otherwise still valid.
        EXPECT_EQ(TileView(data).header->boundsNodeCount != 0, tree);
        // The section sizes derived from the header must add up to the whole block, with no bytes
        // left over.
        EXPECT_EQ(TileView(data).sections.totalSize, data.size());
    }
}

TEST(NavTileDataTest, RefusesCorruptTiles)
{
    const NavMeshSetup setup = MakeSetup();
    const std::vector<uint8_t> good = WriteTileOrDie(setup, LinkedGridTile(setup));
    ASSERT_FALSE(good.empty());
    const NavStatus invalid = NavFailure | NavInvalidParam;
    struct Case
    {
        const char* name;
        std::function<void(TileView&)> corrupt;
        NavStatus expected;
    };
    // The numbers follow from four squares and one link polygon. A neighbour code is a polygon
    // index plus one, so offMeshBase + 1 = 5 names link polygon 4. The squares have 4 * 2 = 8
    // detail triangles, so base 7 with a count of 2 ends at 9, one too far. No detail vertices are
    // stored, so a square's corners run from 0 to 3. Bounds leaves must name ground polygons, so
    // leaf 4 fails. INT32_MIN has its own case because its negation does not fit in 32 bits.
    const Case cases[] = {
        {"magic", [](TileView& t) { t.header->magic = 0x56414E44; }, NavFailure | NavWrongMagic},
        {"version 12", [](TileView& t) { t.header->version = 12; }, NavFailure | NavWrongVersion},
        {"counts need more bytes", [](TileView& t) { t.header->maxLinkCount += 1; }, invalid},
        {"huge count", [](TileView& t) { t.header->detailTriangleCount = INT32_MAX; }, invalid},
        {"negative count", [](TileView& t) { t.header->vertexCount = -1; }, invalid},
        {"vertex index", [](TileView& t) { t.polygons[0].vertices[2] = uint16_t(t.header->vertexCount); }, invalid},
        {"neighbour index", [](TileView& t) { t.polygons[0].neighbours[1] = 5; }, invalid},
        {"neighbour is a link polygon", [](TileView& t) { t.polygons[0].neighbours[1] = uint16_t(t.header->offMeshBase + 1); }, invalid},
        {"border side 8", [](TileView& t) { t.polygons[0].neighbours[0] = NavExternalEdge | 8; }, invalid},
        {"border high bits", [](TileView& t) { t.polygons[0].neighbours[0] = NavExternalEdge | 0x100 | 4; }, invalid},
        {"area 32", [](TileView& t) { t.polygons[1].SetArea(32); }, invalid},
        {"area 63", [](TileView& t) { t.polygons[1].SetArea(63); }, invalid},
        {"type 2", [](TileView& t) { t.polygons[1].SetType(2); }, invalid},
        {"ground polygon typed link", [](TileView& t) { t.polygons[1].SetType(NavPolyOffMeshLink); }, invalid},
        {"7 vertices", [](TileView& t) { t.polygons[1].vertexCount = 7; }, invalid},
        {"2-vertex ground polygon", [](TileView& t) { t.polygons[1].vertexCount = 2; }, invalid},
        {"link polygon of 3", [](TileView& t) { t.polygons[4].vertexCount = 3; }, invalid},
        {"off-mesh base", [](TileView& t) { t.header->offMeshBase = 3; }, invalid},
        {"negative off-mesh base", [](TileView& t) { t.header->offMeshBase = -1; }, invalid},
        {"too few detail meshes", [](TileView& t) { t.header->detailMeshCount = 3; }, invalid},
        {"detail vertex range", [](TileView& t) { t.detailMeshes[2].vertexCount = 1; }, invalid},
        {"detail triangle range", [](TileView& t) { t.detailMeshes[3].triangleBase = 7; }, invalid},
        {"detail corner", [](TileView& t) { t.detailTriangles[0].corners[2] = 4; }, invalid},
        {"bounds leaf", [](TileView& t) { t.boundsNodes[t.header->boundsNodeCount - 1].index = 4; }, invalid},
        {"bounds escape", [](TileView& t) { t.boundsNodes[0].index = -(t.header->boundsNodeCount + 1); }, invalid},
        {"bounds escape INT_MIN", [](TileView& t) { t.boundsNodes[0].index = INT32_MIN; }, invalid},
        {"link polygon index", [](TileView& t) { t.offMeshLinks[0].polygon = 0; }, invalid},
        {"link side 8", [](TileView& t) { t.offMeshLinks[0].side = 8; }, invalid},
        {"link NaN radius", [](TileView& t) { t.offMeshLinks[0].radius = std::nanf(""); }, invalid},
        {"NaN vertex", [](TileView& t) { t.vertices[4] = std::numeric_limits<float>::infinity(); }, invalid},
        {"NaN quantization", [](TileView& t) { t.header->boundsQuantization = std::nanf(""); }, invalid},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data = good;
        // The view points into data, so data must not be resized or replaced while a case edits
        // through it.
        TileView view(data);
        c.corrupt(view);
        EXPECT_EQ(ValidateNavTileData(data.data(), data.size()), c.expected) << c.name;
    }
    // Carried as stored: the user value and the fourth detail value are not checked.
    std::vector<uint8_t> data = good;
    TileView view(data);
    view.header->userValue = 0xDEADBEEF;
    view.detailTriangles[0].extra = 0xFFFF;
    EXPECT_EQ(ValidateNavTileData(data.data(), data.size()), NavSuccess);
    // The eleven vertices alone take 132 bytes, so 50 bytes cannot hold the tile the header
    // describes.
    EXPECT_EQ(ValidateNavTileData(data.data(), 50), invalid);
    // The shift displaces the magic as well; getting NavInvalidParam and not NavWrongMagic shows
    // that the block itself is checked before its magic is read.
    EXPECT_EQ(ValidateNavTileData(data.data() + 2, data.size() - 2), invalid); // misaligned block
}

TEST(NavTileDataTest, AnyCorruptByteGivesAStatusNotACrash)
{
    // Every byte of a set holding a linked, tree-carrying tile, overwritten in turn: the reader and
    // the tile checks answer with a status and stay inside the blob (the sanitizers watch).
    const NavMeshSetup setup = MakeSetup();
    const std::vector<uint8_t> good = SetWithTiles({LinkedGridTile(setup)});
    // Each byte is tried with all bits set, with the top bit alone and with zero. Where the value
    // equals the byte already there the tile stays valid, so success has to be an accepted answer
    // too.
    for (size_t at = 0; at < good.size(); ++at)
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x00)})
        {
            std::vector<uint8_t> blob = good;
            blob[at] = value;
            NavMeshTileSetReader reader;
            const NavStatus opened = reader.Open(blob.data(), blob.size());
            NavMeshTileSetEntry entry;
            // The order matters: entry is meaningful only after the set has opened and GetEntry
            // has found it. An entry whose size has become 0 has no tile to check.
            if (NavStatusFailed(opened) || !reader.GetEntry(0, &entry) || entry.dataSize == 0)
                continue;
            // The copy is exactly dataSize bytes long, so a read past the tile leaves the buffer
            // instead of landing elsewhere in the blob.
            std::vector<uint8_t> copy(entry.data, entry.data + entry.dataSize);
            const NavStatus status = ValidateNavTileData(copy.data(), copy.size());
            EXPECT_TRUE(status == NavSuccess || NavStatusFailed(status)) << at;
        }
}

// ---- references ----

TEST(NavRefBitsTest, BitsFromTheSetup)
{
    struct Case
    {
        int32_t maxTiles, maxPolygons;
        uint32_t tileBits, polygonBits, saltBits;
    };
    // Limits are rounded up to a power of two, so 3000 polygons need 12 bits just as 4096 do. The
    // salt takes what is left of 32 bits, for example 32 - 10 - 13 = 9, held between 0 and 31.
    // Zero and negative limits need 0 bits.
    const Case cases[] = {
        {1024, 4096, 10, 12, 10}, {1024, 8192, 10, 13, 9}, {1000, 3000, 10, 12, 10},
        {1, 1, 0, 0, 31},         {0, -5, 0, 0, 31},        {INT32_MAX, INT32_MAX, 31, 31, 0},
    };
    for (const Case& c : cases)
    {
        const NavRefBits bits = ComputeNavRefBits(c.maxTiles, c.maxPolygons);
        EXPECT_EQ(bits.tileBits, c.tileBits) << c.maxTiles;
        EXPECT_EQ(bits.polygonBits, c.polygonBits) << c.maxPolygons;
        EXPECT_EQ(bits.saltBits, c.saltBits) << c.maxTiles << " " << c.maxPolygons;
    }
    const NavRefBits bits = ComputeNavRefBits(1024, 4096);
    // From the top: salt, tile, polygon. With 12 polygon bits and 10 tile bits the salt starts at
    // bit 22, giving 12582912 + 20480 + 7 = 12603399.
    EXPECT_EQ(EncodeNavPolyRef(bits, 3, 5, 7), (3u << 22) | (5u << 12) | 7u);
    // A shift by 32 or more gives 0.
    const NavRefBits wide = {0, 16, 16};
    // The initializer order is salt, tile, polygon bits. The salt would move by 16 + 16 = 32,
    // which C++ leaves undefined for a 32-bit value, so the encoder has to handle it and salt 1
    // drops out.
    EXPECT_EQ(EncodeNavPolyRef(wide, 1, 2, 3), (2u << 16) | 3u);
    const NavRefBits all = {0, 0, 32};
    // With 32 polygon bits both the tile and the salt drop out, leaving the polygon index alone.
    EXPECT_EQ(EncodeNavPolyRef(all, 1, 2, 3), 3u);
}
} // namespace
