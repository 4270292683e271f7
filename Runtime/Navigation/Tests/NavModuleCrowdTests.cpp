// The manager with its crowd: loading builds or reuses it, the frame hook
// moves it, and a mesh that goes takes its agents and obstacles out.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

namespace navcrowdmoduletest
{
using navmoduletest::Manager;
using navmoduletest::NavGridDesc;
using navmoduletest::StepNavigation;

// Checks how the manager keeps one crowd in step with its mesh, its agents and its obstacles. A
// test loads a grid scene, adds components that join the crowd as they are made, steps frames
// through the navigation hook and then compares the crowd's records with what the components
// report. The scene comes first, since the helpers here read the manager's crowd without a null
// check. Several tests set the time scale to 0, so that a frame builds links or carves while
// agents stand still; the base fixture sets it back to 1 in TearDown.
class NavModuleCrowdTest : public navmoduletest::NavModuleTest
{
protected:
    NavMeshAgent& MakeAgent(const Vector3f& position)
    {
        // The object gets its position before the component is added, because an agent made while
        // a mesh is loaded enters the crowd at once, at the place where its object stands.
        GameObject& go = MakeGameObject("Agent", position);
        return AddComponent<NavMeshAgent>(go);
    }
    NavMeshObstacle& MakeObstacle(const Vector3f& position)
    {
        GameObject& go = MakeGameObject("Obstacle", position);
        return AddComponent<NavMeshObstacle>(go);
    }
    // A run-time link between two points (built by the next frame).
    OffMeshLink& MakeLink(const Vector3f& start, const Vector3f& end)
    {
        // The ends are objects of their own, so the link takes both points from their transforms
        // and its own object needs no position.
        GameObject& from = MakeGameObject("From", start);
        GameObject& to = MakeGameObject("To", end);
        OffMeshLink& link = AddComponent<OffMeshLink>(MakeGameObject("Link"));
        link.SetStartTransform(&TransformOf(from));
        link.SetEndTransform(&TransformOf(to));
        return link;
    }
    // Builds the link in a frame of time scale 0 (it stays 0) and puts the
    // agent on it; the link's reference.
    static NavPolyRef CrossBuiltLink(NavMeshAgent& agent, OffMeshLink& link)
    {
        // Time stops before the step, so the frame builds the link without moving the agent away
        // from its start. The link has no reference to hand over until that frame has run.
        GetTimeManager().SetTimeScale(0.0f);
        StepNavigation(0.1f);
        agent.SetCurrentOffMeshLink(link.GetRuntimeLinkRef());
        // Read back from the agent rather than from the link, so a caller's check for nonzero
        // covers both the building and the agent's acceptance.
        return agent.GetCurrentOffMeshLink();
    }
    static Vector3f PositionOf(NavMeshAgent& agent)
    {
        return static_cast<Transform*>(agent.GetGameObject()->GetTransformComponent())->GetPosition();
    }
    static Vector3f CrowdPositionOf(const NavMeshAgent& agent)
    {
        // Reads the crowd's own record, which can differ from the transform. The agent must be in
        // the crowd, as its handle is used unchecked.
        return Manager().GetCrowd()->GetAgent(agent.GetCrowdHandle())->npos;
    }
};

TEST_F(NavModuleCrowdTest, LoadingMakesTheCrowdAndItsPresets)
{
    NavGridDesc grid;
    // Half the grid's default of 0.5, so the extents below show that they follow the mesh: 0.25 x
    // 10 = 2.5, which gives 5.0 across and 3.75 up. The default would give 10.0 and 7.5.
    grid.agentRadius = 0.25f;
    NavMeshSettings& settings = LoadGridScene(grid);
    NavCrowd* crowd = Manager().GetCrowd();
    ASSERT_NE(crowd, nullptr);
    EXPECT_NE(Manager().GetCarving(), nullptr);
    EXPECT_EQ(Manager().GetNavMesh(), settings.GetNavMesh());
    EXPECT_EQ(Manager().GetQuery(), crowd->GetNavMeshQuery());
    // The starting capacity, with no agent made yet. The reuse test below makes five agents to
    // push it past 4.
    EXPECT_EQ(crowd->GetAgentCapacity(), 4);
    EXPECT_EQ(crowd->GetPathIterations(), 100);
    // The largest agent radius is ten times the tile's walkable radius.
    EXPECT_FLOAT_EQ(crowd->GetQueryExtents()[0], 2.0f * 2.5f);
    EXPECT_FLOAT_EQ(crowd->GetQueryExtents()[1], 1.5f * 2.5f);

    struct Pattern
    {
        int divisions, rings, depth;
    };
    // Row i belongs to preset i + 1, since index 0 holds the base parameters. The presets differ
    // from each other in sampling pattern, while the bias, weight and horizon checked below must
    // equal those of the base.
    const Pattern patterns[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    const AvoidanceParams& base = *crowd->GetAvoidanceParams(0);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i + 1);
        const AvoidanceParams& preset = *crowd->GetAvoidanceParams(i + 1);
        EXPECT_EQ(preset.patternDivisions, patterns[i].divisions);
        EXPECT_EQ(preset.patternRings, patterns[i].rings);
        EXPECT_EQ(preset.refinementDepth, patterns[i].depth);
        EXPECT_EQ(preset.velocityBias, base.velocityBias);
        EXPECT_EQ(preset.weightDesiredVelocity, base.weightDesiredVelocity);
        EXPECT_EQ(preset.horizonTime, base.horizonTime);
    }
}

