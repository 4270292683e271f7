// The value, colour, fade and audio followers (to be built).

#include "Tween/Tweener.h"

namespace Tween {

void DeclareValueFollowers(managed::ClassBuilder<Tweener>& /*c*/) {}

} // namespace Tween
