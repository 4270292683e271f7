#include "Game/Combat/Enemies/EnemyKindEntry.h"

namespace Game {

using managed::Ref;

void SummonGroup::ResetCounts() {}
Ref<SummonOption> SummonGroup::PickRandom() { return nullptr; }
Ref<BaseEnemy> EnemyKindEntry::NextFromPool(int32_t waveTag) { (void)waveTag; return nullptr; }

} // namespace Game
