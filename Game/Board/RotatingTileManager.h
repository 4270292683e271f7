#pragma once
// The rotating tiles: one layout per level, the active one the current level's.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "Game/Board/RotatingTile.h"
#include "ScriptApi/Core/TextAsset.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class RotatingTileManager : public Singleton<RotatingTileManager>
{
    VELMO_SCRIPT("Game", RotatingTileManager, Singleton<RotatingTileManager>)

public:
    // The tile at index of the active layout (tile number k at index k - 1); none past the end.
    managed::Ref<RotatingTile> GetTile(int32_t index) const;
    int32_t GetTileCount() const;
    bool IsAnyTileTurning() const { return false; }
    // Makes the layout of the levels manager's current level active.
    void RefreshFromLevel() {}
    // The number of levels (one layout each) and each level's data text.
    int32_t GetLevelCount() const;
    managed::Ref<VelmoEngine::TextAsset> GetLevelData(int32_t levelIndex) const;
};

} // namespace Game
