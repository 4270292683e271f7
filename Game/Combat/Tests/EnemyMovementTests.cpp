#include "Game/Combat/Tests/CombatTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using managed::Ref;
using Game::BaseEnemy;
using Game::BaseEnemyMovement;
using VelmoEngine::Vector3;

class EnemyMovementTest : public Game::Tests::CombatTest
{
protected:
    void SetUp() override
    {
        CombatTest::SetUp();
        UseKinds({{1, 0, 4}});
        UseEnemyData(TwoKindsData());
        PrepareLevel({1});
        enemy = Spawn(1);
        ASSERT_TRUE(enemy);
        walk = enemy->movement;
        Step();    // the movement's Start
        log.Clear();
    }

    Vector3 Body() const { return walk->get_transform()->get_position(); }

    // A route of points under tile (none: not parented), walked by the enemy from its first point at speed 2 and
    // coming from source.
    void Walk(std::initializer_list<Vector3> points, const Ref<Game::PathMarker>& from)
    {
        Ref<BaseEnemyMovement::Waypoints> route =
            BaseEnemyMovement::Waypoints::Create(static_cast<int32_t>(points.size()));
        int32_t i = 0;
        for (const Vector3& p : points)
        {
            (*route)[i] = Point("W" + std::to_string(i), p, tile);
            ++i;
        }
        enemy->get_transform()->set_parent(tile->get_transform());
        walk->Init(route, 2.0f);
        walk->source = from;
    }

    Ref<BaseEnemy> enemy;
    Ref<BaseEnemyMovement> walk;
};

// Speed 2 covers 2 units a second; a chill divisor of 2 halves it; a hold factor of 0 stops the walk.
TEST_F(EnemyMovementTest, StepsScaleWithTheFactors)
{
    Walk({{-4.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}}, marker);
    Step(60);
    EXPECT_NEAR(-2.0f, Body().x, 0.05f);
    walk->SetChillDivisor(2.0f);
    Step(60);
    EXPECT_NEAR(-1.0f, Body().x, 0.05f);
    walk->SetChillDivisor(1.0f);
    walk->SetHold(0.0f);
    const float elapsed = walk->elapsed;
    Step(30);
    EXPECT_NEAR(-1.0f, Body().x, 0.05f);
    EXPECT_EQ(elapsed, walk->elapsed);
}

// One lane per walk: every target of it is shifted by the same offset within the spread.
TEST_F(EnemyMovementTest, OneLaneOffsetPerWalk)
{
    walk->laneSpread = 0.05f;
    Walk({{-4.0f, 1.0f, 0.0f}, {-3.0f, 1.0f, 0.0f}, {-2.0f, 2.0f, 0.0f}}, marker);
    const Vector3 lane = walk->laneOffset;
    EXPECT_LE(std::fabs(lane.x), 0.05f);
    EXPECT_LE(std::fabs(lane.y), 0.05f);
    EXPECT_EQ(0.0f, lane.z);
    EXPECT_NEAR(-3.0f + lane.x, walk->target.x, 1e-5f);
    for (int frame = 0; frame < 120 && walk->waypointIndex < 2; ++frame)
        Step();
    ASSERT_EQ(2, walk->waypointIndex);
    EXPECT_NEAR(-2.0f + lane.x, walk->target.x, 1e-5f);
    EXPECT_NEAR(2.0f + lane.y, walk->target.y, 1e-5f);
}

TEST_F(EnemyMovementTest, StandsStillTheFrameAWaypointIsReached)
{
    Walk({{-4.0f, 1.0f, 0.0f}, {-3.0f, 1.0f, 0.0f}, {-3.0f, 3.0f, 0.0f}}, marker);
    for (int frame = 0; frame < 120; ++frame)
    {
        const Vector3 before = Body();
        Step();
        if (walk->waypointIndex == 2)
        {
            EXPECT_EQ(before.x, Body().x);
            EXPECT_EQ(before.y, Body().y);
            return;
        }
    }
    FAIL() << "the waypoint was never reached";
}