TEST_F(NavModuleCrowdTest, MeshesTheCrowdCannotUseLeaveItWithout)
{
    NavGridDesc noFirstTile;
    // Cells 0..3 on both axes are the whole of tile (0, 0) at four cells per tile. The other three
    // tiles still have polygons, so the mesh is not empty and yet is refused.
    noFirstTile.blocked.push_back({0, 0, 4, 4});
    NavGridDesc allBlocked;
    // All 64 cells are blocked, which leaves no tile with a polygon.
    allBlocked.blocked.push_back({0, 0, 8, 8});
    struct Case
    {
        const char* name;
        NavGridDesc grid;
    };
    const Case cases[] = {{"no tile 0", noFirstTile}, {"no tiles", allBlocked}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A good scene is loaded in each round, so the null crowd afterwards shows that a refused
        // mesh also takes away the crowd that was there.
        LoadGridScene();
        ASSERT_NE(Manager().GetCrowd(), nullptr);
        // The asset goes to the manager directly, not through settings, because the return value
        // of LoadNavMesh is part of the check.
        NavMesh& mesh = MakeNavMeshAsset(c.grid);
        EXPECT_FALSE(Manager().LoadNavMesh(mesh.GetNavMesh(), mesh.GetHeightMeshQuery()));
        EXPECT_EQ(Manager().GetCrowd(), nullptr);
        EXPECT_EQ(Manager().GetQuery(), nullptr);
        // The hook stays installed without a crowd and has to get through its frames.
        RunFrames(2);
    }
}

TEST_F(NavModuleCrowdTest, ASecondScenesMeshReusesTheCrowd)
{
    LoadGridScene();
    NavCrowd* crowd = Manager().GetCrowd();
    ASSERT_NE(crowd, nullptr);
    // Five agents are one more than the starting capacity of 4, so the fifth makes the crowd grow
    // to 8. They stand at x 0.5 to 4.5, on both sides of the tile border at x = 4.
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 5; ++i)
        agents.push_back(&MakeAgent(Vector3f(0.5f + i, 0.0f, 0.5f)));
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(6.5f, 0.0f, 6.5f));
    EXPECT_EQ(crowd->GetAgentCapacity(), 8);
    // Noted before the second load, which must leave the obstacle storage at the size it has now.
    const int obstacleCapacity = crowd->GetObstacleCapacity();
    EXPECT_GE(obstacle.GetCrowdHandle(), 0);

    NavGridDesc raised;
    // Only the surface height differs from the first grid, so an agent's height tells which mesh
    // it stands on.
    raised.height = 1.0f;
    LoadGridScene(raised);
    EXPECT_EQ(Manager().GetCrowd(), crowd);
    EXPECT_EQ(crowd->GetAgentCapacity(), 8);
    EXPECT_EQ(crowd->GetObstacleCapacity(), obstacleCapacity);
    // The settings slot now holds the second scene's settings, so this compares with the new mesh
    // and not the first one.
    EXPECT_EQ(Manager().GetNavMesh(), GetNavMeshSettings()->GetNavMesh());
    for (NavMeshAgent* agent : agents)
    {
        ASSERT_TRUE(agent->IsInCrowd());
        // The agents were made at y = 0. A crowd height of 1 means they were placed again on the
        // new surface, not just carried over with their old positions.
        EXPECT_FLOAT_EQ(CrowdPositionOf(*agent).y, 1.0f);
    }
    EXPECT_GE(obstacle.GetCrowdHandle(), 0);
}

