// The move tweens (to be built).

#include "Tween/Tweener.h"

namespace Tween {

void Tweener::PrepareMoveTo() {}
void Tweener::StepMoveTo() {}
void Tweener::PrepareMoveBy() {}
void Tweener::StepMoveBy() {}

} // namespace Tween
