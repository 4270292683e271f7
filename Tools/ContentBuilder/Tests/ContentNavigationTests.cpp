// The navigation classes through the builder: a NavMesh's tile set given as hex, as described tiles (the tile
// writer's own input, byte for byte) or as a grid (a mesh that loads and is walked across its tiles), every
// refused description, the six classes building and dumping back to the same bytes, their streams as their data
// models list them, and OffMeshLink's type tree version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/Internal/ContentNavigation.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

// A namespace of its own: the tests build as one unity source.
namespace ContentNavigationTests
{
using StreamBytes = ContentStreamBytes;

// The tile set a "m_MeshData" JSON value stands for; errors collected.
struct MeshDataResult
{
    bool built = false;
    std::vector<uint8_t> bytes;
    std::vector<EngineString> errors;
};

// Runs the builder on a single m_MeshData value with no file or object around it. A refusal is
// returned in the result instead of failing here, so the same helper serves the tests that expect
// a tile set and those that expect an error.
MeshDataResult BuildMeshData(const char* json)
{
    MeshDataResult result;
    rapidjson::Document doc;
    // Plain JSON has no NaN or Infinity. The flag lets the parser accept them, so that the refused
    // cases with such a cellSize or agentRadius reach the builder's own check instead of stopping
    // as parse errors.
    doc.Parse<rapidjson::kParseNanAndInfFlag>(json);
    if (doc.HasParseError())
    {
        // Recorded rather than asserted, because a fatal gtest assertion can only be used in a
        // function returning void. The text lacks the object and field prefix that
        // IsReportedWithItsPlace demands of the first error, so a typo in a JSON literal cannot
        // pass there as a refusal.
        result.errors.push_back("bad JSON in the test");
        return result;
    }
    ContentReferenceTable references;
    // The quoted text is the place the builder's errors must start with. The object number in it
    // is only a label, since no object 1 exists here.
    result.built = BuildContentNavMeshData(doc, references, "object 1 (NavMesh): field m_MeshData", result.errors,
                                           result.bytes);
    return result;
}

// Lets std::unique_ptr release the mesh through freeNavMesh, also when a failed ASSERT returns
// from the test early. unique_ptr does not call its deleter on a null pointer, so a failed
// allocation needs no extra check.
struct MeshDeleter
{
    void operator()(dtNavMesh* mesh) const { freeNavMesh(mesh); }
};
struct QueryDeleter
{
    void operator()(dtNavMeshQuery* query) const { freeNavMeshQuery(query); }
};

// The 20 x 20 grid of the demo's yard: 1 m cells in 2 x 2 tiles of 10, a wall of blocked cells at x 9..10,
// z 4..15 (crossing the border between the tiles), the lower-right tile's corner 2 x 2 blocked too.
const char* const kYardGrid = R"({"grid": {"origin": {"x": -10, "y": 0.5, "z": -10}, "cellSize": 1,
  "cells": [20, 20], "cellsPerTile": 10, "blocked": [{"x": 9, "z": 4, "width": 2, "depth": 12},
  {"x": 18, "z": 0, "width": 2, "depth": 2}], "agentHeight": 2, "agentRadius": 0.5, "agentClimb": 0.4,
  "heightMesh": false, "tree": true}})";

