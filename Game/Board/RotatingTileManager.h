#pragma once
// The rotating tiles: one layout per level (its tiles and the level's data text), the active one the current
// level's. The tile turns and their queues come with the board.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Game/Board/RotatingTile.h"
#include "ScriptApi/Core/TextAsset.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

// One level's entry: its tiles (tile number k at index k - 1) and its level data.
class RotatingTileLayout final : public managed::Object
{
    VELMO_MEMBERS(RotatingTileLayout)
    VELMO_FIELDS(managed::kFieldPublic, tiles, levelData)

public:
    using TileArray = managed::Array<managed::Ref<RotatingTile>>;

    managed::Ref<TileArray> tiles;
    managed::Ref<VelmoEngine::TextAsset> levelData;
};

class RotatingTileManager : public Singleton<RotatingTileManager>
{
    VELMO_SCRIPT("Game", RotatingTileManager, Singleton<RotatingTileManager>)
    VELMO_FIELDS(managed::kFieldPublic, layouts)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, activeLayout, activeTouchId, inputBlocked)
    VELMO_METHODS(GetTile, GetTileCount, IsAnyTileTurning, RefreshFromLevel, ActivateLayout, GetLevelCount,
                  GetLevelData, RotateQueuedTiles, UnblockInput, IsInputBlocked)
    VELMO_GETTERS(ActiveTouchId)

public:
    using LayoutArray = managed::Array<managed::Ref<RotatingTileLayout>>;

    // The tile at index of the active layout (tile number k at index k - 1); none past the end.
    managed::Ref<RotatingTile> GetTile(int32_t index) const;
    int32_t GetTileCount() const;
    // True as soon as a tile of the active layout turns.
    bool IsAnyTileTurning() const;
    // Makes the layout of the levels manager's current level active.
    void RefreshFromLevel();
    // Makes the level's layout active (each tile's slot controller registered with its index in the layout); a
    // level past the layouts logs an error and layout 0 becomes active.
    void ActivateLayout(int32_t levelIndex);
    int32_t GetActiveLayout() const { return activeLayout; }
    // The number of levels (one layout each) and each level's data text (none past the end).
    int32_t GetLevelCount() const;
    managed::Ref<VelmoEngine::TextAsset> GetLevelData(int32_t levelIndex) const;

    // The tiles of the level's own layout; none for a level past the layouts.
    managed::Ref<RotatingTileLayout::TileArray> GetLevelTiles(int32_t level) const;

    // The finger turning a tile; -1 for none.
    int32_t get_ActiveTouchId() const { return activeTouchId; }
    // Turns the queued tiles; input stays blocked until UnblockInput.
    void RotateQueuedTiles() { inputBlocked = true; }
    void UnblockInput() { inputBlocked = false; }
    bool IsInputBlocked() const { return inputBlocked; }

    managed::Ref<LayoutArray> layouts;
    int32_t activeLayout = 0;
    int32_t activeTouchId = -1;
    bool inputBlocked = false;

private:
    managed::Ref<RotatingTileLayout> Layout(int32_t index) const;
    void RegisterSlots() const;
};

} // namespace Game
