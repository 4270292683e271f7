// The camera fade overlay (to be built).

#include "Tween/Tweener.h"

#include "ScriptApi/Core/GameObject.h"

namespace Tween {

managed::Ref<VelmoEngine::GameObject> Tweener::screenFadeObject;

void DeclareScreenFade(managed::ClassBuilder<Tweener>& /*c*/) {}

} // namespace Tween