// Cell column x covers world x from -10 + x to -9 + x, and rows work the same way in z. Blocked
// columns 9 and 10 are thus the strip from x -1 to 1, and rows 4 to 15 span z -6 to 6. The query
// positions and the wall test below are worked out from these numbers, so a change to kYardGrid
// means recomputing them.
TEST(ContentNavMeshData, AGridLoadsAsItsTilesAndIsWalkedAroundItsBlockedCells)
{
    const MeshDataResult r = BuildMeshData(kYardGrid);
    // These failures are not fatal, so each error is printed before the ASSERT below ends the
    // test.
    for (const EngineString& e : r.errors)
        ADD_FAILURE() << e;
    ASSERT_TRUE(r.built);
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(allocateNavMesh());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(LoadNavMeshTileSet(mesh.get(), r.bytes.data(), r.bytes.size()), NavSuccess);
    ASSERT_EQ(mesh->slotCount(), 4);
    // Tile (x, z) at slot z * 2 + x; cells minus the blocked ones in it.
    const struct
    {
        // A tile has one polygon for each free cell of its 10 x 10. The wall takes one column of
        // six rows from each tile: tile (0, 0), for example, loses column 9 in rows 4 to 9. Only
        // tile (1, 0) also holds the blocked corner, which leaves it 100 - 6 - 4 = 90.
        int x, z, polygons;
    } tiles[] = {{0, 0, 100 - 6}, {1, 0, 100 - 6 - 4}, {0, 1, 100 - 6}, {1, 1, 100 - 6}};
    for (const auto& t : tiles)
    {
        const dtMeshTile* tile = mesh->tileAtCellLayer(t.x, t.z, 0);
        ASSERT_NE(tile, nullptr) << t.x << " " << t.z;
        ASSERT_NE(tile->header, nullptr);
        EXPECT_EQ(tile->header->polygonCount, t.polygons) << t.x << " " << t.z;
        // A tile spans ten cells of 1 m, so index 0 starts at -10 and index 1 at 0, where the wall
        // is cut in two.
        EXPECT_FLOAT_EQ(tile->header->boundsMin[0], -10.0f + 10.0f * t.x);
        EXPECT_FLOAT_EQ(tile->header->boundsMin[2], -10.0f + 10.0f * t.z);
        EXPECT_FLOAT_EQ(tile->header->walkableClimb, 0.4f);
        EXPECT_FLOAT_EQ(tile->header->walkableRadius, 0.5f);
        EXPECT_EQ(tile->header->flags & 1u, 0u);
        EXPECT_GT(tile->header->boundsNodeCount, 0);
    }

    // Declared after the mesh on purpose: locals are destroyed in reverse order, so the query goes
    // before the mesh it was allocated for.
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(allocateNavMeshQuery(mesh.get(), 2048));
    ASSERT_NE(query, nullptr);
    dtQueryFilter filter;
    const float extents[3] = {0.5f, 1.0f, 0.5f};
    // A blocked cell's centre has no polygon under it; a free one has, at the grid's height.
    const float inWall[3] = {-0.5f, 0.5f, 0.0f}, free[3] = {-5.5f, 0.5f, 0.0f};
    // The box around inWall runs over x -0.6 to -0.4 and z -0.1 to 0.1, which touches only cells
    // (9, 9) and (9, 10), both blocked. The wider extents above would reach x -1, where the free
    // cells begin, and could find one of those.
    const float tight[3] = {0.1f, 1.0f, 0.1f};
    NavPolyRef ref = 0;
    float nearest[3];
    query->findNearestPoly(inWall, tight, &filter, &ref, nearest);
    EXPECT_EQ(ref, 0u);
    query->findNearestPoly(free, tight, &filter, &ref, nearest);
    EXPECT_NE(ref, 0u);
    EXPECT_FLOAT_EQ(nearest[1], 0.5f);

    // Across the wall: the path leaves the blocked cells and passes from tile to tile.
    const float start[3] = {-5.5f, 0.5f, 0.5f}, end[3] = {5.5f, 0.5f, 0.5f};
    NavPolyRef startRef = 0, endRef = 0;
    float startPoint[3], endPoint[3];
    query->findNearestPoly(start, extents, &filter, &startRef, startPoint);
    query->findNearestPoly(end, extents, &filter, &endRef, endPoint);
    ASSERT_NE(startRef, 0u);
    ASSERT_NE(endRef, 0u);
    // The search runs in three steps that must keep this order: begin, continue, finish. The large
    // iteration budget is there so that one call to continue is enough for a grid of 372 free
    // cells.
    query->beginPathSearch(startRef, endRef, startPoint, endPoint, &filter);
    int done = 0;
    query->continuePathSearch(100000, &done);
    NavPolyRef path[256];
    int count = 0;
    ASSERT_EQ(query->finishPathSearch(path, &count, 256), NavSuccess);
    ASSERT_GT(count, 0);
    // A count above zero does not prove that the goal was reached. Only a path whose last polygon
    // is the end polygon is complete.
    EXPECT_EQ(path[count - 1], endRef) << "the path is partial";
    float points[3 * 32];
    unsigned char flags[32];
    NavPolyRef refs[32];
    int pointCount = 0;
    query->straightPath(startPoint, endPoint, path, count, points, flags, refs, &pointCount, 32);
    // The direct line runs along z 0.5 from x -5.5 to 5.5, straight through the strip between x -1
    // and 1. Two points would be just the start and the end, so a third one shows that the path
    // turns at least once.
    ASSERT_GE(pointCount, 3) << "the straight way crosses the wall";
    for (int i = 0; i < pointCount; ++i)
    {
        const float x = points[3 * i], z = points[3 * i + 2];
        // The comparisons are strict because a path may turn exactly on the wall's outline, for
        // example at x -1, z -6. Only points strictly inside the blocked rectangle count as wrong.
        EXPECT_FALSE(x > -1.0f && x < 1.0f && z > -6.0f && z < 6.0f) << "a corner inside the wall: " << x << " " << z;
    }
}

