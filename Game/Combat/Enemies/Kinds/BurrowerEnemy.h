#pragma once
// An enemy that walks for scheduled times, then vanishes and surfaces on another start path at the same remaining
// distance to the goal, and burrows for the length of a clip whenever its health falls to a threshold. It never
// rides a rotating tile.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Combat/Enemies/Kinds/RelocatingMovement.h"
#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class BurrowerEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", BurrowerEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, vanishSound, burrowSound, surfaceSound)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, stepTimer, timedSteps, relocatingMovement,
                 burrowThresholds, leaveFx, arriveFx, stepIndex, thresholdIndex, extraDistance, savedElapsed,
                 burrowed)
    VELMO_METHODS(StopAttachedEffects, StopTimers, Spawn, SetRoute, EndFreeze, Freeze, AreAttachedEffectsFinished,
                  ResumeTweensAndEffects, PauseTweensAndEffects, Update, Awake, Burrow, EndBurrow, StartRelocation,
                  FinishRelocation)

public:
    using StepList = EnemyKindEntry::StepList;
    using IntList = managed::List<int32_t>;

    // The effect that marks where it leaves and where it surfaces; the fades' time and the wait after surfacing.
    static constexpr int32_t kBurrowEffect = 12;
    static constexpr float kFadeTime = 0.4f;

    void StopAttachedEffects() override;
    void StopTimers() override;
    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from) override;
    void EndFreeze() override;
    void Freeze(float duration, float tweenTime, bool gradual) override;
    bool AreAttachedEffectsFinished() override;
    void ResumeTweensAndEffects(bool selfOnly) override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void Update() override;
    void Awake() override;

    // ---- Steps ----
    void Burrow();
    void EndBurrow();
    void StartRelocation();
    void FinishRelocation();

    managed::Ref<VelmoEngine::AudioClip> vanishSound;
    managed::Ref<VelmoEngine::AudioClip> burrowSound;
    managed::Ref<VelmoEngine::AudioClip> surfaceSound;
    managed::Ref<CountdownTimer> stepTimer;
    managed::Ref<StepList> timedSteps;
    managed::Ref<RelocatingMovement> relocatingMovement;
    managed::Ref<IntList> burrowThresholds;
    int32_t leaveFx = -1;
    int32_t arriveFx = -1;
    int32_t stepIndex = 0;
    int32_t thresholdIndex = 0;
    float extraDistance = 0.0f;
    float savedElapsed = 0.0f;
    bool burrowed = false;

private:
    void StartStep(float seconds);
    void ShowBars(bool show);
};

} // namespace Game
