#pragma once
// The enemy kinds' fixture on the combat fixture: prefabs of a kind class, one-kind levels, towers standing in the
// tower manager's pools (kinds without projectiles, so no shell prefab is needed), and the stunners' target kinds.

#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"

#include "ScriptApi/Animation/LegacyAnimation.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Game::Tests {

class EnemyKindsTest : public CombatTest
{
protected:
    // Walker "a": speed 2, health 100; the ability kinds cast at rate 0.25 with range 2, 5 s, strength 3.
    static std::string KindData(int32_t id)
    {
        return R"({"enemies": {"kinds": [{"id": ")" + std::to_string(id) +
               R"(", "stats": [{"id": "a", "health": "100", "speed": "2", "reward": "5", "growth": "1",
                  "damage": "2", "abilityRate": "0.25", "abilityA": "2", "abilityB": "5", "abilityC": "3"}]}]}})";
    }

    // A prefab of the kind class T as the combat fixture makes the base one (body, aim point, bar, clips).
    template <class T>
    Ref<T> MakeKindPrefab(const std::string& name, int32_t type)
    {
        namespace S = CombatStrings;
        return MakeEnemyPrefabOf<T>(name, type,
                                    {S::kEnemyClipWalk, S::kEnemyClipIdle, S::kEnemyClipDeath, S::kStunnerClipStrike,
                                     S::kStunnerClipRecover, S::kAbilityClipCast});
    }

    // Kind 1 of the type with the class T (pool of poolSize), its data, and a level that uses it.
    template <class T>
    void UseKind(int32_t type, int32_t poolSize = 2)
    {
        enemies->kinds->Clear();
        const Ref<EnemyKindEntry> kind = managed::New<EnemyKindEntry>();
        kind->id = 1;
        kind->type = type;
        kind->poolSize = poolSize;
        kind->prefabName = managed::String::FromUtf8("Kind1");
        enemies->kinds->Add(kind);
        MakeKindPrefab<T>("Kind1", type);
        UseEnemyData(KindData(1));
        PrepareLevel({1});
    }

    template <class T>
    Ref<T> SpawnKind()
    {
        return managed::As<T>(Spawn(1));
    }

    // A built tower of the kind standing at the position, in the manager's pool of its kind; its model carries an
    // animation, so a knock-out starts.
    Ref<BaseTower> StandTower(int32_t kind, VelmoEngine::Vector3 at)
    {
        const Ref<TowerManager> manager = TowerManager::get_Instance();
        if (!manager->pools)
            manager->pools = managed::New<TowerManager::PoolList>();
        while (manager->pools->GetCount() <= kind)
            manager->pools->Add(managed::New<TowerPool>());
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Tower" + std::to_string(kind));
        go->get_transform()->set_position(at);
        Ref<BaseTower> tower = Add<BaseTower>(go);
        tower->kind = kind;
        tower->model = Child(go, "Model");
        Add<VelmoEngine::Animation>(tower->model);
        tower->built = true;
        (*manager->pools)[kind]->towers->Add(tower);
        return tower;
    }

    static bool IsStunned(const Ref<BaseTower>& tower)
    {
        return tower->stunTimer && tower->stunTimer->get_IsRunning();
    }

    void TargetKinds(std::initializer_list<int32_t> kinds)
    {
        const Ref<HudReferences> hud = HudReferences::get_Instance();
        if (!hud->itemUnlockScreen)
            hud->itemUnlockScreen = Make<ItemUnlockScreen>("ItemUnlock");
        hud->itemUnlockScreen->stunnerTargetKinds = managed::New<ItemUnlockScreen::ItemList>();
        for (int32_t kind : kinds)
            hud->itemUnlockScreen->stunnerTargetKinds->Add(kind);
    }
};

} // namespace Game::Tests
