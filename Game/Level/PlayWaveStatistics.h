#pragma once
// A checkpoint taken at the start of every wave: lives, coins, combo counts and, per rotating tile, the towers on
// its build slots with their kind and level. The rewind power-up reads them back.

#include "Game/Board/ComboManager.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/BuildSlot.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class TowerSlot final : public managed::Object
{
    VELMO_MEMBERS(TowerSlot)
    VELMO_FIELDS(managed::kFieldPublic, tower, slotIndex, towerKind, towerLevel)

public:
    TowerSlot() = default;
    // Takes the slot's tower and copies its kind and level.
    TowerSlot(const managed::Ref<BuildSlot>& slot, int32_t slotIndex);

    managed::Ref<BaseTower> tower;
    int32_t slotIndex = 0;
    int32_t towerKind = 0;
    int32_t towerLevel = 0;
};

class PlayWaveStatistics final : public managed::Object
{
    VELMO_MEMBERS(PlayWaveStatistics)
    VELMO_FIELDS(managed::kFieldPublic, comboCounts, towersByTile, wave, lives, coins)
    VELMO_METHODS(GetTowerSlot)

public:
    using SlotList = managed::List<managed::Ref<TowerSlot>>;
    using TileMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<SlotList>>;

    PlayWaveStatistics() = default;
    // Records the level as it stands now for wave.
    explicit PlayWaveStatistics(int32_t wave);

    // The tower record of the tile's slot, or none.
    managed::Ref<TowerSlot> GetTowerSlot(int32_t tileIndex, int32_t slotIndex) const;

    managed::Ref<ComboManager::CountMap> comboCounts;
    managed::Ref<TileMap> towersByTile;
    int32_t wave = 0;
    int32_t lives = 0;
    int32_t coins = 0;
};

} // namespace Game
