#pragma once
// The lives of the defended target: set at a level's start, taken by enemies at the goal; every change is
// announced through LivesChanged, shown as a floating number over the target and a pulse of it. The target plays
// its hurt, tap and idle reactions and answers a tap of the player.

#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Lives/LivesChangePopup.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Pool.h"
#include "Game/Core/RandomIndexBag.h"
#include "Game/Core/Singleton.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/Component.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class LivesController : public Singleton<LivesController>
{
    VELMO_SCRIPT("Game", LivesController, Singleton<LivesController>)
    VELMO_FIELDS(managed::kFieldPublic, audioSource, pulseTarget, popupPrefab, idleVoiceClips, tapClips, pulsePeak,
                 pulseTime, tapLayerMask)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, effectController, timer, tapClipBag,
                 popupPool, currentPopup, LivesChanged, lives, levelRunning, levelWon, tapReacting, touchInput,
                 pressed, idle, effectHandled)
    VELMO_EVENTS(LivesChanged)
    VELMO_GETTERS(Lives, AudioSource, IsIdle, GoalTransform)
    VELMO_METHODS(SetLives, ShowChange, PlayHurtReaction, PlayTapReaction, StartIdle, Setup, Awake, Start, Update,
                  OnEnable, OnDisable, PulseUp, PulseDown, SetPulseScale, OnEffectFinished, OnLevelBegun,
                  OnLevelCompleted, OnLevelQuit, HandlePointer, OnTargetTapped)
    VELMO_OVERLOADS(AddLives, void(int32_t), void(int32_t, bool))

public:
    using Handler = managed::Func<void()>;
    using ClipArray = managed::Array<managed::Ref<VelmoEngine::AudioClip>>;

    // The source is the target's own when the scene sets none.
    void Awake();
    // The tap-clip bag, the two change popups, touch or mouse.
    void Start();
    // The player's tap on the target (see HandlePointer).
    void Update();
    void OnEnable();
    void OnDisable();

    int32_t get_Lives() const { return lives; }
    // Raises LivesChanged only when the value changes.
    void SetLives(int32_t value);
    void AddLives(int32_t delta) { AddLives(delta, true); }
    // Ends a running tap reaction; lives may go below 0 here: the game manager clamps them.
    void AddLives(int32_t delta, bool showChange);
    // The floating number (none for 0) and the pulse, without touching the lives.
    void ShowChange(int32_t delta);
    // The target's reaction to a hit: 0 a plain hit, 1 two lives left, 2 one life left; nothing when that
    // reaction plays already.
    void PlayHurtReaction(int32_t reaction);
    // The tap reaction without its sound.
    void PlayTapReaction();
    // The target's idle show (level menu, movie path) and its set-up for the first level's movie (idle after 0.5 s).
    void StartIdle();
    void Setup();
    const managed::Ref<VelmoEngine::AudioSource>& get_AudioSource() const { return audioSource; }
    const managed::Ref<VelmoEngine::AudioSource>& GetAudioSource() const { return audioSource; }
    // The target accepts taps.
    bool get_IsIdle() const { return idle; }
    // Where an escaping enemy's orb lands: the pulsed target, else the controller's own object.
    managed::Ref<VelmoEngine::Transform> get_GoalTransform();
    void add_LivesChanged(managed::Ref<Handler> handler) { LivesChanged.Add(handler); }
    void remove_LivesChanged(managed::Ref<Handler> handler) { LivesChanged.Remove(handler); }

    // Tween handlers (reached by name): the target's pulse up to pulsePeak and back over pulseTime each way.
    void PulseUp();
    void PulseDown();
    void SetPulseScale(float value);
    // The target's effect ended: back to idle, now and then with a voice line.
    void OnEffectFinished();
    void OnLevelBegun();
    void OnLevelCompleted();
    void OnLevelQuit();
    // A ray from the main camera through the pointer; any hit on tapLayerMask taps the target.
    void HandlePointer(float x, float y);
    // Answers true (the tap is taken, also while a tap reaction plays).
    bool OnTargetTapped();

    managed::Ref<VelmoEngine::AudioSource> audioSource;
    managed::Ref<VelmoEngine::Component> pulseTarget;
    managed::Ref<VelmoEngine::GameObject> popupPrefab;
    managed::Ref<ClipArray> idleVoiceClips;
    managed::Ref<ClipArray> tapClips;
    float pulsePeak = 1.2f;
    float pulseTime = 0.15f;
    int32_t tapLayerMask = -1;
    // The target's effects, taken from its object.
    managed::Ref<EffectController> effectController;
    managed::Ref<CountdownTimer> timer;
    managed::Ref<RandomIndexBag> tapClipBag;
    managed::Ref<Pool> popupPool;
    managed::Ref<LivesChangePopup> currentPopup;
    managed::EventField<void()> LivesChanged;
    int32_t lives = 0;
    bool levelRunning = false;
    bool levelWon = false;
    bool tapReacting = false;
    bool touchInput = false;
    bool pressed = false;
    bool idle = true;
    // OnEffectFinished is on the effect controller's event.
    bool effectHandled = false;

private:
    void PlayIdleVoice();
    void EndTapReaction();
    void ListenToEffects();
    void StopListeningToEffects();
    void ResetTapState();
};

} // namespace Game
