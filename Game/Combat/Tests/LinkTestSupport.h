#pragma once
// The link fixture, on the combat fixture: a weapon pool (PrefabSpawner on its own object, the tower manager's
// spawner), beam weapons with a quad mesh 1 long and 0.2 wide at rest scale kRestScale, link towers under the tile,
// and walkers standing still where a test puts them (their walk paused, so only the test moves them).
//
//   class MyTest : public Game::Tests::LinkTest {};
//   TEST_F(MyTest, Holds)
//   {
//       Ref<Game::HoldLinkWeapon> weapon = MakeWeapon<Game::HoldLinkWeapon>(kHoldKind);
//       Ref<Game::LinkTower> a = MakeTower("A", {-1, 0.5f, 0}), b = MakeTower("B", {1, 0.5f, 0});
//       weapon->Mount(a, b);
//       Ref<Game::BaseEnemy> enemy = StandingEnemy({0, 0.5f, 0});
//       Step();
//   }

#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Projectiles/Projectile.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/Kinds/LinkTower.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Combat/Weapons/DamageLinkWeapon.h"
#include "Game/Combat/Weapons/HoldLinkWeapon.h"
#include "Game/Combat/Weapons/TowerWeaponBase.h"
#include "Game/Level/PrefabSpawner.h"

#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "Platform/Managed/Array.h"

#include <cstdint>
#include <string>

namespace Game::Tests {

class LinkTest : public CombatTest
{
protected:
    static constexpr int32_t kHoldKind = TowerWeaponBase::kHoldKind;
    static constexpr int32_t kDamageKind = TowerWeaponBase::kDamageKind;
    // The link tower's kind in the content (its projectiles are the bolts).
    static constexpr int32_t kLinkTowerKind = 3;
    static constexpr VelmoEngine::Vector3 kRestScale{2.0f, 1.5f, 1.0f};
    static constexpr VelmoEngine::Vector3 kRestPosition{0.0f, 0.0f, -0.25f};
    // Through the rest scale: vertex 0 to 1 is 2 long, vertex 0 to 2 is 0.3.
    static constexpr float kMeshLength = 2.0f;
    static constexpr float kHalfWidth = 0.15f;

    void SetUp() override
    {
        CombatTest::SetUp();
        towers = TowerManager::get_Instance();
        AddEffectPool(effects, HoldLinkWeapon::kBeamEffectKind, 4);
        spawner = Make<PrefabSpawner>("Weapons");
        towers->spawner = spawner;
        Ref<VelmoEngine::GameObject> shell = MakeGameObject("Bolt");
        shell->SetActive(false);
        Add<Projectile>(shell);
        SetResource(std::string(CombatStrings::kProjectilePrefabFolder) + "Bolt", shell);
        UseKinds({{1, 0, 8, "Walker"}});
        UseEnemyData(TwoKindsData());
        PrepareLevel({1});
        log.Clear();
    }

    // A pooled weapon of the kind under the spawner, inactive, its Awake done (without the mesh: a filter-less one).
    template <class Weapon>
    Ref<Weapon> MakeWeapon(int32_t kind, bool withMesh = true)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Weapon" + std::to_string(spawner->pool->GetCount()));
        go->get_transform()->set_parent(spawner->get_transform());
        go->get_transform()->set_localPosition(kRestPosition);
        go->get_transform()->set_localScale(kRestScale);
        if (withMesh)
        {
            const Ref<VelmoEngine::Mesh> quad = VelmoEngine::Mesh::Create();
            quad->set_vertices(managed::Array<VelmoEngine::Vector3>::Create(
                {{-0.5f, -0.1f, 0.0f}, {0.5f, -0.1f, 0.0f}, {-0.5f, 0.1f, 0.0f}, {0.5f, 0.1f, 0.0f}}));
            Add<VelmoEngine::MeshFilter>(go)->set_sharedMesh(quad);
        }
        Ref<Weapon> weapon = Add<Weapon>(go);
        weapon->kind = kind;
        go->SetActive(false);
        spawner->pool->Add(weapon);
        return weapon;
    }

    // A link tower under the tile at a world position, started (a frame); built (level -1) unless asked not to.
    Ref<LinkTower> MakeTower(const std::string& name, VelmoEngine::Vector3 at, int32_t linkKind = kHoldKind,
                             bool build = true)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(name);
        go->get_transform()->set_parent(tile->get_transform());
        go->get_transform()->set_position(at);
        Ref<LinkTower> tower = Add<LinkTower>(go);
        tower->kind = kLinkTowerKind;
        tower->linkKind = linkKind;
        tower->projectileKey = managed::String::FromUtf8("Bolt");
        Step();
        if (build)
            tower->Build(nullptr, nullptr);
        return tower;
    }

    // A walker put at a place, its walk paused.
    Ref<BaseEnemy> StandingEnemy(VelmoEngine::Vector3 at)
    {
        Ref<BaseEnemy> enemy = Spawn(1);
        if (enemy)
        {
            enemy->paused = true;
            enemy->get_transform()->set_position(at);
        }
        return enemy;
    }

    // Catalogue entries 0 to kind, the last dealing perSecond to every enemy type, times the factors at levels
    // 0, 1, 2.
    void UseDamage(int32_t kind, float perSecond, std::initializer_list<float> levelFactors)
    {
        const Ref<ItemCatalog> catalog = ItemCatalog::get_Instance();
        catalog->entries->Clear();
        for (int32_t i = 0; i <= kind; ++i)
            catalog->entries->Add(managed::New<ItemCatalogEntry>());
        const Ref<ItemCatalogEntry> entry = (*catalog->entries)[kind];
        entry->damage->Set(-1, perSecond);
        for (float factor : levelFactors)
        {
            const Ref<ItemLevel> level = managed::New<ItemLevel>();
            level->damageFactor = factor;
            entry->levels->Add(level);
        }
        towers->catalog = catalog;
    }

    // Frames for that much game time (the fixture's time scale is 0.5: a frame is 1/60 s of it).
    void StepGameSeconds(double seconds) { StepSeconds(seconds / GetTimeManager().GetTimeScale()); }

    static bool Near(VelmoEngine::Vector3 a, VelmoEngine::Vector3 b, float tolerance = 1e-4f)
    {
        return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance && std::abs(a.z - b.z) < tolerance;
    }

    Ref<TowerManager> towers;
    Ref<PrefabSpawner> spawner;
};

} // namespace Game::Tests
