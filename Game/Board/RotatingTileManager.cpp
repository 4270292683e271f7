#include "Game/Board/RotatingTileManager.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/TileSlotController.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

managed::Ref<RotatingTileLayout> RotatingTileManager::Layout(int32_t index) const
{
    if (!layouts || index < 0 || index >= layouts->GetLength())
        return nullptr;
    return (*layouts)[index];
}

managed::Ref<RotatingTileLayout::TileArray> RotatingTileManager::GetLevelTiles(int32_t level) const
{
    const managed::Ref<RotatingTileLayout> layout = Layout(level);
    return layout ? layout->tiles : nullptr;
}

managed::Ref<RotatingTile> RotatingTileManager::GetTile(int32_t index) const
{
    managed::Ref<RotatingTileLayout> layout = Layout(activeLayout);
    if (!layout || !layout->tiles || index < 0 || index >= layout->tiles->GetLength())
        return nullptr;
    return (*layout->tiles)[index];
}

int32_t RotatingTileManager::GetTileCount() const
{
    managed::Ref<RotatingTileLayout> layout = Layout(activeLayout);
    return layout && layout->tiles ? layout->tiles->GetLength() : 0;
}

bool RotatingTileManager::IsAnyTileTurning() const
{
    const int32_t count = GetTileCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const managed::Ref<RotatingTile> tile = GetTile(i);
        if (VelmoEngine::IsSome(tile) && tile->IsTurning())
            return true;
    }
    return false;
}

void RotatingTileManager::RefreshFromLevel()
{
    const managed::Ref<LevelsManager> levels = LevelsManager::get_Instance();
    ActivateLayout(levels ? levels->get_LevelIndex() : 0);
}

void RotatingTileManager::ActivateLayout(int32_t levelIndex)
{
    if (!Layout(levelIndex))
    {
        VelmoEngine::Debug::LogError(std::string(GameStrings::kTileLayoutMissingHead) + std::to_string(levelIndex) +
                                     std::string(GameStrings::kTileLayoutMissingTail));
        activeLayout = 0;
        RegisterSlots();
        return;
    }
    activeLayout = levelIndex;
    RegisterSlots();
}

void RotatingTileManager::RegisterSlots() const
{
    const int32_t count = GetTileCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const managed::Ref<RotatingTile> tile = GetTile(i);
        if (!VelmoEngine::IsSome(tile))
            continue;
        // The tile's own controller, else the first one below it.
        managed::Ref<TileSlotController> slots = tile->get_gameObject()->GetComponentInChildren<TileSlotController>();
        if (VelmoEngine::IsSome(slots))
            slots->Register(i);
    }
}

int32_t RotatingTileManager::GetLevelCount() const
{
    return layouts ? layouts->GetLength() : 0;
}

managed::Ref<VelmoEngine::TextAsset> RotatingTileManager::GetLevelData(int32_t levelIndex) const
{
    managed::Ref<RotatingTileLayout> layout = Layout(levelIndex);
    return layout ? layout->levelData : nullptr;
}

} // namespace Game
