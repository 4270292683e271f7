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

class RotatingTile : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RotatingTile, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, tileNumber, levelMusic, finalWaveMusic, paths)

public:
    // The entry marker at index, the first past the end; none without markers.
    managed::Ref<PathMarker> GetPath(int32_t index) const;
    bool IsTurning() const { return false; }

    int32_t tileNumber = 1;
    managed::Ref<VelmoEngine::AudioClip> levelMusic;
    managed::Ref<VelmoEngine::AudioClip> finalWaveMusic;
    managed::Ref<managed::Array<managed::Ref<PathMarker>>> paths;
};

} // namespace Game
