#include "Game/Screens/Widgets/IdleEffectButton.h"

namespace Game {

void IdleEffectButton::Start() {}
void IdleEffectButton::OnDestroy() {}
void IdleEffectButton::Decide() {}
void IdleEffectButton::PlayAndReschedule() {}

} // namespace Game
