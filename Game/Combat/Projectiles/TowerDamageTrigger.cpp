/*
 * Deals a tower's hit to an enemy whose collider enters, using the projectiles' damage
 * calculation; nothing happens while no tower is set.
 */
#include "Game/Combat/Projectiles/TowerDamageTrigger.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Projectiles/Projectile.h"
#include "Game/Combat/Towers/BaseTower.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;

void TowerDamageTrigger::SetTower(managed::Ref<BaseTower> owner)
{
    tower = std::move(owner);
}

void TowerDamageTrigger::OnTriggerEnter(managed::Ref<VelmoEngine::Collider> other)
{
    if (IsNone(other) || IsNone(tower))
        return;
    // Looks only on the collider's own game object; colliders without an enemy there are ignored.
    const managed::Ref<BaseEnemy> enemy = other->get_gameObject()->GetComponent<BaseEnemy>();
    if (IsNone(enemy))
        return;
    enemy->TakeDamage(Projectile::HitDamage(tower, enemy), tower->get_Kind());
}

} // namespace Game