// The setup after the container's magic, version and count: origin, tile width and height, tiles, polygons.
NavMeshSetup SetupOf(const std::vector<uint8_t>& set)
{
    NavMeshSetup setup = {};
    // The 12 bytes skipped are three 4-byte values. A set too short to hold a setup gives an
    // all-zero one, so the caller's comparisons fail instead of the copy reading past the end.
    if (set.size() >= 12 + sizeof setup)
        std::memcpy(&setup, set.data() + 12, sizeof setup);
    return setup;
}

// Without "maxPolygons" the limit is four times the cells of a full tile: 4 * 10 * 10 = 400 for
// the yard and 4 * 3 * 3 = 36 for the last case, although that one has a single cell. A given
// limit is kept as it is. Tile counts round up, so 5 x 3 cells in tiles of 2 make 3 x 2 = 6 tiles,
// each 2 * 0.5 = 1 m wide.
TEST(ContentNavMeshData, AGridsSetupLeavesCarvingRoomInThePolygonReferences)
{
    const struct
    {
        const char* json;
        int32_t maxTiles, maxPolygons;
        float tileSize;
    } cases[] = {
        {kYardGrid, 4, 400, 10.0f},
        {R"({"grid": {"cells": [5, 3], "cellsPerTile": 2, "cellSize": 0.5, "maxPolygons": 1000}})", 6, 1000, 1.0f},
        {R"({"grid": {"cells": [1, 1], "cellsPerTile": 3}})", 1, 36, 3.0f},
    };
    for (const auto& c : cases)
    {
        const MeshDataResult r = BuildMeshData(c.json);
        ASSERT_TRUE(r.built) << c.json;
        const NavMeshSetup setup = SetupOf(r.bytes);
        EXPECT_EQ(setup.maxTiles, c.maxTiles) << c.json;
        EXPECT_EQ(setup.maxPolygons, c.maxPolygons) << c.json;
        EXPECT_FLOAT_EQ(setup.tileWidth, c.tileSize) << c.json;
        EXPECT_FLOAT_EQ(setup.tileHeight, c.tileSize) << c.json;
    }
}

