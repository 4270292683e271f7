#pragma once
// A power-up's life cycle, shared by every kind: Activate starts it (the music ducks, its clip plays, its duration
// counts down), the game's pause and resume reach Pause and Resume, the end of the countdown finishes it with
// Finished, and a level's completion or quit cancels it without Finished. Kinds override the five steps and call
// the base version inside theirs.

#include "Game/Combat/PowerUps/PowerUpKind.h"
#include "Game/Core/CountdownTimer.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class BasePowerUp : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BasePowerUp, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, activationClip, duration, kind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, durationTimer, audioSource, Activated,
                 Finished, musicDuckLevel, musicDuckTime, active, listening)
    VELMO_EVENTS(Activated, Finished)
    VELMO_METHODS(IsActive, Cancel, OnCountdownFinished, Resume, Pause, Activate, OnDisable, OnEnable, Awake, Kind,
                  Deactivate)

public:
    using Handler = managed::Func<void()>;

    virtual ~BasePowerUp() = default;

    virtual bool IsActive() const { return active; }
    // Deactivates without Finished, whether or not the power-up runs (a level's end restores the music).
    virtual void Cancel();
    // The duration's end: Finished when it was active.
    virtual void OnCountdownFinished();
    virtual void Resume();
    virtual void Pause();
    // Nothing while it runs already.
    virtual void Activate();
    virtual void OnDisable();
    virtual void OnEnable();
    // Takes the countdown timer and the audio source of the same object.
    virtual void Awake();

    int32_t Kind() const { return kind; }
    // Clears the tile manager's layout-changed mark, brings the music back up, not active.
    void Deactivate();

    void add_Activated(managed::Ref<Handler> handler) { Activated.Add(handler); }
    void remove_Activated(managed::Ref<Handler> handler) { Activated.Remove(handler); }
    void add_Finished(managed::Ref<Handler> handler) { Finished.Add(handler); }
    void remove_Finished(managed::Ref<Handler> handler) { Finished.Remove(handler); }

    managed::Ref<VelmoEngine::AudioClip> activationClip;
    float duration = 0.0f;
    int32_t kind = 0;
    managed::Ref<CountdownTimer> durationTimer;
    managed::Ref<VelmoEngine::AudioSource> audioSource;
    managed::EventField<void()> Activated;
    managed::EventField<void()> Finished;
    float musicDuckLevel = 0.5f;
    float musicDuckTime = 0.25f;
    bool active = false;
    // Subscribed to the game manager's events.
    bool listening = false;
};

} // namespace Game