// Kept as documented: past the last waypoint of tile 1 the enemy walks straight on until it is within 0.4 of the
// target in the x-y plane.
TEST_F(EnemyMovementTest, WalksStraightOnPastTheLastWaypoint)
{
    Walk({{0.0f, 0.2f, 0.0f}, {3.0f, 0.2f, 0.0f}}, marker);
    float lastX = Body().x;
    for (int frame = 0; frame < 600 && !enemy->reachedGoal; ++frame)
    {
        Step();
        EXPECT_NEAR(0.2f, Body().y, 1e-4f);
        EXPECT_GE(Body().x, lastX);
        lastX = Body().x;
    }
    ASSERT_TRUE(enemy->reachedGoal);
    EXPECT_GT(Body().x, 3.5f);
    EXPECT_LE(std::hypot(Body().x - kGoal.x, Body().y - kGoal.y), 0.4f + 0.05f);
}

TEST_F(EnemyMovementTest, RouteOffersFromAHigherTileAreIgnored)
{
    Walk({{-4.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}}, marker);
    Ref<Game::RotatingTile> second = MakeTile(2, 90.0f);
    Ref<Game::PathMarker> upper = Make<Game::PathMarker>("Marker2");
    upper->get_transform()->set_parent(second->get_transform());
    upper->branchA = Game::PathMarker::Branch::Create({Point("U0", {0.0f, 3.0f, 0.0f}, second)});
    const Ref<BaseEnemyMovement::Waypoints> before = walk->waypoints;
    enemy->SetRoute(upper->branchA, upper);
    EXPECT_EQ(before, walk->waypoints);
    EXPECT_EQ(marker, walk->source);
}

// Towers ranking with penalties see tile 2 as 50 farther and no tile as 100 farther, except tower kind 6.
TEST_F(EnemyMovementTest, RankingPenalties)
{
    Walk({{-4.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}}, marker);
    const float plain = walk->DistanceToGoal();
    EXPECT_EQ(plain, walk->DistanceToGoal(true, 0));
    Ref<Game::RotatingTile> second = MakeTile(2, 90.0f);
    Ref<Game::PathMarker> upper = Make<Game::PathMarker>("Marker2");
    upper->get_transform()->set_parent(second->get_transform());
    walk->source = upper;
    EXPECT_EQ(plain + 50.0f, walk->DistanceToGoal(true, 0));
    EXPECT_EQ(plain, walk->DistanceToGoal(true, 6));
    walk->source = nullptr;
    EXPECT_EQ(plain + 100.0f, walk->DistanceToGoal(true, 0));
    EXPECT_EQ(plain, walk->DistanceToGoal(true, 6));
}

// Of three enemies in range the one with the smallest penalized distance to the goal is the one to shoot: here the
// farthest along its route on tile 1, ahead of one nearer the goal but on tile 2.
TEST_F(EnemyMovementTest, ThreeInRangeRankByPenalizedDistance)
{
    Ref<BaseEnemy> second = Spawn(1);
    Ref<BaseEnemy> third = Spawn(1);
    Walk({{-4.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}}, marker);
    Ref<Game::RotatingTile> upperTile = MakeTile(2, 90.0f);
    Ref<Game::PathMarker> upper = Make<Game::PathMarker>("Marker2");
    upper->get_transform()->set_parent(upperTile->get_transform());
    second->get_transform()->set_parent(tile->get_transform());
    second->movement->Init(walk->waypoints, 2.0f);
    second->movement->source = marker;
    third->movement->Init(walk->waypoints, 2.0f);
    third->movement->source = upper;
    Step(30);
    // third walks on tile 2, ahead of the others
    third->movement->PlaceAt({3.0f, 1.0f, 0.0f}, tile->get_transform(), 1, upper);
    second->movement->PlaceAt({1.0f, 1.0f, 0.0f}, tile->get_transform(), 1, marker);
    Ref<Game::EnemyManager::EnemyList> inRange = enemies->GetEnemiesInRange({0.0f, 1.0f, 0.0f}, 10.0f);
    ASSERT_EQ(3, inRange->GetCount());
    Ref<BaseEnemy> best;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < inRange->GetCount(); ++i)
    {
        const float d = (*inRange)[i]->movement->DistanceToGoal(true, 0);
        if (!best || d < bestDistance)
            best = (*inRange)[i], bestDistance = d;
    }
    EXPECT_EQ(second, best);
    EXPECT_LT(third->movement->DistanceToGoal(false, 0), second->movement->DistanceToGoal(false, 0));
}

} // namespace
