#include "Game/Screens/Widgets/RotationLock.h"

namespace Game {

void RotationLock::LateUpdate() {}

} // namespace Game
