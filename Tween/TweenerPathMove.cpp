// The path move (to be built).

#include "Tween/Tweener.h"

namespace Tween {

void Tweener::PreparePathMove() {}
void Tweener::StepPathMove() {}

} // namespace Tween
