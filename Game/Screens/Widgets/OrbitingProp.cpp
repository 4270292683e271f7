#include "Game/Screens/Widgets/OrbitingProp.h"

namespace Game {

void OrbitingProp::Resume() {}
void OrbitingProp::Pause() {}
void OrbitingProp::Update() {}
void OrbitingProp::OnDisable() {}
void OrbitingProp::OnEnable() {}
void OrbitingProp::Start() {}

} // namespace Game
