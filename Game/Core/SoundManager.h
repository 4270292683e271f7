#pragma once
// Stand-in of the game's sound manager: it plays nothing and records the clips it was asked to play, in order,
// so the sprite kit's tests and the demo can see them. The real manager replaces it under the same names.

#include "ScriptApi/Audio/AudioClip.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class SoundManager final : public managed::Object
{
    VELMO_MEMBERS(SoundManager)
    VELMO_STATIC_FIELDS(0, playedClips)
    VELMO_METHODS(PlayOneShotDefault)

public:
    using ClipList = managed::List<managed::Ref<VelmoEngine::AudioClip>>;

    // Records clip (a null clip too: the record is of the calls).
    static void PlayOneShotDefault(managed::Ref<VelmoEngine::AudioClip> clip);

    // The clips asked for since the last clear, oldest first.
    static const managed::Ref<ClipList>& GetPlayedClips();
    static void ClearPlayedClips();

    // Made by the class's initialisation (or the first use) and never released: clips still recorded at exit are
    // not released during static destruction.
    static inline managed::Ref<ClipList> playedClips;
};

} // namespace Game
