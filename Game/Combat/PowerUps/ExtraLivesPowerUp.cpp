#include "Game/Combat/PowerUps/ExtraLivesPowerUp.h"

namespace Game {

ExtraLivesPowerUp::ExtraLivesPowerUp() = default;
void ExtraLivesPowerUp::Awake() { BasePowerUp::Awake(); }
void ExtraLivesPowerUp::Activate() { BasePowerUp::Activate(); }
void ExtraLivesPowerUp::Launch(int32_t flyer) { (void)flyer; }
void ExtraLivesPowerUp::Update() {}
void ExtraLivesPowerUp::ShowLabel() {}
void ExtraLivesPowerUp::FadeOutLabel() {}
void ExtraLivesPowerUp::Pause() { BasePowerUp::Pause(); }
void ExtraLivesPowerUp::Resume() { BasePowerUp::Resume(); }
void ExtraLivesPowerUp::OnCountdownFinished() { BasePowerUp::OnCountdownFinished(); }
void ExtraLivesPowerUp::Cancel() { BasePowerUp::Cancel(); }
void ExtraLivesPowerUp::ParkFlyers() {}
void ExtraLivesPowerUp::StopEffects(bool release) { (void)release; }

} // namespace Game
