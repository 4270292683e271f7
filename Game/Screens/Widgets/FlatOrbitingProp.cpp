#include "Game/Screens/Widgets/FlatOrbitingProp.h"

namespace Game {

void FlatOrbitingProp::Start() {}

} // namespace Game
