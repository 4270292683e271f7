#pragma once
// The walk of an enemy that heads for the goal on the route it spawned with: a resume on the last leg replans a
// straight segment from where the enemy stands, every earlier leg is kept as it was.

#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class DirectMovement : public BaseEnemyMovement
{
    VELMO_SCRIPT("Game", DirectMovement, BaseEnemyMovement)
    VELMO_METHODS(Recalculate)

public:
    void Recalculate() override;
};

} // namespace Game