// The same set is written twice, once from JSON and once from a hand-filled writer input, and the
// bytes are compared. A value left out on both sides, such as the triangle's area and flags or the
// second tile's agent sizes, also pins the builder's default to the writer's.
TEST(ContentNavMeshData, DescribedTilesAreTheWritersOwnInput)
{
    const MeshDataResult r = BuildMeshData(R"({"setup": {"origin": {"x": 1, "y": 0, "z": 2}, "tileWidth": 4,
      "tileHeight": 4, "maxTiles": 4, "maxPolygons": 8},
      "tiles": [
        {"x": 0, "y": 0, "layer": 0, "userValue": 7, "flags": 1, "walkableHeight": 1.5, "walkableRadius": 0.25,
         "walkableClimb": 0.3, "boundsQuantization": 4, "boundsTree": false,
         "vertices": [{"x": 1, "y": 0, "z": 2}, {"x": 1, "y": 0, "z": 6}, {"x": 5, "y": 0, "z": 6},
                      {"x": 5, "y": 0, "z": 2}, {"x": 3, "y": 0, "z": 2}],
         "polygons": [{"vertices": [0, 1, 2, 4], "area": 3, "flags": 5}, {"vertices": [4, 2, 3]}],
         "links": [{"start": {"x": 2, "y": 0, "z": 3}, "end": {"x": 4, "y": 1, "z": 5}, "radius": 0.75,
                    "costOverride": 2.5, "area": 2, "flags": 9, "bidirectional": false, "userValue": 11}]},
        {"empty": true},
        {"x": 1, "y": 0, "vertices": [{"x": 5, "y": 0, "z": 2}, {"x": 5, "y": 0, "z": 6}, {"x": 9, "y": 0, "z": 6}],
         "polygons": [{"vertices": [0, 1, 2]}]}
      ]})");
    for (const EngineString& e : r.errors)
        ADD_FAILURE() << e;
    ASSERT_TRUE(r.built);

    // Only what the JSON states is assigned here. Setting a further field, even to a plausible
    // value, would stop the comparison from checking the defaults.
    NavTileSetWriterInput input;
    input.setup.origin[0] = 1;
    input.setup.origin[2] = 2;
    input.setup.tileWidth = input.setup.tileHeight = 4;
    input.setup.maxTiles = 4;
    input.setup.maxPolygons = 8;
    NavTileWriterTile first;
    first.userValue = 7;
    first.tileFlags = 1;
    first.walkableHeight = 1.5f;
    first.walkableRadius = 0.25f;
    first.walkableClimb = 0.3f;
    first.boundsQuantization = 4;
    first.boundsTree = false;
    first.vertices = {Vector3f(1, 0, 2), Vector3f(1, 0, 6), Vector3f(5, 0, 6), Vector3f(5, 0, 2), Vector3f(3, 0, 2)};
    NavTileWriterPolygon quad;
    const uint16_t quadCorners[4] = {0, 1, 2, 4};
    // Copies just the corners in use and leaves the rest of the array as the writer's struct
    // initialises it. vertexCount has to be set separately to match.
    std::memcpy(quad.vertices, quadCorners, sizeof quadCorners);
    quad.vertexCount = 4;
    quad.area = 3;
    quad.flags = 5;
    NavTileWriterPolygon triangle;
    const uint16_t triangleCorners[3] = {4, 2, 3};
    std::memcpy(triangle.vertices, triangleCorners, sizeof triangleCorners);
    triangle.vertexCount = 3;
    first.polygons = {quad, triangle};
    NavTileWriterOffMeshLink link;
    link.start = Vector3f(2, 0, 3);
    link.end = Vector3f(4, 1, 5);
    link.radius = 0.75f;
    link.costOverride = 2.5f;
    link.area = 2;
    // The JSON calls this "flags", the same key that a tile and a polygon use for their own flags.
    // Each of the three goes to a different writer field.
    link.polygonFlags = 9;
    link.bidirectional = false;
    link.userValue = 11;
    first.offMeshLinks = {link};
    NavTileWriterTile empty;
    // An empty entry keeps its place in the list, so the tile after it is number 2 and not number
    // 1. Dropping it would change the bytes.
    empty.empty = true;
    NavTileWriterTile second;
    second.x = 1;
    second.vertices = {Vector3f(5, 0, 2), Vector3f(5, 0, 6), Vector3f(9, 0, 6)};
    NavTileWriterPolygon last;
    const uint16_t lastCorners[3] = {0, 1, 2};
    std::memcpy(last.vertices, lastCorners, sizeof lastCorners);
    last.vertexCount = 3;
    second.polygons = {last};
    input.tiles = {first, empty, second};
    std::vector<uint8_t> expected;
    ASSERT_EQ(NavMeshTileWriter::WriteTileSet(input, expected), NavSuccess);
    // The comparison is of whole sets, so a change in the writer's format moves both sides
    // together and does not fail here. What this catches is a JSON value that is lost, altered or
    // put in the wrong field.
    EXPECT_EQ(r.bytes, expected);
}

TEST(ContentNavMeshData, HexIsTakenAsItStands)
{
    // The spaces between the pairs are skipped: ten digits give five bytes.
    const MeshDataResult r = BuildMeshData(R"("4d 53 45 54 01")");
    ASSERT_TRUE(r.built);
    EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x4d, 0x53, 0x45, 0x54, 0x01}));
    // Bytes need not be a valid set: the asset refuses a bad one when it loads.
    EXPECT_TRUE(BuildMeshData(R"("")").built);
}

// Width and depth default to 1, so {"x": 3, "z": 1} is one cell, already covered by the 2 x 2
// rectangle. Cell (0, 0) is listed twice but counted once, which leaves the first tile 4 - 1 = 3
// polygons; subtracting each rectangle's area would give 2. The second tile has no free cell left,
// and the set must still load with no tile there.
TEST(ContentNavMeshData, OverlappingRectanglesBlockOnceAndAFullyBlockedTileLeavesItsSlotEmpty)
{
    const MeshDataResult r = BuildMeshData(R"({"grid": {"cells": [4, 2], "cellsPerTile": 2,
      "blocked": [{"x": 2, "z": 0, "width": 2, "depth": 2}, {"x": 3, "z": 1}, {"x": 0, "z": 0}, {"x": 0, "z": 0}]}})");
    ASSERT_TRUE(r.built);
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(allocateNavMesh());
    ASSERT_EQ(LoadNavMeshTileSet(mesh.get(), r.bytes.data(), r.bytes.size()), NavSuccess);
    const dtMeshTile* first = mesh->tileAtCellLayer(0, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->header->polygonCount, 3);
    EXPECT_EQ(mesh->tileAtCellLayer(1, 0, 0), nullptr);
}

struct RefusedCase
{
    const char* json;
    const char* message; // a part of the one error expected
};

