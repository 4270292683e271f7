/*
 * Supplies the steps of neighbour linking that do not depend on the tower's type. The header's
 * LinkNeighbours template calls FindNeighbourSlots once and then Connect for each partner that
 * qualifies. The two lookups give null as soon as a step on their way is missing, and
 * HoldCountdown keeps the delay before linking in step with the tower's pause.
 */
#include "Game/Combat/Towers/Kinds/NeighbourLinks.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Combat/Weapons/TowerWeaponBase.h"
#include "Game/Level/TileSlotController.h"

#include "ScriptApi/Core/Debug.h"

#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;

Ref<NeighbourLinks::SlotArray> NeighbourLinks::FindNeighbourSlots(const Ref<BaseTower>& tower)
{
    if (IsNone(tower))
        return nullptr;
    const Ref<RotatingTile> tile = tower->FindTile();
    if (IsNone(tile))
        return nullptr;
    const Ref<TileSlotController> controller = tile->get_gameObject()->GetComponent<TileSlotController>();
    return IsSome(controller) ? controller->GetNeighbourSlots(tower) : nullptr;
}

Ref<PrefabSpawner> NeighbourLinks::FindSpawner()
{
    if (!TowerManager::get_IsAvailable())
        return nullptr;
    const Ref<TowerManager> towers = TowerManager::get_Instance();
    if (IsNone(towers))
        return nullptr;
    const Ref<PrefabSpawner> spawner = towers->GetSpawner();
    // A none spawner is handed back as null, so a caller that keeps the result can test it plainly
    // and look again later.
    return IsSome(spawner) ? spawner : nullptr;
}

bool NeighbourLinks::Connect(const Ref<PrefabSpawner>& spawner, int32_t linkKind, const Ref<BaseTower>& tower,
                             const Ref<BaseTower>& partner)
{
    const Ref<TowerWeaponBase> weapon = IsSome(spawner) ? spawner->GetFree(linkKind) : nullptr;
    if (IsNone(weapon))
    {
        VelmoEngine::Debug::LogWarning(std::string(CombatStrings::kLinkNoFreeWeapon) + std::to_string(linkKind));
        return false;
    }
    weapon->Mount(tower, partner);
    // A weapon still inactive after Mount counts as no link, and LinkNeighbours then records
    // nothing on either tower.
    return weapon->IsActive();
}

void NeighbourLinks::HoldCountdown(const Ref<CountdownTimer>& countdown, bool hold)
{
    if (IsNone(countdown))
        return;
    if (hold)
        countdown->Pause();
    else
        countdown->Resume();
}

} // namespace Game
