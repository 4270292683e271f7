#pragma once
// An enemy that keeps the route it spawned with, extended to the goal, and ignores every later route; it walks
// with DirectMovement. Dying or escaping, it stays with the tile under it.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class DirectRouteEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", DirectRouteEnemy, BaseEnemy)
    VELMO_METHODS(Awake, Spawn, SetRoute, Die, ReachGoal)

public:
    // The layer of the tiles' colliders.
    static constexpr int32_t kTileLayerMask = 512;

    void Awake() override;
    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from) override;
    void Die(bool animate) override;
    void ReachGoal() override;

    // The enemy's transform under the nearest tile below it (smallest z), when there is one.
    static void AttachToTileBelow(BaseEnemy& enemy);
    // After an escape: under the first tile.
    static void AttachToFirstTile(BaseEnemy& enemy);
};

} // namespace Game
