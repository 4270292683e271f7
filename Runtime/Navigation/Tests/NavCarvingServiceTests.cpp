// The carving service as the manager runs it: obstacles registered by their components, tiles
// restored from the asset's tile set and cut, agents re-placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileWriter.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

namespace navcarvingservicetest
{
using navmoduletest::Manager;
using navmoduletest::NavGridDesc;

// The default grid: 8 x 8 cells of 1 m in 2 x 2 tiles (slot = tz * 2 + tx), 16 squares a tile;
// the setup leaves room for 256 polygons a tile, as carving adds pieces.
class NavCarvingServiceTest : public navmoduletest::NavModuleTest
{
protected:
    void SetUp() override
    {
        navmoduletest::NavModuleTest::SetUp();
        const NavGridDesc grid;
        NavTileSetWriterInput input;
        input.setup = navmoduletest::GridSetup(grid);
        input.setup.maxPolygons = 256;
        for (int tz = 0; tz < grid.TilesZ(); ++tz)
            for (int tx = 0; tx < grid.TilesX(); ++tx)
                input.tiles.push_back(navmoduletest::GridTile(grid, tx, tz));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(NavStatusSucceeded(NavMeshTileWriter::WriteTileSet(input, bytes)));
        LoadScene(MakeNavMeshAssetFromBytes(bytes.data(), bytes.size()));
        m_Mesh = GetNavMeshSettings()->GetNavMesh();
        ASSERT_NE(nullptr, m_Mesh);
    }

    NavMeshObstacle& MakeCarver(const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject& go = MakeGameObject("Carver", position);
        TransformOf(go).SetLocalScale(scale);
        NavMeshObstacle& obstacle = AddComponent<NavMeshObstacle>(go);
        obstacle.SetCarving(true);
        return obstacle;
    }

    const dtMeshTile* Tile(int slot) const { return m_Mesh->tileAt(slot); }
    int Polygons(int slot) const { return Tile(slot)->header ? Tile(slot)->header->polygonCount : -1; }
    // The tile's geometry: vertices, then per polygon its corners, neighbours, flags and area.
    std::vector<float> Geometry(int slot) const
    {
        std::vector<float> out;
        const dtMeshTile* tile = Tile(slot);
        if (!tile->header)
            return out;
        out.assign(tile->verts, tile->verts + tile->header->vertexCount * 3);
        for (int i = 0; i < tile->header->polygonCount; ++i)
        {
            const NavPolygon& p = tile->polys[i];
            for (int k = 0; k < p.vertexCount; ++k)
                out.insert(out.end(), {float(p.vertices[k]), float(p.neighbours[k])});
            out.insert(out.end(), {float(p.flags), float(p.areaAndType), -1.0f});
        }
        return out;
    }

