#include "Game/Combat/Enemies/Movement/DirectMovement.h"

#include "Game/Combat/Enemies/BaseEnemy.h"

namespace Game {

void DirectMovement::Recalculate()
{
}

} // namespace Game