TEST_F(NavModuleCrowdTest, TimeScaleZeroUpdatesLinksButMovesNoAgent)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(0.5f, 0.0f, 0.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    // The goal lies in the far corner tile, and the request is queued in the crowd until an update
    // takes it up.
    ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0.0f, 6.5f)));
    OffMeshLink& link = MakeLink(Vector3f(0.5f, 0.0f, 2.5f), Vector3f(2.5f, 0.0f, 0.5f));

    // Set after the request and the link are made, so both are pending when the stopped frames
    // begin.
    GetTimeManager().SetTimeScale(0.0f);
    const Vector3f start = PositionOf(agent);
    for (int i = 0; i < 5; ++i)
        StepNavigation(0.1f);
    EXPECT_EQ(GetTimeManager().GetDeltaTime(), 0.0f);
    // Compared exactly, as a frame without time must not even round the position.
    EXPECT_EQ(PositionOf(agent), start);
    EXPECT_EQ(CrowdPositionOf(agent), start);
    // Links are built even in a frame whose delta is 0, so a paused game still gets its new links.
    EXPECT_NE(link.GetRuntimeLinkRef(), 0u);

    // The crowd never ran: the destination request still waits.
    const NavCrowd& crowd = *Manager().GetCrowd();
    EXPECT_EQ(crowd.GetRequestCount(), 1);

    GetTimeManager().SetTimeScale(1.0f);
    // One running frame is enough to take up the request. The five after it give the agent time to
    // gain speed and cover some ground.
    StepNavigation(0.1f);
    EXPECT_EQ(crowd.GetRequestCount(), 0);
    for (int i = 0; i < 5; ++i)
        StepNavigation(0.1f);
    const Vector3f moved = PositionOf(agent);
    // The goal has a larger x and a larger z than the start, so both must grow. How far the agent
    // gets is left open.
    EXPECT_GT(moved.x, start.x);
    EXPECT_GT(moved.z, start.z);
    // The transform follows the crowd (up to its own rounding).
    EXPECT_NEAR(CrowdPositionOf(agent).x, moved.x, 1e-5f);
    EXPECT_NEAR(CrowdPositionOf(agent).z, moved.z, 1e-5f);
}

