#include "Game/Combat/Towers/Kinds/NeighbourLinks.h"

namespace Game {

using managed::Ref;

Ref<NeighbourLinks::SlotArray> NeighbourLinks::FindNeighbourSlots(const Ref<BaseTower>& /*tower*/) { return nullptr; }
Ref<PrefabSpawner> NeighbourLinks::FindSpawner() { return nullptr; }
bool NeighbourLinks::Connect(const Ref<PrefabSpawner>& /*spawner*/, int32_t /*linkKind*/, const Ref<BaseTower>& /*tower*/,
                             const Ref<BaseTower>& /*partner*/)
{
    return false;
}
void NeighbourLinks::HoldCountdown(const Ref<CountdownTimer>& /*countdown*/, bool /*hold*/) {}

} // namespace Game
