#include "Game/Board/RotatingTileManager.h"

namespace Game {

managed::Ref<RotatingTile> RotatingTileManager::GetTile(int32_t index) const
{
    (void)index;
    return nullptr;
}

int32_t RotatingTileManager::GetTileCount() const
{
    return 0;
}

int32_t RotatingTileManager::GetLevelCount() const
{
    return 0;
}

managed::Ref<VelmoEngine::TextAsset> RotatingTileManager::GetLevelData(int32_t levelIndex) const
{
    (void)levelIndex;
    return nullptr;
}

} // namespace Game
