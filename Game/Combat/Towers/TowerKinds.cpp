/*
 * Gives the small tower kinds their overrides; a plain shot plays its level effect and sound only
 * once LaunchNext has succeeded.
 */
#include "Game/Combat/Towers/TowerKinds.h"

namespace Game {

void PlainShotTower::Shoot()
{
    if (!LaunchNext())
        return;
    PlayLevelEffect();
    PlayShotSound();
}

bool SelectiveTower::IsExcludedKind(int32_t enemyKind)
{
    return enemyKind == 6 || enemyKind == 7 || enemyKind == 18 || enemyKind == 19;
}

void SelectiveTower::UpdateTargeting()
{
    BaseTower::UpdateTargeting();
}

void SpreadingTower::UpdateTargeting()
{
    BaseTower::UpdateTargeting();
}

} // namespace Game
