/*
 * Takes a snapshot of the running level in one pass of the constructor: lives, combo counts and
 * coins from their managers, then one list of tower records per tile. Tiles are keyed by their
 * position in the level's tile list, so GetTowerSlot must be asked with the same numbering. A
 * manager that is absent leaves its value at zero or empty.
 */
#include "Game/Level/PlayWaveStatistics.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include <string>
#include <vector>

namespace Game {

using managed::Ref;

namespace {

// The one place that forms a tile's key, plain decimal text such as "3" for tile 3. Writing and
// lookup both go through it, so a change of format keeps them in step.
Ref<managed::String> StatisticsTileKey(int32_t tileIndex)
{
    return managed::String::FromUtf8(std::to_string(tileIndex));
}

// The tile's slot controller: on the tile's object, else below it.
Ref<TileSlotController> TileSlotsOf(const Ref<RotatingTile>& tile)
{
    if (VelmoEngine::IsNone(tile))
        return nullptr;
    const Ref<VelmoEngine::GameObject> object = tile->get_gameObject();
    if (VelmoEngine::IsNone(object))
        return nullptr;
    if (Ref<TileSlotController> own = object->GetComponent<TileSlotController>())
        return own;
    return object->GetComponentInChildren<TileSlotController>();
}

// The tiles of the level's layout; the active layout's when the level has none of its own.
std::vector<Ref<RotatingTile>> StatisticsLevelTiles()
{
    std::vector<Ref<RotatingTile>> tiles;
    const Ref<RotatingTileManager> manager = RotatingTileManager::get_Instance();
    if (!manager)
        return tiles;
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    // Only a null list falls through to the active layout; a list that exists but is empty is
    // returned as no tiles. Without a levels manager the index asked for is -1.
    if (const auto own = manager->GetLevelTiles(levels ? levels->get_LevelIndex() : -1))
    {
        for (const Ref<RotatingTile>& tile : *own)
            tiles.push_back(tile);
        return tiles;
    }
    for (int32_t i = 0; i < manager->GetTileCount(); ++i)
        tiles.push_back(manager->GetTile(i));
    return tiles;
}

} // namespace

TowerSlot::TowerSlot(const Ref<BuildSlot>& slot, int32_t slotIndex) : slotIndex(slotIndex)
{
    // The tower is kept by reference but its kind and level by value, so a tower recorded at level
    // 1 and later raised to 2 still reads 1 in towerLevel. An empty slot leaves both at 0.
    tower = slot ? slot->GetTower() : nullptr;
    if (tower)
    {
        towerKind = tower->get_Kind();
        towerLevel = tower->get_Level();
    }
}

PlayWaveStatistics::PlayWaveStatistics(int32_t wave) : wave(wave)
{
    towersByTile = managed::New<TileMap>();
    if (const Ref<LivesController> livesController = LivesController::get_Instance())
        lives = livesController->get_Lives();
    // A copy: the combo manager keeps counting into its own map, and a rewind hands this one back as the counts
    // of the wave start.
    comboCounts = managed::New<ComboManager::CountMap>();
    if (const Ref<ComboManager> combos = ComboManager::get_Instance())
        for (const auto& entry : *combos->GetComboCounts())
            comboCounts->Set(entry.key, entry.value);
    if (const Ref<HudReferences> hud = HudReferences::get_Instance())
        if (const Ref<CoinsCounter>& counter = hud->GetCoinsCounter())
            coins = counter->GetCoins();
    const std::vector<Ref<RotatingTile>> tiles = StatisticsLevelTiles();
    for (int32_t i = 0; i < static_cast<int32_t>(tiles.size()); ++i)
    {
        // A tile without a controller or towers still gets an empty list, so the keys run from 0
        // without gaps.
        const Ref<SlotList> list = managed::New<SlotList>();
        if (const Ref<TileSlotController> controller = TileSlotsOf(tiles[static_cast<size_t>(i)]))
            if (const auto& slots = controller->GetSlots())
                for (int32_t j = 0; j < slots->GetLength(); ++j)
                {
                    const Ref<BuildSlot>& slot = (*slots)[j];
                    // Empty slots are skipped, so the place in the list is not the slot number:
                    // towers in slots 0 and 2 make two entries, and j is stored to keep the 2.
                    if (slot && slot->GetTower())
                        list->Add(managed::New<TowerSlot>(slot, j));
                }
        towersByTile->Set(StatisticsTileKey(i), list);
    }
}

Ref<TowerSlot> PlayWaveStatistics::GetTowerSlot(int32_t tileIndex, int32_t slotIndex) const
{
    Ref<SlotList> list;
    if (!towersByTile || !towersByTile->TryGetValue(StatisticsTileKey(tileIndex), list) || !list)
        return nullptr;
    // Searched by the stored slotIndex, because the list is packed. A slot that was empty at the
    // checkpoint has no entry and ends in null.
    for (const Ref<TowerSlot>& entry : *list)
        if (entry && entry->slotIndex == slotIndex)
            return entry;
    return nullptr;
}

} // namespace Game
