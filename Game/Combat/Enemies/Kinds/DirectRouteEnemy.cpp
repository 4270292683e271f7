#include "Game/Combat/Enemies/Kinds/DirectRouteEnemy.h"

namespace Game {

void DirectRouteEnemy::Awake()
{
    BaseEnemy::Awake();
}

void DirectRouteEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag)
{
    BaseEnemy::Spawn(route, key, waveTag);
}

void DirectRouteEnemy::SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from)
{
    BaseEnemy::SetRoute(route, from);
}

void DirectRouteEnemy::Die(bool animate)
{
    BaseEnemy::Die(animate);
}

void DirectRouteEnemy::ReachGoal()
{
    BaseEnemy::ReachGoal();
}

void DirectRouteEnemy::AttachToTileBelow(BaseEnemy& enemy)
{
    (void)enemy;
}

void DirectRouteEnemy::AttachToFirstTile(BaseEnemy& enemy)
{
    (void)enemy;
}

} // namespace Game