TEST_F(NavModuleCrowdTest, DestroyingTheCrowdsMeshTakesEveryoneOut)
{
    NavMeshSettings& settings = LoadGridScene();
    // Fetched now, because the settings go on naming the asset while it is destroyed below.
    NavMesh* asset = settings.GetNavMeshAsset();
    NavMeshAgent& agent = MakeAgent(Vector3f(0.5f, 0.0f, 0.5f));
    NavMeshObstacle& obstacle = MakeObstacle(Vector3f(4.5f, 0.0f, 4.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    ASSERT_GE(obstacle.GetCrowdHandle(), 0);

    // Another mesh going changes nothing.
    NavMesh& other = MakeNavMeshAsset();
    // This asset has a runtime of its own but was never given to the manager, so its end must not
    // be taken for the end of the crowd's mesh.
    DestroyObjectChecked(&other);
    EXPECT_NE(Manager().GetCrowd(), nullptr);
    EXPECT_TRUE(agent.IsInCrowd());

    DestroyObjectChecked(asset);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    EXPECT_EQ(Manager().GetQuery(), nullptr);
    EXPECT_FALSE(agent.IsInCrowd());
    EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
    // Leaving the crowd is not the same as leaving the manager's lists. Both components stay
    // registered, which lets a later load put them back.
    EXPECT_EQ(Manager().GetAgentCount(), 1);
    EXPECT_EQ(Manager().GetObstacleCount(), 1);
    // The hook now meets registered components with no crowd behind them.
    RunFrames(2);
}

TEST_F(NavModuleCrowdTest, CreatingTheMeshAgainSendsItsAgentsOutUntilTheSettingsLoad)
{
    NavMeshSettings& settings = LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(2.5f, 0.0f, 2.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    // Create replaces the runtime that the crowd works on, so the agents must be out before the
    // old one goes.
    settings.GetNavMeshAsset()->Create();
    EXPECT_FALSE(agent.IsInCrowd());
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    // Waking the settings hands the new runtime to the manager. The agent is not touched here: the
    // manager finds it in its list and puts it back.
    settings.PostLoad(0);
    EXPECT_TRUE(agent.IsInCrowd());
}

TEST_F(NavModuleCrowdTest, RemovingTheFirstOfThreeObstaclesMovesTheThird)
{
    LoadGridScene();
    // Handles are list positions, so the checks count from whatever is registered already.
    const int before = Manager().GetObstacleCount();
    NavMeshObstacle* obstacles[3];
    for (int i = 0; i < 3; ++i)
        obstacles[i] = &MakeObstacle(Vector3f(1.5f + 2.0f * i, 0.0f, 3.5f));
    ASSERT_EQ(obstacles[2]->GetManagerHandle(), before + 2);
    // Disabling takes the obstacle off the list, and the last entry fills the hole: the third goes
    // from before + 2 to before, while the second keeps before + 1. A handle stored elsewhere is
    // therefore stale after a removal.
    obstacles[0]->SetEnabled(false);
    EXPECT_EQ(obstacles[0]->GetManagerHandle(), -1);
    EXPECT_EQ(obstacles[2]->GetManagerHandle(), before);
    EXPECT_EQ(Manager().GetObstacle(before), obstacles[2]);
    EXPECT_EQ(obstacles[1]->GetManagerHandle(), before + 1);
    EXPECT_EQ(Manager().GetObstacleCount(), before + 2);
}
} // namespace navcrowdmoduletest

namespace navcrowdmoduletest
{
TEST_F(NavModuleCrowdTest, AnAgentCrossingALinkStaysOnItWhenTheLinkComesBackUnderANewReference)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(0.5f, 0.0f, 0.5f));
    OffMeshLink& link = MakeLink(Vector3f(0.5f, 0.0f, 2.5f), Vector3f(2.5f, 0.0f, 0.5f));
    const NavPolyRef first = CrossBuiltLink(agent, link);
    ASSERT_NE(first, 0u);

    // The old record stays in the mesh, so the rebuilt link takes another.
    link.ForgetRuntimeLink();
    // Asks for a rebuild in the next frame. The time scale is still 0 from CrossBuiltLink, so the
    // agent cannot finish its crossing meanwhile.
    link.MarkForUpdate();
    StepNavigation(0.1f);
    const NavPolyRef second = link.GetRuntimeLinkRef();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The agent was only ever given the first reference, so the manager must have passed the new
    // one on to it.
    EXPECT_EQ(agent.GetCurrentOffMeshLink(), second);
}
} // namespace navcrowdmoduletest

namespace navcrowdmoduletest
{
// A level wakes its managers before its assets, its components after both.
TEST_F(NavModuleCrowdTest, ALevelsWakeOrderKeepsTheCrowdForItsAgents)
{
    // Neither this asset nor the settings below have been woken, like objects just read from a
    // file, so the test decides the order of the PostLoad calls.
    NavMesh& asset = MakeUnwokenObject<NavMesh>();
    const std::vector<UInt8> bytes = navmoduletest::WriteGridTileSet(NavGridDesc());
    asset.SetMeshData(bytes.data(), bytes.size());
    NavMeshSettings& settings = MakeUnwokenObject<NavMeshSettings>();
    settings.SetNavMeshAsset(&asset);
    SetManagerPtrInContext(kNavMeshSettingsSlot, &settings);

    // The settings wake first, so the asset's runtime has to be built from its stored bytes at
    // this point, ahead of the asset's own PostLoad.
    settings.PostLoad(3);
    dtNavMesh* runtime = asset.GetNavMesh();
    ASSERT_NE(Manager().GetCrowd(), nullptr);
    // The late wake must keep the runtime that is there. Building another would leave the crowd on
    // a mesh that is gone.
    asset.PostLoad(3);
    EXPECT_EQ(asset.GetNavMesh(), runtime);
    EXPECT_EQ(Manager().GetNavMesh(), runtime);
    EXPECT_TRUE(MakeAgent(Vector3f(2.5f, 0.0f, 2.5f)).IsInCrowd());
}
} // namespace navcrowdmoduletest

