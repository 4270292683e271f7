// The face tween and the late-frame facing (to be built).

#include "Tween/Tweener.h"

namespace Tween {

void Tweener::PrepareFaceTo() {}
void Tweener::StepFaceTo() {}
void Tweener::LateUpdate() {}

} // namespace Tween
