#pragma once
// The lives of the defended target: set at a level's start, taken by enemies at the goal; every change is
// announced through LivesChanged. The popups, the pulse and the target's reactions come with combat.

#include "Game/Combat/Effects/EffectController.h"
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
    VELMO_FIELDS(managed::kFieldPublic, audioSource)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, effectController, LivesChanged, lives, idle)
    VELMO_EVENTS(LivesChanged)
    VELMO_GETTERS(Lives, AudioSource)
    VELMO_METHODS(SetLives, ShowChange, PlayHurtReaction, StartIdle, Setup, Awake)
    VELMO_OVERLOADS(AddLives, void(int32_t), void(int32_t, bool))

public:
    using Handler = managed::Func<void()>;

    // The source is the target's own when the scene sets none.
    void Awake();

    int32_t get_Lives() const { return lives; }
    // Raises LivesChanged only when the value changes.
    void SetLives(int32_t value);
    void AddLives(int32_t delta) { AddLives(delta, true); }
    // Lives may go below 0 here: the game manager clamps them.
    void AddLives(int32_t delta, bool showChange);
    // The floating number and the pulse (combat's).
    void ShowChange(int32_t delta) { (void)delta; }
    // The target's reaction to a hit: 0 a plain hit, 1 two lives left, 2 one life left; its effect restarts
    // unless it is the one playing.
    void PlayHurtReaction(int32_t reaction);
    // The target's idle show (menu) and its set-up for the first level's movie.
    void StartIdle() { idle = true; }
    void Setup() {}
    const managed::Ref<VelmoEngine::AudioSource>& get_AudioSource() const { return audioSource; }
    const managed::Ref<VelmoEngine::AudioSource>& GetAudioSource() const { return audioSource; }
    void add_LivesChanged(managed::Ref<Handler> handler) { LivesChanged.Add(handler); }
    void remove_LivesChanged(managed::Ref<Handler> handler) { LivesChanged.Remove(handler); }

    managed::Ref<VelmoEngine::AudioSource> audioSource;
    // The target's effects, taken from its object.
    managed::Ref<EffectController> effectController;
    managed::EventField<void()> LivesChanged;
    int32_t lives = 0;
    // The target accepts taps.
    bool idle = true;
};

} // namespace Game
