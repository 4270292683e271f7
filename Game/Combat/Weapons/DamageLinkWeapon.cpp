/*
 * Each frame the base lets it run, this weapon looks up the enemies on the line between its two
 * towers and gives each one continuous damage. The amount is the tower manager's statistic for the
 * enemy's type times a factor chosen by the lower tower level.
 */
#include "Game/Combat/Weapons/DamageLinkWeapon.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/TowerManager.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using managed::Ref;
using VelmoEngine::IsNone;

void DamageLinkWeapon::UpdateLink()
{
    const Ref<EnemyList>& onLine = QueryLine(halfWidth);
    if (onLine->GetCount() == 0 || !TowerManager::get_IsAvailable())
        return;
    const Ref<TowerManager> towers = TowerManager::get_Instance();
    if (IsNone(towers))
        return;
    const int32_t level = LowerLevel();
    float factor = 0.0f;
    // Two fresh towers have level -1 and so read entry 0.
    if (!FactorAt(damageFactorByLevel, level + 1, factor))
        return;
    // The weapon's own list: a kill during the pass leaves it as it is.
    for (int32_t i = 0; i < onLine->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& enemy = (*onLine)[i];
        if (IsNone(enemy))
            continue;
        const float perSecond = towers->GetDamage(kDamageTowerKind, enemy->enemyType, level);
        enemy->TakeContinuousDamage(perSecond * factor);
    }
}

void DamageLinkWeapon::Dismount()
{
    // Unlink needs both towers, which the base's Dismount clears, so it has to run first.
    if (!active)
        return;
    Unlink();
    TowerWeaponBase::Dismount();
}

} // namespace Game