class ContentNavMeshDataRefused : public testing::TestWithParam<RefusedCase>
{
};

// A refusal must leave no bytes behind and must say where the fault is. The expected text may be
// in any of the errors, but the first error has to begin with the object and field given by
// BuildMeshData.
TEST_P(ContentNavMeshDataRefused, IsReportedWithItsPlace)
{
    const MeshDataResult r = BuildMeshData(GetParam().json);
    EXPECT_FALSE(r.built);
    EXPECT_TRUE(r.bytes.empty());
    ASSERT_FALSE(r.errors.empty());
    bool found = false;
    for (const EngineString& e : r.errors)
        found = found || e.find(GetParam().message) != EngineString::npos;
    EXPECT_TRUE(found) << r.errors[0];
    // rfind with position 0 can match only at the start of the string, so this is a "starts with"
    // test.
    EXPECT_EQ(r.errors[0].rfind("object 1 (NavMesh): field m_MeshData", 0), 0u) << r.errors[0];
}

// The cases stand just past a limit or rule where they can. "4d5" has an odd digit count; 2048 x
// 1024 is 2097152 cells against 1048576; a rectangle at x 1 with width 2 ends at 3 in a grid of 2;
// a limit of 3 polygons is less than the 4 cells of a 2 x 2 tile. Giving "grid" together with
// "setup" and "tiles" is refused as well. The last case has a well-formed description, and it is
// the tile writer that turns down the zero tile width.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, ContentNavMeshDataRefused,
    testing::Values(
        RefusedCase{R"("4d5")", "hex"}, RefusedCase{R"(7)", "expected hex text"},
        RefusedCase{R"({"grid": {"cells": [2, 2], "cellsPerTile": 2}, "setup": {}, "tiles": []})", "expected hex text"},
        RefusedCase{R"({"setup": {}, "tiles": [], "extra": 1})", "unknown field"},
        RefusedCase{R"({"grid": {"cells": [2], "cellsPerTile": 2}})", "grid.cells: two positive"},
        RefusedCase{R"({"grid": {"cells": [0, 2], "cellsPerTile": 2}})", "grid.cells: two positive"},
        RefusedCase{R"({"grid": {"cells": [2048, 1024], "cellsPerTile": 16}})", "at most 1048576 cells"},
        RefusedCase{R"({"grid": {"cells": [2, 2], "cellsPerTile": 0}})", "grid.cellsPerTile"},
        RefusedCase{R"({"grid": {"cells": [2, 2], "cellsPerTile": 200}})", "grid.cellsPerTile"},
        RefusedCase{R"({"grid": {"cells": [2, 2], "cellsPerTile": 2, "cellSize": 0}})", "grid.cellSize"},
        RefusedCase{R"({"grid": {"cells": [2, 2], "cellsPerTile": 2, "cellSize": NaN}})", "grid.cellSize"},
        RefusedCase{R"({"grid": {"cells": [2, 2], "cellsPerTile": 2, "blocked": [{"x": 1, "z": 1, "width": 2}]}})",
                    "grid.blocked[0]: the rectangle"},
        RefusedCase{R"({"grid": {"cells": [2, 2], "cellsPerTile": 2, "blocked": [{"x": -1}]}})",
                    "grid.blocked[0]: the rectangle"},
        RefusedCase{R"({"grid": {"cells": [2, 2], "cellsPerTile": 2, "agentRadius": Infinity}})", "must be finite"},
        RefusedCase{R"({"grid": {"cells": [4, 4], "cellsPerTile": 2, "maxPolygons": 3}})", "grid.maxPolygons"},
        RefusedCase{R"({"grid": {"cells": [4, 4], "cellsPerTile": 2, "maxPolygons": 4194305}})", "grid.maxPolygons"},
        RefusedCase{R"({"setup": {"tileWidth": 4, "tileHeight": 4, "maxTiles": 1, "maxPolygons": 4},
          "tiles": [{"vertices": [{"x": 0}, {"x": 1}], "polygons": [{"vertices": [0, 1]}]}]})",
                    "tiles[0].polygons[0]: a polygon has 3 to 6 vertices"},
        RefusedCase{R"({"setup": {"tileWidth": 4, "tileHeight": 4, "maxTiles": 1, "maxPolygons": 4},
          "tiles": [{"vertices": [{"x": 0}, {"x": 1}, {"z": 1}], "polygons": [{"vertices": [0, 1, 3]}]}]})",
                    "tiles[0].polygons[0].vertices[2]: no vertex 3"},
        RefusedCase{R"({"setup": {"tileWidth": 4, "tileHeight": 4, "maxTiles": 1, "maxPolygons": 4},
          "tiles": [{"vertices": [{"x": 0}, {"x": 1}, {"z": 1}], "polygons": [{"vertices": [0, 1, 2], "area": 32}]}]})",
                    "tiles[0].polygons[0].area: an area is 0 to 31"},
        RefusedCase{R"({"setup": {"tileWidth": 4, "tileHeight": 4, "maxTiles": 1, "maxPolygons": 4},
          "tiles": [{"links": [{"area": -1}]}]})", "tiles[0].links[0].area"},
        RefusedCase{R"({"setup": {"tileWidth": 4, "tileHeight": 4, "maxTiles": 1, "maxPolygons": 4},
          "tiles": [{"links": [{"radius": -1}]}]})", "tiles[0].links[0]: the ends must be finite"},
        RefusedCase{R"({"setup": {"tileWidth": 0, "tileHeight": 4, "maxTiles": 1, "maxPolygons": 4},
          "tiles": [{"vertices": [{"x": 0}, {"x": 1}, {"z": 1}], "polygons": [{"vertices": [0, 1, 2]}]}]})",
                    "the tile writer refused tile 0"}));

