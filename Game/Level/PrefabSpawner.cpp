/*
 * Fills a pool with parked weapon instances and finds idle ones by kind. Preload has to run before
 * GetFree can find anything; it loads a prefab by its index in prefabNames, and each refusal is
 * logged as one error.
 */
#include "Game/Level/PrefabSpawner.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Resources.h"

#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::Debug;
using VelmoEngine::GameObject;

namespace {

void LogSpawnerRefusal(std::string_view reason, const std::string& what)
{
    std::string message(GameStrings::kSpawnerHead);
    message += reason;
    message += what;
    Debug::LogError(message);
}

} // namespace

PrefabSpawner::PrefabSpawner()
{
    pool = managed::New<WeaponList>();
}

void PrefabSpawner::Preload(int32_t nameIndex)
{
    if (!prefabNames || nameIndex < 0 || nameIndex >= prefabNames->GetLength() || !(*prefabNames)[nameIndex])
    {
        LogSpawnerRefusal(GameStrings::kSpawnerNoName, std::to_string(nameIndex));
        return;
    }
    std::string path(GameStrings::kWeaponPrefabFolder);
    path += (*prefabNames)[nameIndex]->ToUtf8();
    const Ref<GameObject> prefab = managed::As<GameObject>(VelmoEngine::Resources::Load(managed::String::FromUtf8(path)));
    if (!prefab)
    {
        LogSpawnerRefusal(GameStrings::kSpawnerNoPrefab, path);
        return;
    }
    const Ref<VelmoEngine::Transform> parent = get_transform();
    // Each call adds to the pool without looking at what it holds: with countPerPrefab 4, two
    // calls for one name give 8 instances. A count of 0 adds none.
    for (int32_t i = 0; i < countPerPrefab; ++i)
    {
        const Ref<GameObject> instance = managed::As<GameObject>(VelmoEngine::Object::Instantiate(prefab));
        if (!instance)
            return;
        instance->get_transform()->set_parent(parent);
        const Ref<TowerWeaponBase> weapon = instance->GetComponent<TowerWeaponBase>();
        // Switched off before the weapon check, so an instance that turns out to have no weapon is
        // left inactive too.
        instance->SetActive(false);
        if (!weapon)
        {
            // One refusal for the prefab; the instances made stay parked, unused.
            LogSpawnerRefusal(GameStrings::kSpawnerNoWeapon, path);
            return;
        }
        pool->Add(weapon);
    }
}

Ref<TowerWeaponBase> PrefabSpawner::GetFree(int32_t kind) const
{
    if (!pool)
        return nullptr;
    // Nothing here reserves the weapon found: until it becomes active, the next call for the same
    // kind returns it again.
    for (const Ref<TowerWeaponBase>& weapon : *pool)
        if (weapon && weapon->Kind() == kind && !weapon->IsActive())
            return weapon;
    return nullptr;
}

} // namespace Game
