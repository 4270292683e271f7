// The NavMesh asset: the runtime it builds from its bytes, the height query it
// installs, its failures and its serialized form.
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

namespace navassettest
{
using navmoduletest::NavGridDesc;
using navmoduletest::WriteGridTileSet;

// Each test builds a NavMesh asset from the bytes of a generated grid, then checks which runtime
// objects exist. Some tests set bytes and heightmaps by hand before Create, others let a helper do
// it, and the last ones go through the type tree and the serialized stream. Create is called again
// on the same asset to show that the mesh, its query and the height query follow the current data.
class NavModuleAssetTest : public navmoduletest::NavModuleTest
{
};

// The grid's tile set with one 32-bit container word replaced.
std::vector<UInt8> WithWord(std::vector<UInt8> bytes, size_t offset, UInt32 value)
{
    // Overwrites four bytes in host byte order; offset + 4 must not pass the end of the vector.
    // The vector is taken by value, so the caller's set stays intact for the next case.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

// Walks from the first child, so i must be below the child count; nothing here checks it.
const TypeTree& Child(const TypeTree& tree, size_t i)
{
    return *std::next(tree.m_Children.begin(), std::ptrdiff_t(i));
}

// What each tile set gives, and every message it leads to: the asset's own
// error (once as the asset loads, once as the settings naming it load), then
// the warning of an agent that finds no mesh in its scene.
struct AssetCase
{
    const char* name;
    std::vector<UInt8> bytes;
    bool runtime;     // mesh and query built
    bool heightQuery; // a height query installed
    // Compared as a whole list, so order and repeats count and an extra message fails the case
    // too.
    std::vector<std::string> messages;
};

const char* const kCreateFailed = "Creating NavMesh failed";
const char* const kNoMesh = "Failed to create agent because there is no valid NavMesh";

std::vector<AssetCase> AssetCases()
{
    NavGridDesc plain;
    NavGridDesc withHeightMesh;
    withHeightMesh.heightMesh = true;
    NavGridDesc noFirstTile;
    noFirstTile.blocked.push_back({0, 0, 4, 4}); // tile 0's cells
    NavGridDesc allBlocked;
    // Covers all 8 x 8 cells, so no tile has ground. The set is still well formed, which is why
    // its case expects no creation error, only the agent's warning.
    allBlocked.blocked.push_back({0, 0, 8, 8});
    const std::vector<UInt8> set = WriteGridTileSet(plain);
    // The first half still holds the words at offsets 0 and 4 that the two cases before it alter,
    // so this one fails on the missing data instead.
    std::vector<UInt8> truncated(set.begin(), set.begin() + std::ptrdiff_t(set.size() / 2));
    return {
        {"detail heights only", set, true, false, {}},
        {"height mesh flag", WriteGridTileSet(withHeightMesh), true, true, {}},
        {"first tile missing", WriteGridTileSet(noFirstTile), true, false, {kNoMesh}},
        {"empty bytes", {}, false, false, {kNoMesh}},
        {"only empty entries", WriteGridTileSet(allBlocked), false, false, {kNoMesh}},
        {"wrong magic", WithWord(set, 0, 0x12345678u), false, false, {kCreateFailed, kCreateFailed, kNoMesh}},
        {"wrong version", WithWord(set, 4, 2u), false, false, {kCreateFailed, kCreateFailed, kNoMesh}},
        {"truncated", truncated, false, false, {kCreateFailed, kCreateFailed, kNoMesh}},
    };
}

TEST_F(NavModuleAssetTest, EachTileSetGivesItsRuntimeAndItsMessages)
{
    for (const AssetCase& c : AssetCases())
    {
        SCOPED_TRACE(c.name);
        // Has to exist before the asset is made, as the first creation error is logged while the
        // asset loads.
        LogCapture log;
        NavMesh& mesh = MakeNavMeshAssetFromBytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(mesh.GetNavMesh() != nullptr, c.runtime);
        EXPECT_EQ(mesh.GetNavMeshQuery() != nullptr, c.runtime);
        EXPECT_EQ(mesh.GetHeightMeshQuery() != nullptr, c.heightQuery);
        if (mesh.GetNavMeshQuery() != nullptr)
        {
            // The mesh query must point at the asset's own height query, or hold null when there
            // is none.
            EXPECT_EQ(mesh.GetNavMeshQuery()->heightMeshQuery(), mesh.GetHeightMeshQuery());
        }
        // A scene over it, an agent on the grid's last tile.
        LoadScene(mesh);
        // Cell 6, 6 belongs to the last of the 2 x 2 tiles, so blocking tile 0 leaves the ground
        // here. That case expects the warning all the same, although its mesh and query are built.
        GameObject& go = MakeGameObject("Agent", Vector3f(6.5f, 0.0f, 6.5f));
        AddComponent<NavMeshAgent>(go);
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        EXPECT_EQ(messages, c.messages);
        // Clears the asset, scene and agent before the next case; the messages were already copied
        // and compared.
        DestroyObjects();
    }
}

TEST_F(NavModuleAssetTest, HeightmapsAloneGetAHeightQueryOffsetByTheClimb)
{
    NavGridDesc grid;
    grid.agentClimb = 0.4f;
    const std::vector<UInt8> bytes = WriteGridTileSet(grid);
    // Made empty, so that the heightmaps can be added before Create decides on a height query.
    NavMesh& mesh = MakeObject<NavMesh>();
    mesh.SetMeshData(bytes.data(), bytes.size());
    mesh.GetHeightmaps().push_back(HeightmapData());
    mesh.Create();
    const HeightMeshQuery* query = mesh.GetHeightMeshQuery();
    ASSERT_NE(query, nullptr);
    // Compares addresses: the query reads the asset's own list, not a copy.
    EXPECT_EQ(query->GetHeightmaps(), &mesh.GetHeightmaps());
    // With a climb of 0.4 the offset is 0.42.
    EXPECT_FLOAT_EQ(query->GetVerticalOffset(), 1.05f * 0.4f);

    // Without heightmaps again the next Create drops it.
    mesh.GetHeightmaps().clear();
    mesh.Create();
    EXPECT_NE(mesh.GetNavMeshQuery(), nullptr);
    EXPECT_EQ(mesh.GetHeightMeshQuery(), nullptr);
    // The rebuilt mesh query must not keep a pointer to the dropped height query.
    EXPECT_EQ(mesh.GetNavMeshQuery()->heightMeshQuery(), nullptr);
}

TEST_F(NavModuleAssetTest, TheQueryTakesGroundHeightsFromTheHeightQuery)
{
    // A height-mesh tile has no detail heights of its own; the height query
    // reads the squares' fans.
    NavGridDesc grid;
    grid.heightMesh = true;
    grid.height = 1.5f;
    NavMesh& mesh = MakeNavMeshAsset(grid);
    ASSERT_NE(mesh.GetHeightMeshQuery(), nullptr);
    const dtNavMeshQuery& query = *mesh.GetNavMeshQuery();
    const Vector3f centre(2.5f, 3.0f, 2.5f);
    // The ground is at 1.5 and the search starts at y = 3, so a vertical extent of 4 reaches it.
    // The different y also shows that the height below isn't just the input handed back.
    const NavPolyRef ref = navmoduletest::NearestPolygon(query, centre, Vector3f(1.0f, 4.0f, 1.0f));
    ASSERT_NE(ref, 0u);
    float height = 0.0f;
    EXPECT_EQ(query.polygonHeight(ref, &centre.x, &height), NavSuccess);
    EXPECT_FLOAT_EQ(height, 1.5f);
}

TEST_F(NavModuleAssetTest, CreateAgainReplacesTheRuntime)
{
    NavMesh& mesh = MakeNavMeshAsset();
    ASSERT_NE(mesh.GetNavMesh(), nullptr);
    NavGridDesc smaller;
    // 4 x 4 cells fill a single tile, where the default grid has four, so the tile count tells the
    // new mesh from the old.
    smaller.cellsX = 4;
    smaller.cellsZ = 4;
    const std::vector<UInt8> bytes = WriteGridTileSet(smaller);
    mesh.SetMeshData(bytes.data(), bytes.size());
    mesh.Create();
    ASSERT_NE(mesh.GetNavMesh(), nullptr);
    EXPECT_EQ(mesh.GetNavMesh()->tilesInUse(), 1);
    mesh.Destroy();
    EXPECT_EQ(mesh.GetNavMesh(), nullptr);
    EXPECT_EQ(mesh.GetNavMeshQuery(), nullptr);
    EXPECT_EQ(mesh.GetHeightMeshQuery(), nullptr);
}

TEST_F(NavModuleAssetTest, TypeTreeNamesTheFieldsInOrder)
{
    NavMesh& mesh = MakeObject<NavMesh>();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    mesh.TransferTypeTree(builder);
    EXPECT_EQ(std::string(tree.m_Type.c_str()), "NavMesh");
    std::vector<std::string> rows;
    for (const TypeTree& child : tree.m_Children)
        rows.push_back(std::string(child.m_Name.c_str()) + " " + child.m_Type.c_str());
    EXPECT_EQ(rows, (std::vector<std::string>{"m_Name string", "m_MeshData vector", "m_Heightmaps vector"}));
    const TypeTree& heightmaps = tree.m_Children.back();
    ASSERT_EQ(heightmaps.m_Children.size(), 1u);
    // A vector's node has one child, the array, and the array's child 1 describes the element.
    const TypeTree& array = Child(heightmaps, 0);
    ASSERT_EQ(array.m_Children.size(), 2u);
    const TypeTree& element = Child(array, 1);
    EXPECT_EQ(std::string(element.m_Type.c_str()), "HeightmapData");
    ASSERT_EQ(element.m_Children.size(), 2u);
    EXPECT_EQ(std::string(Child(element, 0).m_Name.c_str()), "position");
    EXPECT_EQ(std::string(Child(element, 0).m_Type.c_str()), "Vector3f");
    EXPECT_EQ(std::string(Child(element, 1).m_Name.c_str()), "terrainData");
    EXPECT_EQ(std::string(Child(element, 1).m_Type.c_str()), "PPtr<Object>");
    const TypeTree& bytes = Child(Child(tree, 1), 0);
    EXPECT_EQ(std::string(Child(bytes, 1).m_Type.c_str()), "UInt8");
}

TEST_F(NavModuleAssetTest, BytesAndHeightmapsRoundTrip)
{
    NavMesh& source = MakeNavMeshAsset();
    HeightmapData entry;
    entry.position = Vector3f(1.0f, 2.0f, 3.0f);
    entry.terrainData.SetInstanceID(source.GetInstanceID());
    source.GetHeightmaps().push_back(entry);
    const dynamic_array<UInt8> stream = WriteObjectToBytes(source);

    NavMesh& copy = MakeObject<NavMesh>();
    ReadObjectFromBytes(copy, stream);
    // Stops here on a mismatch, so the memcmp below can't read past the shorter buffer.
    ASSERT_EQ(copy.GetMeshDataSize(), source.GetMeshDataSize());
    EXPECT_EQ(std::memcmp(copy.GetMeshData(), source.GetMeshData(), source.GetMeshDataSize()), 0);
    ASSERT_EQ(copy.GetHeightmaps().size(), 1u);
    EXPECT_EQ(copy.GetHeightmaps()[0].position, entry.position);
    EXPECT_EQ(copy.GetHeightmaps()[0].terrainData, entry.terrainData);
    // Builds the runtime from the bytes just read. The plain grid has no height mesh, so the
    // height query comes from the one heightmap that was read back.
    copy.PostLoad(0);
    EXPECT_NE(copy.GetNavMesh(), nullptr);
    EXPECT_NE(copy.GetHeightMeshQuery(), nullptr);
}
} // namespace navassettest
