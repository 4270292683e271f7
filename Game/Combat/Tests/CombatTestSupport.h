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
#include "Game/Combat/Tests/EffectTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/PathMarker.h"
#include "Game/Level/SpawnGate.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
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
        lives->get_transform()->set_position(kGoal);
        effects = Make<SFXManager>(std::string(GameStrings::kSfxManagerName));
        // The effects an enemy attaches.
        for (int32_t kind : {1, 6, 29, 30, 34, 35, 36, 37, 38, 39, 43})
            AddEffectPool(effects, kind, 4);
        goal = lives->get_gameObject();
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

    // The scene's enemy kinds (prefab names default to "Kind<id>").
    void UseKinds(std::initializer_list<KindSetting> settings)
    {
        enemies->kinds->Clear();
        for (const KindSetting& setting : settings)
        {
            const Ref<EnemyKindEntry> kind = managed::New<EnemyKindEntry>();
            kind->id = setting.id;
            kind->type = setting.type;
            kind->poolSize = setting.poolSize;
            const std::string prefab = setting.prefab.empty() ? "Kind" + std::to_string(setting.id) : setting.prefab;
            kind->prefabName = managed::String::FromUtf8(prefab);
            enemies->kinds->Add(kind);
            MakeEnemyPrefab(prefab, setting.type);
        }
    }

    // An enemy prefab as a resource under the enemies' folder: root with BaseEnemy, a body with the movement, a
    // target point, a health bar and the reward label's object. Inactive, so only its clones wake.
    Ref<BaseEnemy> MakeEnemyPrefab(const std::string& name, int32_t type)
    {
        const Ref<BaseEnemy> enemy = MakeEnemyPrefabOf<BaseEnemy>(
            name, type, {CombatStrings::kEnemyClipWalk, CombatStrings::kEnemyClipIdle, CombatStrings::kEnemyClipDeath});
        enemy->targetPoint->get_transform()->set_localPosition({0.0f, 0.2f, 0.0f});
        return enemy;
    }

    // The same prefab with the class T on its root, the walk M on its body and these clips on its sprite.
    template <class T, class M = BaseEnemyMovement>
    Ref<T> MakeEnemyPrefabOf(const std::string& name, int32_t type, std::initializer_list<std::string_view> clipNames)
    {
        Ref<VelmoEngine::GameObject> root = MakeGameObject("Prefab" + name);
        root->SetActive(false);
        Ref<VelmoEngine::GameObject> bodyObject = Child(root, "Body");
        Add<M>(bodyObject);
        Ref<T> enemy = Add<T>(root);
        enemy->enemyType = type;
        enemy->body = bodyObject;
        enemy->targetPoint = Child(root, "Aim");
        enemy->healthBar = Child(root, "Bar");
        enemy->healthBarBack = Child(root, "BarBack");
        Ref<EffectController> clips = Add<EffectController>(Child(root, "Sprite"));
        clips->clipNames = EffectController::NameArray::Create(static_cast<int32_t>(clipNames.size()));
        int32_t i = 0;
        for (std::string_view clip : clipNames)
            (*clips->clipNames)[i++] = managed::String::FromUtf8(std::string(clip));
        SetResource(std::string(CombatStrings::kEnemyPrefabFolder) + name, root);
        return enemy;
    }

    Ref<VelmoEngine::GameObject> Child(const Ref<VelmoEngine::GameObject>& parent, const std::string& name)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(name);
        go->get_transform()->set_parent(parent->get_transform());
        go->get_transform()->set_localPosition({0.0f, 0.0f, 0.0f});
        return go;
    }

    void UseEnemyData(const std::string& json)
    {
        enemies->ParseData(managed::String::FromUtf8(json));
    }

    // The level's waves use these kind identifiers (one spawn each); then the manager prepares its pools.
    void PrepareLevel(std::initializer_list<int32_t> ids) { PrepareLevel(std::vector<int32_t>(ids)); }

    void PrepareLevel(const std::vector<int32_t>& ids)
    {
        Ref<WaveData> wave = managed::New<WaveData>();
        wave->spawns = managed::New<WaveData::SpawnList>();
        for (int32_t id : ids)
        {
            Ref<SpawnEntry> spawn = managed::New<SpawnEntry>();
            spawn->enemyKind = id;
            spawn->tag = managed::String::FromUtf8("a");
            wave->spawns->Add(spawn);
        }
        levels->levelData->waves = managed::New<LevelData::WaveList>();
        levels->levelData->waves->Add(wave);
        enemies->PrepareLevel();
    }

    Ref<BaseEnemy> Spawn(int32_t id, const std::string& key = "a", int32_t wave = 0)
    {
        Ref<VelmoEngine::GameObject> go = enemies->SpawnEnemy(gate, id, managed::String::FromUtf8(key), wave);
        return go ? go->GetComponent<BaseEnemy>() : nullptr;
    }

    // Walker "a": speed 2, health 100 (growth 1.5), reward 5, damage 1; runner "a": speed 4, health 50, armour 8.
    static std::string TwoKindsData()
    {
        return R"({"enemies": {"kinds": [
            {"id": "1", "stats": [{"id": "a", "health": "100", "speed": "2", "reward": "5", "growth": "1.5",
                                   "damage": "1"}]},
            {"id": "2", "stats": [{"id": "a", "health": "50", "speed": "4", "reward": "3", "growth": "1",
                                   "damage": "2", "armour": "8"}]}]}})";
    }


    Ref<SFXManager> effects;
    Ref<VelmoEngine::GameObject> goal;
    Ref<CoinsCounter> coins;
    Ref<SpawnGate> gate;
    Ref<RotatingTile> tile;
    Ref<PathMarker> marker;
};

} // namespace Game::Tests