    dtNavMesh* m_Mesh = nullptr;
};

bool InsideBox(const Vector3f& p, const Vector3f& centre, float half)
{
    return std::fabs(p.x - centre.x) < half && std::fabs(p.z - centre.z) < half;
}

TEST_F(NavCarvingServiceTest, AnObstacleCutsOnlyTheTilesItTouches)
{
    ASSERT_NE(nullptr, m_Mesh);
    const unsigned char* others[3] = {Tile(1)->data, Tile(2)->data, Tile(3)->data};
    MakeCarver(Vector3f(2, 0, 2));
    RunFrame();
    EXPECT_NE(16, Polygons(0));
    EXPECT_GT(Polygons(0), 0);
    for (int j = 1; j < 4; ++j)
        EXPECT_EQ(others[j - 1], Tile(j)->data) << j;

    // The footprint widened by the agent radius (0.5 + 0.5 about the centre) is off the mesh.
    dtNavMeshQuery* query = Manager().GetQuery();
    ASSERT_NE(nullptr, query);
    dtQueryFilter filter;
    const float extents[3] = {0.05f, 1.0f, 0.05f};
    struct Case
    {
        Vector3f point;
        bool onMesh;
    } cases[] = {{Vector3f(2, 0, 2), false}, {Vector3f(2.9f, 0, 2), false}, {Vector3f(3.2f, 0, 2), true},
                 {Vector3f(0.5f, 0, 0.5f), true}};
    for (const Case& c : cases)
    {
        NavPolyRef ref = 0;
        float at[3];
        query->findNearestPoly(&c.point.x, extents, &filter, &ref, at);
        EXPECT_EQ(c.onMesh, ref != 0) << c.point.x;
    }

    // Nothing changed, nothing done.
    const unsigned char* carved = Tile(0)->data;
    RunFrame();
    EXPECT_EQ(carved, Tile(0)->data);
}

TEST_F(NavCarvingServiceTest, RemovingTheOnlyObstacleRestoresItsTile)
{
    NavMeshObstacle& obstacle = MakeCarver(Vector3f(2, 0, 2));
    RunFrame();
    ASSERT_NE(16, Polygons(0));
    obstacle.SetEnabled(false);
    EXPECT_EQ(0, Manager().GetCarving()->GetRecordCount());
    RunFrame();
    EXPECT_EQ(16, Polygons(0));
    EXPECT_EQ(0, Manager().GetCarving()->GetDirtyRegionCount());
}

TEST_F(NavCarvingServiceTest, AMovedObstacleRestoresWhereItWasAndCutsWhereItIs)
{
    NavMeshObstacle& obstacle = MakeCarver(Vector3f(2, 0, 2));
    RunFrame();
    ASSERT_NE(16, Polygons(0));
    ASSERT_EQ(16, Polygons(3));
    TransformOf(*obstacle.GetGameObjectOrNull()).SetPosition(Vector3f(6, 0, 6));
    RunFrame();
    EXPECT_EQ(16, Polygons(0));
    EXPECT_NE(16, Polygons(3));

    // Under the move threshold it stays where it was cut.
    obstacle.SetMoveThreshold(1.0f);
    const unsigned char* carved = Tile(3)->data;
    TransformOf(*obstacle.GetGameObjectOrNull()).SetPosition(Vector3f(6.5f, 0, 6));
    RunFrame();
    EXPECT_EQ(carved, Tile(3)->data);
}

// Scaled to 0 on an axis, an obstacle cuts nothing; the tile it overlaps is still restored.
TEST_F(NavCarvingServiceTest, AFlatObstacleCutsNothingButRestores)
{
    const struct
    {
        Vector3f scale;
    } cases[] = {{Vector3f(0, 1, 1)}, {Vector3f(1, 0, 1)}, {Vector3f(1, 1, 0)}};
    for (const auto& c : cases)
    {
        const unsigned char* before = Tile(0)->data;
        // Above the surface: a box flat in y at y = 0 would only touch the tile's box.
        NavMeshObstacle& obstacle = MakeCarver(Vector3f(2, 0.1f, 2), c.scale);
        RunFrame();
        EXPECT_EQ(16, Polygons(0));
        EXPECT_NE(before, Tile(0)->data); // put back from the tile set
        obstacle.SetEnabled(false);
        RunFrame();
    }
}

// Above the tile's top by less than the walkable radius (0.5) an obstacle still selects it.
TEST_F(NavCarvingServiceTest, AnObstacleJustAboveTheTileSelectsIt)
{
    struct Case
    {
        float gap;
        bool selected;
    } cases[] = {{0.4f, true}, {0.6f, false}};
    for (const Case& c : cases)
    {
        const unsigned char* before = Tile(0)->data;
        // Half-height 2 by default: the box's bottom is the position's y - 2.
        NavMeshObstacle& obstacle = MakeCarver(Vector3f(2, 2.0f + c.gap, 2));
        RunFrame();
        // Cut when selected; otherwise not even restored (a freed block may come back at the same
        // address, so only the untouched case is told by the pointer).
        EXPECT_EQ(c.selected, Polygons(0) != 16) << c.gap;
        if (!c.selected)
        {
            EXPECT_EQ(before, Tile(0)->data) << c.gap;
        }
        obstacle.SetEnabled(false);
        RunFrame();
    }
}

// Two obstacles in one tile are cut in the order of their positions, not of their registration.
TEST_F(NavCarvingServiceTest, TheCutDoesNotDependOnRegistrationOrder)
{
    const Vector3f a(1.6f, 0, 2.1f), b(2.7f, 0, 1.8f);
    std::vector<float> results[2];
    for (int order = 0; order < 2; ++order)
    {
        NavMeshObstacle& first = MakeCarver(order == 0 ? a : b, order == 0 ? Vector3f(1, 1, 1) : Vector3f(1.4f, 1, 0.8f));
        NavMeshObstacle& second = MakeCarver(order == 0 ? b : a, order == 0 ? Vector3f(1.4f, 1, 0.8f) : Vector3f(1, 1, 1));
        TransformOf(*(order == 0 ? second : first).GetGameObjectOrNull()).SetRotation(Quaternionf(0, 0.3826834f, 0, 0.9238795f));
        RunFrame();
        ASSERT_GT(Polygons(0), 16);
        results[order] = Geometry(0);
        first.SetEnabled(false);
        second.SetEnabled(false);
        RunFrame();
        ASSERT_EQ(16, Polygons(0));
    }
    ASSERT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

// After a change every agent is placed again: one standing where the hole opens ends on its edge.
TEST_F(NavCarvingServiceTest, AgentsArePlacedAgainAfterAChange)
{
    GameObject& walker = MakeGameObject("Agent", Vector3f(2.1f, 0, 2.2f));
    NavMeshAgent& agent = AddComponent<NavMeshAgent>(walker);
    ASSERT_GE(agent.GetCrowdHandle(), 0);
    NavCrowd* crowd = Manager().GetCrowd();
    EXPECT_TRUE(InsideBox(crowd->GetAgent(agent.GetCrowdHandle())->npos, Vector3f(2, 0, 2), 1.0f));

    MakeCarver(Vector3f(2, 0, 2));
    RunFrame();
    ASSERT_NE(16, Polygons(0));
    ASSERT_GE(agent.GetCrowdHandle(), 0);
    const NavCrowdAgent* placed = crowd->GetAgent(agent.GetCrowdHandle());
    EXPECT_FALSE(InsideBox(placed->npos, Vector3f(2, 0, 2), 0.99f));
    const NavPolyRef ref = placed->corridor.GetPath()[0];
    const dtMeshTile* tile = nullptr;
    const NavPolygon* poly = nullptr;
    ASSERT_TRUE(NavStatusSucceeded(m_Mesh->resolveRef(ref, &tile, &poly)));
    EXPECT_EQ(Tile(0), tile);
}

// Turned to carving, an obstacle leaves the crowd: the agent walking at it stops seeing it as a
// neighbour and finds its way round the hole instead.
TEST_F(NavCarvingServiceTest, ACarvingObstacleIsNoNeighbourButAHole)
{
    GameObject& walker = MakeGameObject("Agent", Vector3f(0.5f, 0, 2.0f));
    NavMeshAgent& agent = AddComponent<NavMeshAgent>(walker);
    ASSERT_GE(agent.GetCrowdHandle(), 0);
    GameObject& block = MakeGameObject("Block", Vector3f(2.5f, 0, 2.0f));
    NavMeshObstacle& obstacle = AddComponent<NavMeshObstacle>(block);
    ASSERT_GE(obstacle.GetCrowdHandle(), 0);
    ASSERT_TRUE(agent.SetDestination(Vector3f(7.5f, 0, 2.0f)));
    RunFrames(3);
    NavCrowd* crowd = Manager().GetCrowd();
    auto seesObstacle = [&] {
        const NavCrowdAgent* a = crowd->GetAgent(agent.GetCrowdHandle());
        for (int i = 0; i < a->neighbourCount; ++i)
            if (a->neighbours[i].index >= crowd->GetActiveAgentCount())
                return true;
        return false;
    };
    EXPECT_TRUE(seesObstacle());

    obstacle.SetCarving(true);
    RunFrames(3);
    EXPECT_EQ(-1, obstacle.GetCrowdHandle());
    EXPECT_FALSE(seesObstacle());
    ASSERT_NE(16, Polygons(0));
    // The corners lead round the hole (x 1.5..3.5, z 1..3 with the radius), not through it.
    const NavCrowdAgent* a = crowd->GetAgent(agent.GetCrowdHandle());
    ASSERT_GT(a->cornerCount, 0);
    EXPECT_GT(std::fabs(a->cornerPoints[0].z - 2.0f), 0.9f);
}

// Removing a record moves the last one into its place and rewrites that obstacle's carve handle; the
// removed record's box is left to restore.
TEST_F(NavCarvingServiceTest, RemovingARecordMovesTheLastIntoItsPlace)
{
    NavMeshObstacle* carvers[3] = {&MakeCarver(Vector3f(2, 0, 2)), &MakeCarver(Vector3f(6, 0, 2)),
                                   &MakeCarver(Vector3f(2, 0, 6))};
    RunFrame();
    NavMeshCarving& carving = *Manager().GetCarving();
    ASSERT_EQ(3, carving.GetRecordCount());
    carvers[0]->SetEnabled(false);
    EXPECT_EQ(-1, carvers[0]->GetCarveHandle());
    ASSERT_EQ(2, carving.GetRecordCount());
    EXPECT_EQ(0, carvers[2]->GetCarveHandle());
    EXPECT_EQ(carvers[2], carving.GetRecord(0).obstacle);
    EXPECT_EQ(1, carvers[1]->GetCarveHandle());
    EXPECT_EQ(1, carving.GetDirtyRegionCount());
    RunFrame();
    EXPECT_EQ(16, Polygons(0));
    EXPECT_NE(16, Polygons(1));
    EXPECT_NE(16, Polygons(2));
}
} // namespace navcarvingservicetest
