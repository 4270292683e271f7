// The demo's yard without the player: the same grid (20 x 20 cells of 1 m in 2 x 2 tiles at x 50..70, z -10..10),
// a carving wall at x 60 scaled to 1 x 12 m across the straight way, and an agent sent from (52, 0) to (68, 0). The
// manager's hook carves the wall out, plans the path and walks the agent; every 20 frames the agent's position is
// taken, as the level's script logs it. It arrives, never inside the wall, and leaves the straight way.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

namespace navyardwalktest
{
using navmoduletest::NavGridDesc;
using navmoduletest::StepNavigation;

class NavYardWalkTest : public navmoduletest::NavModuleTest
{
protected:
    static Vector3f PositionOf(NavMeshAgent& agent)
    {
        return static_cast<Transform*>(agent.GetGameObject()->GetTransformComponent())->GetPosition();
    }
};

TEST_F(NavYardWalkTest, TheAgentWalksAroundTheCarvingWall)
{
    NavGridDesc yard;
    yard.origin = Vector3f(50.0f, 0.0f, -10.0f);
    yard.cellsX = yard.cellsZ = 20;
    yard.cellsPerTile = 10;
    LoadGridScene(yard);

    GameObject& wallObject = MakeGameObject("Wall", Vector3f(60.0f, 0.0f, 0.0f));
    TransformOf(wallObject).SetLocalScale(Vector3f(1.0f, 1.0f, 12.0f));
    NavMeshObstacle& wall = AddComponent<NavMeshObstacle>(wallObject);
    wall.SetRadius(0.5f);
    wall.SetHeight(2.0f);
    wall.SetCarving(true);
    ASSERT_GE(wall.GetCarveHandle(), 0);

    GameObject& walkerObject = MakeGameObject("Walker", Vector3f(52.0f, 0.0f, 0.0f));
    NavMeshAgent& agent = AddComponent<NavMeshAgent>(walkerObject);
    ASSERT_GE(agent.GetCrowdHandle(), 0) << "the agent is not on the yard";

    // The level's frames: the hook once before the script's start carves the wall.
    const float dt = 1.0f / 60.0f;
    StepNavigation(dt);
    ASSERT_TRUE(agent.SetDestination(Vector3f(68.0f, 0.0f, 0.0f)));

    std::vector<Vector3f> logged;
    int arrivedAfter = -1;
    for (int frame = 1; frame <= 900 && arrivedAfter < 0; ++frame)
    {
        StepNavigation(dt);
        const Vector3f at = PositionOf(agent);
        if (frame % 20 == 0)
            logged.push_back(at);
        if (std::hypot(at.x - 68.0f, at.z) <= 0.25f)
            arrivedAfter = frame;
    }
    // Around the wall the way is over 20 m long: at 3.5 m/s more than 340 frames.
    EXPECT_GT(arrivedAfter, 340) << "last at " << PositionOf(agent).x << ", " << PositionOf(agent).z;
    ASSERT_FALSE(logged.empty());
    bool offTheStraightWay = false;
    for (const Vector3f& p : logged)
    {
        EXPECT_FALSE(p.x >= 59.5f && p.x <= 60.5f && p.z >= -6.0f && p.z <= 6.0f)
            << "a point inside the wall: (" << p.x << ", " << p.z << ")";
        offTheStraightWay = offTheStraightWay || std::fabs(p.z) > 6.0f;
    }
    EXPECT_TRUE(offTheStraightWay) << "the agent went through the wall's place";
}
} // namespace navyardwalktest
