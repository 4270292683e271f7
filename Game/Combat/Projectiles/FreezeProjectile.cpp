/*
 * Adds a freeze to the straight projectile's hit: the base deals the damage first, then the target
 * is frozen for a time looked up from the tower's kind and level.
 */
#include "Game/Combat/Projectiles/FreezeProjectile.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;

void FreezeProjectile::HitTarget()
{
    Projectile::HitTarget();
    if (IsNone(tower) || IsNone(target))
        return;
    target->Freeze(FreezeDuration(tower), tweenTime, false);
}

float FreezeProjectile::FreezeDuration(const managed::Ref<BaseTower>& from)
{
    if (IsNone(from) || !TowerManager::get_IsAvailable())
        return 0.0f;
    const managed::Ref<TowerManager> towers = TowerManager::get_Instance();
    // The status strength serves as the duration; without a manager it is 0.
    return IsSome(towers) ? towers->GetStatusStrength(from->get_Kind(), from->get_Level()) : 0.0f;
}

} // namespace Game
