#pragma once
// The burrower's walk: no lane of its own and no re-planning on resume (it never rides a tile), and a jump to
// another start path at the same remaining distance to the goal.

#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class RelocatingMovement : public BaseEnemyMovement
{
    VELMO_SCRIPT("Game", RelocatingMovement, BaseEnemyMovement)
    VELMO_METHODS(Recalculate, Start, Relocate)

public:
    using StepList = EnemyKindEntry::StepList;

    // Every walk on the start paths is on the path itself.
    RelocatingMovement() { randomLane = false; }

    void Recalculate() override {}
    void Start() override;
    // Onto the start path of steps[stepIndex]'s gate, as far from the goal as now plus extraDistance; a path too
    // short puts it at the path's start, a distance short of the path's end past its last waypoint.
    void Relocate(managed::Ref<StepList> steps, int32_t stepIndex, float extraDistance);
};

} // namespace Game
