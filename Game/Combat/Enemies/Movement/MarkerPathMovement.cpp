/*
 * Lets an enemy walk from marker to marker while tiles are off, by asking the enemy manager for
 * another marker at each route end; with tiles on, the base walk takes over.
 */
#include "Game/Combat/Enemies/Movement/MarkerPathMovement.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Level/PathMarker.h"

#include "ScriptApi/Prelude.h"

namespace Game {

void MarkerPathMovement::Start()
{
    BaseEnemyMovement::Start();
    normalGoal = false;
}

bool MarkerPathMovement::ReachedWaypoint(float t)
{
    if (enemy && enemy->enemyType == kMarkerWalkerType && !normalGoal)
    {
        if (t < 1.0f)
            return false;
        // Until the normal goal is set, a finished segment only drops its source and skips the
        // base handling.
        source = nullptr;
        return true;
    }
    return BaseEnemyMovement::ReachedWaypoint(t);
}

void MarkerPathMovement::OnRouteEnd()
{
    if (useTiles)
    {
        BaseEnemyMovement::OnRouteEnd();
        return;
    }
    if (!enemy || !EnemyManager::get_IsAvailable())
        return;
    const managed::Ref<PathMarker> marker = EnemyManager::get_Instance()->NextType15Marker();
    if (VelmoEngine::IsSome(marker))
        enemy->SetRoute(marker->NextBranch(), marker);
}

} // namespace Game
