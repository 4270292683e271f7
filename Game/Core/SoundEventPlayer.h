#pragma once
// Plays one of three clips once on its object's audio source, for animation events and scene messages
// (PlayFirst, PlaySecond, PlayThird). It plays whatever the sound switch says: the events it serves are the
// scene's own.

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class SoundEventPlayer : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", SoundEventPlayer, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, firstClip, secondClip, thirdClip)
    VELMO_METHODS(Start, PlayFirst, PlaySecond, PlayThird)

public:
    using Clip = managed::Ref<VelmoEngine::AudioClip>;

    // The object gets an audio source when it has none.
    void Start();

    // Each plays its clip once; a clip that is not set plays nothing, silently.
    void PlayFirst() { PlayOnce(firstClip); }
    void PlaySecond() { PlayOnce(secondClip); }
    void PlayThird() { PlayOnce(thirdClip); }

    Clip firstClip;
    Clip secondClip;
    Clip thirdClip;

private:
    void PlayOnce(const Clip& clip);
};

} // namespace Game