class ContentNavigationTest : public testing::Test, protected ContentRoundTrip
{
protected:
    // Runs once, before the first SetUp of the suite, so the engine is started by the time the
    // classes are looked up.
    static void SetUpTestSuite() { StartContentTestEngine(); }
    void SetUp() override
    {
        // A build may leave the navigation classes out. GTEST_SKIP returns from SetUp and the test
        // body is then not run, so such a build reports skipped tests and not failures.
        for (int classID : {kNavMeshClassID, kNavMeshSettingsClassID, kNavMeshAgentClassID, kNavMeshObstacleClassID,
                            kOffMeshLinkClassID})
            if (FindClassInfo(classID) == nullptr)
                GTEST_SKIP() << "the navigation classes are not declared in this build";
    }
};

// The components on one game object, with the link's two ends.
const char* const kComponents = R"(
      {"class": "GameObject", "id": 1, "fields": {"m_Name": "Walker", "m_Component": [[4, 2], [195, 3], [208, 4], [191, 5]]}},
      {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1, "m_Children": [7, 9]}},
      {"class": "NavMeshAgent", "id": 3, "fields": {"m_GameObject": 1, "m_Enabled": 1, "m_Radius": 0.25,
        "m_Speed": 2, "avoidancePriority": 40, "m_AutoBraking": false, "m_BaseOffset": 1, "m_WalkableMask": 5,
        "m_ObstacleAvoidanceType": 2}},
      {"class": "NavMeshObstacle", "id": 4, "fields": {"m_GameObject": 1, "m_Enabled": 0, "m_Radius": 1.5,
        "m_Height": 3, "m_MoveThreshold": 0.1, "m_Carve": true}},
      {"class": "OffMeshLink", "id": 5, "fields": {"m_GameObject": 1, "m_Enabled": 1, "m_NavMeshLayer": 2,
        "m_Start": 7, "m_End": 9, "m_DtPolyRef": 123, "m_CostOverride": 4, "m_BiDirectional": false,
        "m_AutoUpdatePositions": true}},
      {"class": "GameObject", "id": 6, "fields": {"m_Name": "Start", "m_Component": [[4, 7]]}},
      {"class": "Transform", "id": 7, "fields": {"m_GameObject": 6, "m_Father": 2}},
      {"class": "GameObject", "id": 8, "fields": {"m_Name": "End", "m_Component": [[4, 9]]}},
      {"class": "Transform", "id": 9, "fields": {"m_GameObject": 8, "m_Father": 2}})";

