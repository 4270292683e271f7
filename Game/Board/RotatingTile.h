#pragma once
// A rotatable path tile; the first tile of a layout carries the level's two music clips.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "Platform/Managed/Array.h"
#include "Game/Level/PathMarker.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

// A tile's turn state; the game is frozen while a tile is Turning or Snapping.
enum class RotatingTileState : int32_t
{
    Idle = 1,
    Pressed = 2,
    Turning = 3,
    Snapping = 4,
};

class RotatingTile : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RotatingTile, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, tileNumber, levelMusic, finalWaveMusic, paths)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, state, holdsFreeze)
    VELMO_METHODS(HoldFreeze, GiveUpFreeze, OnSnapDone)

public:
    // The entry marker at index, the first past the end; none without markers.
    managed::Ref<PathMarker> GetPath(int32_t index) const;
    bool IsTurning() const
    {
        return state == static_cast<int32_t>(RotatingTileState::Turning) ||
               state == static_cast<int32_t>(RotatingTileState::Snapping);
    }

    // The game's freeze for this tile's turn: pushed once while the tile holds none, popped only by the holder, so
    // a turn finished early by someone else is never popped twice.
    void HoldFreeze();
    // Pops the freeze this tile holds; false (nothing popped) when it holds none.
    bool GiveUpFreeze();
    bool HoldsFreeze() const { return holdsFreeze; }
    // The snap has ended: the tile rests and lets its freeze go.
    void OnSnapDone();

    int32_t tileNumber = 1;
    managed::Ref<VelmoEngine::AudioClip> levelMusic;
    managed::Ref<VelmoEngine::AudioClip> finalWaveMusic;
    managed::Ref<managed::Array<managed::Ref<PathMarker>>> paths;
    // A RotatingTileState; the turns themselves come with the board.
    int32_t state = static_cast<int32_t>(RotatingTileState::Idle);
    bool holdsFreeze = false;
};

} // namespace Game
