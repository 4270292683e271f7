// The camera fade overlay (to be built).

#include "Tween/Tweener.h"

namespace Tween {

managed::Ref<VelmoEngine::GameObject> Tweener::fadeOverlay;

void DeclareScreenFade(managed::ClassBuilder<Tweener>& /*c*/) {}

} // namespace Tween