namespace navcrowdmoduletest
{
// A carving change drops the run-time links and builds them again in the same
// frame, under the replaced tile's new salt: the crossing agent keeps its link.
TEST_F(NavModuleCrowdTest, ACarvingChangeRebuildsTheLinksUnderTheCrossingAgent)
{
    LoadGridScene();
    NavMeshAgent& agent = MakeAgent(Vector3f(0.5f, 0.0f, 0.5f));
    OffMeshLink& link = MakeLink(Vector3f(0.5f, 0.0f, 2.5f), Vector3f(2.5f, 0.0f, 0.5f));
    const NavPolyRef first = CrossBuiltLink(agent, link);
    ASSERT_NE(first, 0u);
    // Tile 0 covers cells 0..3 on both axes. It holds both ends of the link and the spot at (2.5,
    // 2.5) where the carver is placed.
    const UInt32 tileSalt = Manager().GetNavMesh()->tileAt(0)->salt;

    GameObject& wall = MakeGameObject("Carver", Vector3f(2.5f, 0.0f, 2.5f));
    AddComponent<NavMeshObstacle>(wall).SetCarving(true);
    StepNavigation(0.1f);
    // An assertion, because the comparison of references below means nothing unless the tile was
    // really replaced.
    ASSERT_NE(Manager().GetNavMesh()->tileAt(0)->salt, tileSalt);
    const NavPolyRef second = link.GetRuntimeLinkRef();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(agent.GetCurrentOffMeshLink(), second);
    EXPECT_TRUE(agent.IsInCrowd());
}
} // namespace navcrowdmoduletest

namespace navcrowdmoduletest
{
// A baked link comes back with its replaced tile under the tile's new salt.
TEST_F(NavModuleCrowdTest, ACarvingChangeKeepsAnAgentOnItsBakedLink)
{
    // The link starts in cell (0, 2), so it is stored in tile 0, the tile that the carver will
    // cut.
    NavGridDesc grid;
    NavTileWriterOffMeshLink baked;
    baked.start = Vector3f(0.5f, 0.0f, 2.5f);
    baked.end = Vector3f(2.5f, 0.0f, 0.5f);
    grid.bakedLinks.push_back(baked);
    LoadGridScene(grid);
    NavMeshAgent& agent = MakeAgent(Vector3f(0.5f, 0.0f, 0.5f));
    // The reference is held across the carving, which swaps tiles inside the same mesh object. The
    // link can thus be looked up again below through the same variable.
    const dtNavMesh& mesh = *Manager().GetNavMesh();
    const NavPolyRef first = mesh.bakedLinkRef(0, 0);
    ASSERT_NE(first, 0u);
    agent.SetCurrentOffMeshLink(first);
    // Makes sure the agent took the reference. Otherwise the last check could not show that it was
    // kept.
    ASSERT_EQ(agent.GetCurrentOffMeshLink(), first);

    // The agent must still be on the link when the tile is replaced, so no time may pass in the
    // carving frame.
    GetTimeManager().SetTimeScale(0.0f);
    GameObject& wall = MakeGameObject("Carver", Vector3f(2.5f, 0.0f, 2.5f));
    AddComponent<NavMeshObstacle>(wall).SetCarving(true);
    StepNavigation(0.1f);
    const NavPolyRef second = mesh.bakedLinkRef(0, 0);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // Tile data brings the baked link back, but the agent's stored reference still has to be
    // exchanged for the one with the new salt.
    EXPECT_EQ(agent.GetCurrentOffMeshLink(), second);
}
} // namespace navcrowdmoduletest
