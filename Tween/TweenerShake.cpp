// The shake and recoil tweens (to be built).

#include "Tween/Tweener.h"

namespace Tween {

void Tweener::PrepareShakePosition() {}
void Tweener::PrepareShakeScale() {}
void Tweener::PrepareShakeRotation() {}
void Tweener::StepShakePosition() {}
void Tweener::StepShakeScale() {}
void Tweener::StepShakeRotation() {}
void Tweener::PrepareRecoilPosition() {}
void Tweener::StepRecoilPosition() {}

} // namespace Tween
