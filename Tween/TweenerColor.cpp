// The colour tween (to be built).

#include "Tween/Tweener.h"

namespace Tween {

void Tweener::PrepareColorTo() {}
void Tweener::StepColorTo() {}

} // namespace Tween
