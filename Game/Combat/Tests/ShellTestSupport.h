#pragma once
// The shells' fixture: the combat fixture with a built tower of kind kShellTower standing on tile 1, the tower data
// of that kind (damage 10 for every enemy kind, 20 for type 5; area radius 2, area duration 1.5, speed 4, chill
// 0.5 for 3 s), the shells' effect pools, and enemies of any type placed where a test wants them.

#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/Projectiles/Projectile.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerManager.h"

#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"

#include <cmath>
#include <string>

namespace Game::Tests {

class ShellTest : public CombatTest
{
protected:
    static constexpr int32_t kShellTower = 2;
    static constexpr float kRadius = 2.0f;
    static constexpr float kAreaTime = 1.5f;
    static constexpr float kShellSpeed = 4.0f;

    void SetUp() override
    {
        CombatTest::SetUp();
        for (int32_t kind : {2, 19, 20})
            AddEffectPool(effects, kind, 4, 0.2f);
        towers = TowerManager::get_Instance();
        catalog = ItemCatalog::get_Instance();
        catalog->entries->Clear();
        for (int32_t kind = 0; kind <= kShellTower; ++kind)
        {
            const Ref<ItemCatalogEntry> entry = managed::New<ItemCatalogEntry>();
            entry->damage->Add(-1, 10.0f);
            entry->damage->Add(5, 20.0f);
            entry->weaponValueA = kRadius;
            entry->weaponValueB = kAreaTime;
            entry->projectileSpeed = kShellSpeed;
            entry->statusFactor = 0.5f;
            entry->statusDuration = 3.0f;
            catalog->entries->Add(entry);
        }
        towers->catalog = catalog;

        towerObject = MakeGameObject("Tower");
        towerObject->get_transform()->set_parent(tile->get_transform());
        towerObject->get_transform()->set_position({-4.0f, 1.0f, 0.0f});
        tower = Add<BaseTower>(towerObject);
        tower->kind = kShellTower;
        tower->level = -1;
        tower->built = true;
        Step();
        tower->built = true;

        // One kind per enemy type the shells tell apart; ids are the types + 1.
        UseKinds({{1, 0, 3}, {6, 5, 2}, {7, 6, 2}, {8, 7, 2}, {19, 18, 2}, {20, 19, 2}, {23, 22, 2}, {24, 23, 2}});
        UseEnemyData(EveryTypeData());
        PrepareLevel({1, 6, 7, 8, 19, 20, 23, 24});
        log.Clear();
    }

    static std::string EveryTypeData()
    {
        std::string kinds;
        for (int id : {1, 6, 7, 8, 19, 20, 23, 24})
            kinds += std::string(kinds.empty() ? "" : ",") + R"({"id": ")" + std::to_string(id) +
                     R"(", "stats": [{"id": "a", "health": "1000", "speed": "1", "reward": "1", "growth": "1", "damage": "1"}]})";
        return R"({"enemies": {"kinds": [)" + kinds + "]}}";
    }

    // An enemy of the type, spawned at the gate and put at a place (its body with it).
    Ref<BaseEnemy> EnemyOfType(int32_t type, VelmoEngine::Vector3 at)
    {
        const Ref<BaseEnemy> enemy = Spawn(type + 1);
        EXPECT_TRUE(enemy) << type;
        if (!enemy)
            return nullptr;
        enemy->get_transform()->set_position(at);
        return enemy;
    }

    // A shell of the tower's pool: an inactive child with a renderer, activated for the shot as the tower does.
    template <class T>
    Ref<T> MakeShell()
    {
        Ref<VelmoEngine::GameObject> go = MakeChild(towerObject, "Shell");
        go->get_transform()->set_localPosition({0.0f, 0.0f, 0.0f});
        Add<VelmoEngine::MeshRenderer>(go);
        Ref<T> shell = Add<T>(go);
        shell->scale = 1.0f;
        go->SetActive(false);
        return shell;
    }

    void Fire(const Ref<Projectile>& shell, const Ref<BaseEnemy>& at, float speed = kShellSpeed)
    {
        tower->get_ProjectilesInFlight()->Add(shell);
        shell->get_gameObject()->SetActive(true);
        shell->Launch(tower, at, towerObject->get_transform()->get_position(), speed);
    }

    static bool Active(const Ref<Projectile>& shell) { return shell->get_gameObject()->get_activeSelf(); }
    static bool Shown(const Ref<Projectile>& shell)
    {
        const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(shell->get_renderer());
        return renderer && renderer->get_enabled();
    }
    bool Parked(const Ref<Projectile>& shell) const
    {
        return !Active(shell) && shell->get_transform()->get_parent().Get() == towerObject->get_transform().Get();
    }
    // Frames (with the effects' particles) until the shell is parked (at most limit seconds of game time).
    void StepUntilParked(const Ref<Projectile>& shell, double limit = 10.0)
    {
        for (double t = 0.0; t < limit && !Parked(shell); t += 1.0 / 60.0)
        {
            Step();
            UpdateParticles();
        }
    }

    static void ExpectNear(VelmoEngine::Vector3 got, VelmoEngine::Vector3 want, const std::string& what,
                           float tolerance = 1e-4f)
    {
        EXPECT_NEAR(got.x, want.x, tolerance) << what;
        EXPECT_NEAR(got.y, want.y, tolerance) << what;
        EXPECT_NEAR(got.z, want.z, tolerance) << what;
    }

    Ref<TowerManager> towers;
    Ref<ItemCatalog> catalog;
    Ref<VelmoEngine::GameObject> towerObject;
    Ref<BaseTower> tower;
};

} // namespace Game::Tests
