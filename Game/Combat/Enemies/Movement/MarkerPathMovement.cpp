#include "Game/Combat/Enemies/Movement/MarkerPathMovement.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"

namespace Game {

void MarkerPathMovement::Start()
{
    BaseEnemyMovement::Start();
    normalGoal = false;
}

bool MarkerPathMovement::ReachedWaypoint(float t)
{
    return BaseEnemyMovement::ReachedWaypoint(t);
}

void MarkerPathMovement::OnRouteEnd()
{
    BaseEnemyMovement::OnRouteEnd();
}

} // namespace Game
