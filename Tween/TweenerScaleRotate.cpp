// The scale and rotate tweens (to be built).

#include "Tween/Tweener.h"

namespace Tween {

void Tweener::PrepareScaleTo() {}
void Tweener::PrepareScaleBy() {}
void Tweener::PrepareScaleAdd() {}
void Tweener::StepScale() {}
void Tweener::PrepareRotateTo() {}
void Tweener::StepRotateTo() {}
void Tweener::PrepareRotateAdd() {}
void Tweener::PrepareRotateBy() {}
void Tweener::StepRotateAdd() {}

} // namespace Tween
