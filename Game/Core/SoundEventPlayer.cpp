#include "Game/Core/SoundEventPlayer.h"

#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;

void SoundEventPlayer::Start()
{
    const Ref<VelmoEngine::GameObject> object = get_gameObject();
    if (IsNone(object->GetComponent<VelmoEngine::AudioSource>()))
        object->AddComponent<VelmoEngine::AudioSource>();
}

void SoundEventPlayer::PlayOnce(const Clip& clip)
{
    if (IsNone(clip))
        return;
    // Before Start (or with the source removed since) there is nothing to play on.
    const Ref<VelmoEngine::AudioSource> source = get_gameObject()->GetComponent<VelmoEngine::AudioSource>();
    if (IsSome(source))
        source->PlayOneShot(clip);
}

} // namespace Game
