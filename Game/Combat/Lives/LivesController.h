#pragma once
// The lives of the defended target.

#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class LivesController : public Singleton<LivesController>
{
    VELMO_SCRIPT("Game", LivesController, Singleton<LivesController>)
    VELMO_FIELDS(managed::kFieldPublic, audioSource, lives)

public:
    int32_t get_Lives() const { return lives; }
    void SetLives(int32_t value) { lives = value; }
    void AddLives(int32_t amount) { lives += amount; }
    // The target's reaction to a hit: 0 a plain hit, 1 two lives left, 2 one life left.
    void PlayHurtReaction(int32_t reaction) { (void)reaction; }
    // The target's idle show (menu) and its set-up for the first level's movie.
    void StartIdle() {}
    void Setup() {}
    const managed::Ref<VelmoEngine::AudioSource>& GetAudioSource() const { return audioSource; }

    managed::Ref<VelmoEngine::AudioSource> audioSource;
    int32_t lives = 0;
};

} // namespace Game
