#include "Game/Combat/PowerUps/RewindPowerUp.h"

#include "Game/Level/PlayWaveStatistics.h"
#include "Game/Screens/Hud/GameScreen.h"

namespace Game {

int32_t RewindPowerUp::TargetWave() const { return currentWave < rewindWaves ? 0 : currentWave - rewindWaves; }
void RewindPowerUp::Activate() { BasePowerUp::Activate(); }
void RewindPowerUp::Update() {}
void RewindPowerUp::Pause() { BasePowerUp::Pause(); }
void RewindPowerUp::Resume() { BasePowerUp::Resume(); }
void RewindPowerUp::OnCountdownFinished() { BasePowerUp::OnCountdownFinished(); }
void RewindPowerUp::Cancel() { BasePowerUp::Cancel(); }
void RewindPowerUp::Restore() {}
void RewindPowerUp::HideHands() {}

} // namespace Game
