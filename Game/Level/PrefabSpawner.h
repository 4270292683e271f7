#pragma once
// The pool of tower weapons (the links between two towers), filled from prefab resources at level set-up.

#include "Game/Combat/Weapons/TowerWeaponBase.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class PrefabSpawner : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", PrefabSpawner, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, prefabNames, countPerPrefab)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pool)
    VELMO_METHODS(Preload, GetFree)

public:
    using NameArray = managed::Array<managed::Ref<managed::String>>;
    using WeaponList = managed::List<managed::Ref<TowerWeaponBase>>;

    PrefabSpawner();

    // Adds countPerPrefab inactive instances of the named prefab to the pool.
    void Preload(int32_t nameIndex);
    // The first inactive pooled weapon of kind, or none.
    managed::Ref<TowerWeaponBase> GetFree(int32_t kind) const;

    managed::Ref<NameArray> prefabNames;
    int32_t countPerPrefab = 0;
    managed::Ref<WeaponList> pool;
};

} // namespace Game