TEST_F(ContentNavigationTest, TheComponentsBuildAndDumpBackToTheirStreams)
{
    // kComponents is only a list of objects, so the braces around it are added here. In it, each
    // m_Component pair is a class ID and an object ID: [195, 3] is the NavMeshAgent with ID 3. The
    // link's ends, 7 and 9, are the Transforms of the two child objects, not the objects
    // themselves.
    ASSERT_TRUE(BuildAndDump(EngineString("{\"objects\": [") + kComponents + "]}"));
    const struct
    {
        SInt32 id;
        // Built value by value in stream order, so a field that is moved, added or padded
        // differently shows up as a byte difference. Values absent from the description, such as
        // the agent's acceleration of 8 and angular speed of 120, come from Reset, and changing a
        // default there means changing it here.
        std::vector<UInt8> expected;
    } cases[] = {
        // the behaviour's head, then radius, speed, acceleration, priority, angular speed, stopping distance, the
        // three flags, align, height, base offset, walkable mask, avoidance type (the others as Reset gives them)
        {3, StreamBytes().Reference(1).Bool(true).Align().Float(0.25f).Float(2).Float(8).Int(40).Float(120).Float(0)
                .Bool(true).Bool(false).Bool(true).Align().Float(2).Float(1).Int(5).Int(2).Get()},
        // radius, height, move threshold, carve (no alignment after it)
        {4, StreamBytes().Reference(1).Bool(false).Align().Float(1.5f).Float(3).Float(0.1f).Bool(true).Get()},
        // layer, start, end, baked reference, cost, align, bidirectional, activated, auto update
        {5, StreamBytes().Reference(1).Bool(true).Align().Int(2).Reference(7).Reference(9).Int(123).Float(4).Align()
                .Bool(false).Bool(true).Bool(true).Get()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredBytes(c.id), c.expected) << "object " << c.id;
    // The description gives m_Start as the bare number 7, while the dump writes a reference as an
    // object, so the number is read from its "id".
    const rapidjson::Value& link = (*Dumped(5))["fields"];
    EXPECT_EQ(link["m_Start"]["id"].GetInt(), 7);
    EXPECT_FLOAT_EQ(link["m_CostOverride"].GetFloat(), 4.0f);
}

TEST_F(ContentNavigationTest, TheAssetTheSettingsAndTheLayersBuildAndDumpBackToTheirStreams)
{
    // m_MeshData is given here in three forms: a grid, hex text and a plain list of byte values.
    // The last two are not loadable sets, yet they build, because the bytes are stored without
    // being interpreted.
    ASSERT_TRUE(BuildAndDump(R"({"objects": [
      {"class": "NavMeshSettings", "id": 1, "fields": {"m_NavMesh": 2}},
      {"class": "NavMesh", "id": 2, "fields": {"m_Name": "Yard", "m_MeshData": {"grid": {"cells": [4, 4], "cellsPerTile": 2}},
        "m_Heightmaps": [{"position": {"x": 1, "y": 2, "z": 3}, "terrainData": null}]}},
      {"class": "NavMesh", "id": 3, "fields": {"m_Name": "Few", "m_MeshData": "4d534554 01"}},
      {"class": "NavMesh", "id": 4, "fields": {"m_Name": "Listed", "m_MeshData": [1, 2, 3, 4]}},
      {"class": "NavMeshLayers", "id": 5, "fields": {"User Layer 28": {"name": "Mud", "cost": 3}}}
    ]})"));
    // The expected tile set comes from the same builder code, called directly. The test therefore
    // checks how the set is embedded in the asset's stream; the tiles themselves are checked by
    // the ContentNavMeshData tests.
    const MeshDataResult grid = BuildMeshData(R"({"grid": {"cells": [4, 4], "cellsPerTile": 2}})");
    ASSERT_TRUE(grid.built);
    const struct
    {
        SInt32 id;
        // Objects 3 and 4 give no m_Heightmaps, and their streams end with a count of 0 rather
        // than leaving the list out.
        std::vector<UInt8> expected;
    } cases[] = {
        {1, StreamBytes().Reference(2).Get()},
        // name, the tile set, align, the heightmaps (position, terrain)
        {2, StreamBytes().Text("Yard").Bytes(grid.bytes).Align().Int(1).Float(1).Float(2).Float(3).Reference(0).Get()},
        {3, StreamBytes().Text("Few").Bytes({0x4d, 0x53, 0x45, 0x54, 0x01}).Align().Int(0).Get()},
        {4, StreamBytes().Text("Listed").Bytes({1, 2, 3, 4}).Align().Int(0).Get()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredBytes(c.id), c.expected) << "object " << c.id;
    // The layer table's last area under its serialized name, the others as Reset gives them.
    const rapidjson::Value& layers = (*Dumped(5))["fields"];
    EXPECT_STREQ(layers["User Layer 28"]["name"].GetString(), "Mud");
    EXPECT_FLOAT_EQ(layers["User Layer 28"]["cost"].GetFloat(), 3.0f);
    EXPECT_FLOAT_EQ(layers["Built-in Layer 2"]["cost"].GetFloat(), 2.0f);
    // The dump shows the tile set as hex.
    const rapidjson::Value& few = (*Dumped(3))["fields"]["m_MeshData"];
    ASSERT_TRUE(few.IsString());
    // The space in the description's "4d534554 01" is gone: a dump has one fixed form, whatever
    // spacing the text had.
    EXPECT_STREQ(few.GetString(), "4d53455401");
}

// The rectangle has no width, so it is one cell at x 4, and columns end at 3. The error text is
// compared whole because it must join the object's ID and class, the field and the path within the
// grid.
TEST_F(ContentNavigationTest, ABadDescribedMeshWritesNothing)
{
    std::vector<EngineString> errors;
    std::vector<UInt8> bytes;
    EXPECT_FALSE(BuildSerializedFileInMemory(R"({"objects": [{"class": "NavMesh", "id": 2,
      "fields": {"m_MeshData": {"grid": {"cells": [4, 4], "cellsPerTile": 2, "blocked": [{"x": 4}]}}}}]})", bytes,
                                             &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "object 2 (NavMesh): field m_MeshData.grid.blocked[0]: the rectangle must lie inside the cells");
    // No part of a file is handed out after an error, so a caller cannot store a half-built one.
    EXPECT_TRUE(bytes.empty());
}

