// The height query over detail triangles and terrains, with a fake terrain
// manager standing in for terrain data.
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <vector>
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"
#include "Runtime/Scene/TerrainInterface.h"

namespace navheighttest
{
using navmoduletest::NavGridDesc;

// Terrains as the terrain manager answers for them: a flat surface at a
// height over an x/z extent from its position. Objects it does not list are
// not terrain data.
class FakeTerrains final : public ITerrainManager
{
public:
    // The height counts from the entry's position, not from the world's zero. Of the size only x
    // and z are used.
    struct Terrain
    {
        float height;
        Vector3f size;
    };
    // Finds the terrain by object address and turns the world point into fractions of its extent.
    // It returns false for an unlisted object or a point outside, and leaves height as it was in
    // both cases.
    bool GetInterpolatedHeight(const Object* object, const Vector3f& position, const Vector3f& world,
                               float& height) const override
    {
        const auto found = m_Terrains.find(object);
        if (found == m_Terrains.end())
            return false;
        // The size must not be 0 here. For a terrain at 0 with size 4, x = 4.0 gives exactly 1 and
        // x = 4.01 gives 1.0025.
        const float u = (world.x - position.x) * (1.0f / found->second.size.x);
        const float v = (world.z - position.z) * (1.0f / found->second.size.z);
        // Both edges belong to the terrain, since a fraction of exactly 0 or 1 passes.
        if (u > 1.0f || u < 0.0f || v > 1.0f || v < 0.0f)
            return false;
        height = position.y + found->second.height;
        return true;
    }
    std::map<const Object*, Terrain> m_Terrains;
};

// Puts the fake in place of the engine's terrain manager and keeps one tile and polygon of a flat
// grid, which the tests hand to GetHeight together with points of their own choice.
class NavModuleHeightQueryTest : public navmoduletest::NavModuleTest
{
protected:
    void SetUp() override
    {
        // The base comes first, as it sets up the classes and the manager that making an asset
        // needs.
        NavModuleTest::SetUp();
        m_Previous = GetITerrainManager();
        SetITerrainManager(&m_Terrains);
        m_Mesh = &MakeNavMeshAsset(NavGridDesc());
        const NavPolyRef ref = navmoduletest::NearestPolygon(*m_Mesh->GetNavMeshQuery(), Vector3f(1.5f, 0.0f, 1.5f));
        m_Mesh->GetNavMesh()->resolveRef(ref, &m_Tile, &m_Polygon);
    }
    void TearDown() override
    {
        // The fake is a member of this fixture, so the global pointer has to be given back before
        // the fixture is gone.
        SetITerrainManager(m_Previous);
        NavModuleTest::TearDown();
    }

    // A listed terrain object (a stand-in object the fake counts as terrain data).
    HeightmapData AddTerrain(float height, Vector3f position = Vector3f(0.0f, 0.0f, 0.0f),
                             Vector3f size = Vector3f(8.0f, 1.0f, 8.0f))
    {
        // Any object will do, as only its address and instance ID matter: the entry stores the ID,
        // and the fake's map is keyed by the address that the ID leads to.
        Object& object = MakeObject<NavMesh>();
        m_Terrains.m_Terrains[&object] = {height, size};
        HeightmapData entry;
        entry.position = position;
        entry.terrainData.SetInstanceID(object.GetInstanceID());
        return entry;
    }

