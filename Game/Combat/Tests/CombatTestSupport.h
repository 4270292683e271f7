#pragma once
// The combat fixture: the tile scene's game manager in play with its managers (lives, levels, enemies, towers, HUD
// coins, sound), a defended target at kGoal, and a level's routes: a gate route from kGateStart to the first
// tile's entry, tile 1 with one marker whose branch ends near the goal. Enemy prefabs are made on demand as
// resources (MakeEnemyPrefab) and the enemy data is given as text (UseEnemyData).
//
//   class MyTest : public Game::Tests::CombatTest {};
//   TEST_F(MyTest, Walks)
//   {
//       UseKinds({{1, 0, 3}});                 // kind 1, type 0, pool of 3, prefab "Walker"
//       UseEnemyData(kTwoKindsData);
//       PrepareLevel({1});                     // the level uses kind 1
//       Ref<Game::BaseEnemy> enemy = Spawn(1); // at the gate
//       Step(30);
//   }

#include "Game/Tests/RotatingTileTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Level/PathMarker.h"
#include "Game/Level/SpawnGate.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Game::Tests {

class CombatTest : public TileSceneTest
{
protected:
    static constexpr VelmoEngine::Vector3 kGoal{6.0f, 0.0f, 0.0f};
    static constexpr VelmoEngine::Vector3 kGateStart{-6.0f, 0.0f, 0.0f};

    struct KindSetting
    {
        int32_t id = 0;
        int32_t type = 0;
        int32_t poolSize = 1;
        std::string prefab;
    };

    void SetUp() override
    {
        TileSceneTest::SetUp();
        goal = MakeGameObject("Goal");
        goal->get_transform()->set_position(kGoal);
        Ref<HudReferences> hud = HudReferences::get_Instance();
        if (hud && !hud->coinsCounter)
            hud->coinsCounter = Make<CoinsCounter>("Coins");
        coins = hud ? hud->coinsCounter : nullptr;
        MakeRoutes();
        log.Clear();
    }

    // Gate route: kGateStart to (-2, 0); tile 1 at the origin, its marker's branch (-2, 0) -> (2, 0) -> (5, 0).
    void MakeRoutes()
    {
        gate = Make<SpawnGate>("Gate0");
        gate->route = managed::New<SpawnGate::Waypoints>();
        gate->route->Add(Point("GateStart", kGateStart, nullptr));
        gate->route->Add(Point("GateEnd", {-2.5f, 0.0f, 0.0f}, nullptr));
        tile = MakeTile(1, 0.0f);
        tile->get_transform()->set_position({0.0f, 0.0f, 0.0f});
        marker = Make<PathMarker>("Marker1");
        marker->get_transform()->set_parent(tile->get_transform());
        marker->branchA = PathMarker::Branch::Create(
            {Point("M0", {-2.0f, 0.0f, 0.0f}, tile), Point("M1", {2.0f, 0.0f, 0.0f}, tile),
             Point("M2", {5.0f, 0.0f, 0.0f}, tile)});
        tile->paths = RotatingTile::PathArray::Create({marker});
        Refresh(1);
    }

    Ref<VelmoEngine::GameObject> Point(const std::string& name, VelmoEngine::Vector3 at,
                                       const Ref<RotatingTile>& under)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(name);
        if (under)
            go->get_transform()->set_parent(under->get_transform());
        go->get_transform()->set_position(at);
        return go;
    }

    Ref<EnemyManager> enemiesOn() { return enemies; }

    Ref<VelmoEngine::GameObject> goal;
    Ref<CoinsCounter> coins;
    Ref<SpawnGate> gate;
    Ref<RotatingTile> tile;
    Ref<PathMarker> marker;
};

} // namespace Game::Tests