TEST_F(ContentNavigationTest, TheSeedsHoldTheSixClasses)
{
    TemporaryFolder folder("content-navigation-seeds");
    // The return value is only required to be above zero, so adding further seed files does not
    // break this test. The navigation seed is then found by its file name.
    ASSERT_GT(WriteSerializedFileSeeds(folder.Path()), 0);
    const EngineString path = AppendPathName(folder.Path(), "navigation.assets");
    ASSERT_TRUE(IsFileCreated(path));
    EngineString text;
    std::vector<EngineString> errors;
    ASSERT_TRUE(DumpSerializedFile(path, text, &errors));
    // Parsed into the fixture's own document, since this test dumps a file from disk and does not
    // go through BuildAndDump.
    m_Dump.Parse(text.c_str(), text.size());
    ASSERT_FALSE(m_Dump.HasParseError());
    std::vector<std::string> classes;
    for (const rapidjson::Value& object : m_Dump["objects"].GetArray())
    {
        // Not fatal, so one run names each object that was dumped without its fields.
        EXPECT_TRUE(object.HasMember("fields")) << object["id"].GetInt();
        classes.push_back(object["class"].GetString());
    }
    // The names are searched for and not compared as a list, so the seed may hold other objects,
    // in any order.
    for (const char* name : {"NavMeshSettings", "NavMesh", "NavMeshAgent", "NavMeshObstacle", "OffMeshLink"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end()) << name;
}

TEST_F(ContentNavigationTest, OffMeshLinksTypeTreeIsVersionTwo)
{
    Object* link = ProduceObject(OffMeshLink::kClassID, 0, kMemBaseObject, 0);
    ASSERT_NE(link, nullptr);
    // Puts the defaults in place before the object is walked for its type tree, as no stream has
    // been read into it.
    link->Reset();
    TypeTree tree;
    GenerateTypeTree(*link, tree, kTransferSerializedFile);
    // The version is part of the serialized layout. If the link's fields change, this number and
    // the stream expected in TheComponentsBuildAndDumpBackToTheirStreams have to be looked at
    // together.
    EXPECT_EQ(tree.m_Version, 2);
    const TypeTree* reference = TypeTree::FindByPath(tree, "m_DtPolyRef");
    ASSERT_NE(reference, nullptr);
    // Only the lowest bit is tested, so other bits of the flag may change without failing this.
    EXPECT_EQ(reference->m_MetaFlag & 1u, 1u);
    for (const char* path : {"m_NavMeshLayer", "m_Start", "m_End", "m_CostOverride", "m_BiDirectional", "m_Activated",
                             "m_AutoUpdatePositions"})
        EXPECT_NE(TypeTree::FindByPath(tree, path), nullptr) << path;
    // The object was produced by hand and not loaded through a file, so the test deletes it
    // itself.
    DeleteObject(link);
}

// The field name in the JSON is misspelled on purpose. Corrected to m_Radius it would be a real
// field of the agent, and the build would succeed. The error must repeat the wrong name so that an
// author can find it.
TEST_F(ContentNavigationTest, AComponentsUnknownFieldIsRefused)
{
    std::vector<EngineString> errors;
    std::vector<UInt8> bytes;
    EXPECT_FALSE(BuildSerializedFileInMemory(R"({"objects": [{"class": "NavMeshAgent", "id": 3,
      "fields": {"m_Raduis": 1}}]})", bytes, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("m_Raduis"), EngineString::npos) << errors[0];
    EXPECT_TRUE(bytes.empty());
}
} // namespace ContentNavigationTests
