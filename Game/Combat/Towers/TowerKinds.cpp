#include "Game/Combat/Towers/TowerKinds.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Prelude.h"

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
    if (!TargetingDue())
        return;
    target = nullptr;
    const managed::Ref<EnemyList> found = EnemiesInRange();
    managed::Ref<BaseEnemy> chosen;
    float best = kFirstBest;
    for (int32_t i = 0; found && i < found->GetCount(); ++i)
    {
        const managed::Ref<BaseEnemy>& enemy = (*found)[i];
        if (VelmoEngine::IsNone(enemy))
            continue;
        if (i == 0)
        {
            if (IsExcludedKind(enemy->enemyType))
                continue;
            chosen = enemy;
            best = TargetMeasure(enemy, true);
            continue;
        }
        // The scan ends at the first excluded enemy after the first position.
        if (IsExcludedKind(enemy->enemyType) || enemy->enemyType == 22)
            break;
        if (const float measure = TargetMeasure(enemy, true); measure < best)
        {
            chosen = enemy;
            best = measure;
        }
    }
    FinishTargeting(found, std::move(chosen));
}

void SpreadingTower::UpdateTargeting()
{
    if (!TargetingDue())
        return;
    target = nullptr;
    const managed::Ref<EnemyList> found = EnemiesInRange();
    managed::Ref<EnemyList> candidates = managed::New<EnemyList>();
    for (int32_t i = 0; found && i < found->GetCount(); ++i)
        if (const managed::Ref<BaseEnemy>& enemy = (*found)[i];
            VelmoEngine::IsSome(enemy) && !(VelmoEngine::IsSome(enemy->freezeTimer) && enemy->freezeTimer->get_IsRunning()))
            candidates->Add(enemy);
    if (candidates->GetCount() == 0)
        candidates = found;
    FinishTargeting(found, ChooseNearestToGoal(candidates));
}

} // namespace Game
