// The sound and clip tweens (to be built).

#include "Tween/Tweener.h"

namespace Tween {

void Tweener::PrepareSoundTo() {}
void Tweener::StepSoundTo() {}
void Tweener::PreparePlayClip() {}
void Tweener::StepPlayClip() {}

} // namespace Tween
