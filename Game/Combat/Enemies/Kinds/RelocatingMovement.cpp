#include "Game/Combat/Enemies/Kinds/RelocatingMovement.h"

namespace Game {

void RelocatingMovement::Start()
{
    BaseEnemyMovement::Start();
    randomLane = false;
}

void RelocatingMovement::Relocate(managed::Ref<StepList> steps, int32_t stepIndex, float extraDistance)
{
    (void)steps, (void)stepIndex, (void)extraDistance;
}

} // namespace Game
