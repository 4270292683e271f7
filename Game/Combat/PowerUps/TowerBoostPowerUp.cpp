#include "Game/Combat/PowerUps/TowerBoostPowerUp.h"

#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/BuildSlot.h"

namespace Game {

TowerBoostPowerUp::TowerBoostPowerUp()
{
    boostedSlots = managed::New<SlotList>();
    emptySlots = managed::New<SlotList>();
    boostedTowers = managed::New<TowerList>();
    boostMarkers = managed::New<IndexList>();
    emptyMarkers = managed::New<IndexList>();
}
void TowerBoostPowerUp::Awake() { BasePowerUp::Awake(); }
void TowerBoostPowerUp::Activate() { BasePowerUp::Activate(); }
void TowerBoostPowerUp::Update() {}
void TowerBoostPowerUp::HideEmptyMarkers() {}
void TowerBoostPowerUp::Pause() { BasePowerUp::Pause(); }
void TowerBoostPowerUp::Resume() { BasePowerUp::Resume(); }
void TowerBoostPowerUp::OnCountdownFinished() { BasePowerUp::OnCountdownFinished(); }
void TowerBoostPowerUp::Cancel() { BasePowerUp::Cancel(); }
void TowerBoostPowerUp::StopMarkers(bool release) { (void)release; }

} // namespace Game