    FakeTerrains m_Terrains;
    ITerrainManager* m_Previous = nullptr;
    NavMesh* m_Mesh = nullptr;
    const dtMeshTile* m_Tile = nullptr;
    const NavPolygon* m_Polygon = nullptr;
};

TEST_F(NavModuleHeightQueryTest, TheSurfaceNearestTheRaisedPointWins)
{
    // The grid's detail surface is at 0; offset 0.5 throughout.
    struct Case
    {
        const char* name;
        std::vector<float> terrainHeights;
        Vector3f point;
        NavStatus status;
        float height;
    };
    // The offset is added to the point's y before distances are compared. At 0.4 the raised point
    // is 0.9, which is 0.1 from the terrain at 1 and 0.9 from the detail at 0. At 0.5 it is 1.0,
    // as far from 0 as from 2, and the terrain wins the tie. With three terrains it is 0.7 from
    // 0.3, 4.0 from 5.0 and 0.1 from 1.1.
    const Case cases[] = {
        {"detail only", {}, Vector3f(1.5f, 0.2f, 1.5f), NavSuccess, 0.0f},
        {"terrain above is nearer", {1.0f}, Vector3f(1.5f, 0.4f, 1.5f), NavSuccess, 1.0f},
        {"detail below is nearer", {1.0f}, Vector3f(1.5f, -0.4f, 1.5f), NavSuccess, 0.0f},
        {"equal distances: the terrain", {2.0f}, Vector3f(1.5f, 0.5f, 1.5f), NavSuccess, 2.0f},
        {"overlapping terrains: the nearest", {0.3f, 5.0f, 1.1f}, Vector3f(1.5f, 0.5f, 1.5f), NavSuccess, 1.1f},
        {"over no triangle, inside a terrain", {3.0f}, Vector3f(6.5f, 0.0f, 6.5f), NavSuccess, 3.0f},
        {"over nothing", {}, Vector3f(20.0f, 0.7f, 20.0f), NavFailure, 0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<HeightmapData> heightmaps;
        for (float h : c.terrainHeights)
            heightmaps.push_back(AddTerrain(h));
        HeightMeshQuery query;
        query.Init(&heightmaps, 0.5f);
        // A value that no case expects, so each result must have been written by the call. Even
        // the failing case writes one: the point's own y of 0.7.
        float height = -100.0f;
        EXPECT_EQ(query.GetHeight(m_Tile, m_Polygon, c.point, &height), c.status);
        EXPECT_FLOAT_EQ(height, c.height);
    }
}

TEST_F(NavModuleHeightQueryTest, EntriesThatAreNoTerrainDataAreSkipped)
{
    NavMesh& notTerrain = MakeObject<NavMesh>();
    NavMesh& destroyed = MakeObject<NavMesh>();
    // Read while the object still exists, to get an ID that leads nowhere afterwards.
    const SInt32 destroyedID = destroyed.GetInstanceID();
    m_Terrains.m_Terrains[&destroyed] = {0.6f, Vector3f(8.0f, 1.0f, 8.0f)};
    DestroyObjectChecked(&destroyed);
    m_Terrains.m_Terrains.clear();

    struct Case
    {
        const char* name;
        SInt32 instanceID;
    };
    const Case cases[] = {
        {"no reference", 0},
        {"destroyed object", destroyedID},
        {"not terrain data", notTerrain.GetInstanceID()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<HeightmapData> heightmaps;
        HeightmapData skipped;
        skipped.terrainData.SetInstanceID(c.instanceID);
        // The unusable entry comes first, so a query that gave up on it would never reach the
        // terrain at 0.9 behind it.
        heightmaps.push_back(skipped);
        heightmaps.push_back(AddTerrain(0.9f));
        HeightMeshQuery query;
        query.Init(&heightmaps, 0.5f);
        float height = 0.0f;
        EXPECT_TRUE(query.GetTerrainHeight(Vector3f(1.5f, 0.5f, 1.5f), &height));
        EXPECT_FLOAT_EQ(height, 0.9f);
    }
}

TEST_F(NavModuleHeightQueryTest, TerrainExtentEndsAtItsFarEdge)
{
    dynamic_array<HeightmapData> heightmaps;
    // The position's y of 0.25 is added to the height of 1.0, hence the 1.25 below.
    heightmaps.push_back(AddTerrain(1.0f, Vector3f(0.0f, 0.25f, 0.0f), Vector3f(4.0f, 1.0f, 4.0f)));
    HeightMeshQuery query;
    query.Init(&heightmaps, 0.0f);
    float height = 0.0f;
    EXPECT_TRUE(query.GetTerrainHeight(Vector3f(4.0f, 0.0f, 4.0f), &height));
    EXPECT_FLOAT_EQ(height, 1.25f);
    // Only x is past the edge, by 0.01; z = 2 lies in the middle of the extent.
    EXPECT_FALSE(query.GetTerrainHeight(Vector3f(4.01f, 0.0f, 2.0f), &height));
}

TEST_F(NavModuleHeightQueryTest, UnboundOrWithoutTerrainManagerOnlyDetail)
{
    // Init is never called on this one, so it has no heightmaps and must answer false.
    HeightMeshQuery unbound;
    float height = 0.0f;
    EXPECT_FALSE(unbound.GetTerrainHeight(Vector3f(1.5f, 0.0f, 1.5f), &height));

    dynamic_array<HeightmapData> heightmaps;
    heightmaps.push_back(AddTerrain(1.0f));
    HeightMeshQuery query;
    query.Init(&heightmaps, 0.5f);
    // Taken away after Init, which shows that the manager is looked up when a height is asked for.
    // TearDown puts the earlier one back.
    SetITerrainManager(nullptr);
    EXPECT_FALSE(query.GetTerrainHeight(Vector3f(1.5f, 0.8f, 1.5f), &height));
    // The raised point is 1.3, nearer to the terrain at 1.0 than to the detail at 0. A height of 0
    // therefore proves that the terrain had no say.
    EXPECT_EQ(query.GetHeight(m_Tile, m_Polygon, Vector3f(1.5f, 0.8f, 1.5f), &height), NavSuccess);
    EXPECT_FLOAT_EQ(height, 0.0f);
}

TEST_F(NavModuleHeightQueryTest, TheAssetsQueryAnswersWithTerrainHeights)
{
    NavMesh& mesh = MakeObject<NavMesh>();
    const std::vector<UInt8> bytes = navmoduletest::WriteGridTileSet(NavGridDesc());
    mesh.SetMeshData(bytes.data(), bytes.size());
    // The terrain is listed before Create, which builds the runtime and the query that is to use
    // it.
    mesh.GetHeightmaps().push_back(AddTerrain(0.3f));
    mesh.Create();
    const dtNavMeshQuery& query = *mesh.GetNavMeshQuery();
    const Vector3f at(2.5f, 0.0f, 2.5f);
    // The query takes three floats in a row, and the vector's x, y and z are passed as such.
    const float* point = &at.x;
    const NavPolyRef ref = navmoduletest::NearestPolygon(query, at);
    ASSERT_NE(ref, 0u);
    // Raised by 1.05 x 0.4: the terrain at 0.3 is nearer than the detail at 0.
    float height = 0.0f;
    EXPECT_EQ(query.polygonHeight(ref, point, &height), NavSuccess);
    EXPECT_FLOAT_EQ(height, 0.3f);
    float closest[3];
    // The closest point takes its y from the same height lookup, so the terrain shows up here as
    // well.
    EXPECT_EQ(query.closestPointOnPolygon(ref, point, closest), NavSuccess);
    EXPECT_FLOAT_EQ(closest[1], 0.3f);
}

// Needs no fixture, as the interface can be made on its own. The 7 shows that a refused call
// leaves the caller's height alone, and the null object shows that it is not looked at.
TEST(NavModuleTerrainInterface, TheDefaultAnswersNothing)
{
    ITerrainManager terrains;
    float height = 7.0f;
    EXPECT_FALSE(terrains.GetInterpolatedHeight(nullptr, Vector3f(0, 0, 0), Vector3f(0, 0, 0), height));
    EXPECT_EQ(height, 7.0f);
}
} // namespace navheighttest
