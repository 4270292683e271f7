#include "Game/Level/PrefabSpawner.h"

namespace Game {

PrefabSpawner::PrefabSpawner()
{
}

void PrefabSpawner::Preload(int32_t nameIndex)
{
    (void)nameIndex;
}

managed::Ref<TowerWeaponBase> PrefabSpawner::GetFree(int32_t kind) const
{
    (void)kind;return nullptr;
}

} // namespace Game
