#include "Game/Core/SoundManager.h"

namespace Game {

const managed::Ref<SoundManager::ClipList>& SoundManager::GetPlayedClips()
{
    if (!playedClips)
    {
        playedClips = managed::New<ClipList>();
        static managed::Ref<ClipList>* const s_KeptClips = new managed::Ref<ClipList>(playedClips);
        (void)s_KeptClips;
    }
    return playedClips;
}

void SoundManager::PlayOneShotDefault(managed::Ref<VelmoEngine::AudioClip> clip)
{
    GetPlayedClips()->Add(std::move(clip));
}

void SoundManager::ClearPlayedClips()
{
    GetPlayedClips()->Clear();
}

} // namespace Game
