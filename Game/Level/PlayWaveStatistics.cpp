#include "Game/Level/PlayWaveStatistics.h"

namespace Game {

TowerSlot::TowerSlot(const managed::Ref<BuildSlot>& slot, int32_t slotIndex)
{
    (void)slot;(void)slotIndex;
}

PlayWaveStatistics::PlayWaveStatistics(int32_t wave)
{
    (void)wave;
}

managed::Ref<TowerSlot> PlayWaveStatistics::GetTowerSlot(int32_t tileIndex, int32_t slotIndex) const
{
    (void)tileIndex;(void)slotIndex;return nullptr;
}

} // namespace Game
