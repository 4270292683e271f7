#pragma once
// Keeps a decoration alive: phases of randomly chosen clips of its Animation alternate with idle phases (the idle
// clip looped, when asked for), each phase's length drawn at random and counted down by the object's countdown
// timer. The game's pause and overlay freeze the countdown and the clip that plays.

#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class IdleAnimationPlayer : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", IdleAnimationPlayer, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, idleClip)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, clipNames, timer, currentClip)
    VELMO_FIELDS(managed::kFieldPublic, active, idleDelayMin, idleDelayMax, randomPhaseMin, randomPhaseMax, loopIdle)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, playingRandom)
    VELMO_FIELDS(managed::kFieldNotSerialized, switchesAtOnce)
    VELMO_METHODS(Resume, Pause, StartIdlePhase, StartRandomPhase, OnDisable, OnEnable, Start, Awake, PickRandomClip)
    VELMO_METHODS(RunAfterRandomDelay, PlayRandomClips)

public:
    using Action = managed::Func<void()>;
    using NameArray = managed::Array<managed::Ref<managed::String>>;

    virtual void Resume();
    virtual void Pause();
    virtual void StartIdlePhase();
    virtual void StartRandomPhase();
    virtual void OnDisable();
    virtual void OnEnable();
    virtual void Start();
    virtual void Awake();

    // At once when max is 0 or min equals max; else after a countdown of a random length between the two (a
    // countdown already running keeps its time and action). When both phases have no length the switches would
    // go round within this call: the fourth one at once is refused with an error.
    void RunAfterRandomDelay(float min, float max, managed::Ref<Action> action);
    // A random one of the names collected at waking; null without names.
    managed::Ref<managed::String> PickRandomClip();
    // A random-clip phase: the first pick four times, then a new pick at every play, until the phase ends.
    managed::Ref<managed::IEnumerator> PlayRandomClips();

    managed::Ref<VelmoEngine::AnimationClip> idleClip;
    managed::Ref<NameArray> clipNames;
    managed::Ref<CountdownTimer> timer;
    managed::Ref<managed::String> currentClip;
    bool active = true;
    float idleDelayMin = 7.0f;
    float idleDelayMax = 15.0f;
    float randomPhaseMin = 6.0f;
    float randomPhaseMax = 15.0f;
    bool loopIdle = false;
    bool playingRandom = false;
    // Phase switches run at once inside the current call.
    int32_t switchesAtOnce = 0;
};

} // namespace Game
