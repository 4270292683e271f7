#pragma once
// An enemy that, on the schedule of its kind, stands and stuns every built tower of one tower kind, never the same
// kind twice in a row while another kind with built towers exists; with no tower to strike it waits for one.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/RandomIndexBag.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class TowerStunnerEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", TowerStunnerEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, strikeSounds, stunSeconds)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, strikeSoundBag, schedule, timer, allKinds,
                 candidateKinds, usedKinds, auraEffect, strikeEffect, deathEffect, savedClip, stepIndex, lastKind,
                 currentKind, busy, waitingForTower)
    VELMO_METHODS(Awake, Spawn, OnScheduleTick, Update, PickTarget, OnStrikeDone, Move, SetFacing, SetRoute, Die,
                  ReachGoal, Deactivate, StopTimers, PauseTweensAndEffects, ResumeTweensAndEffects,
                  StopAttachedEffects, AreAttachedEffectsFinished, OnStrikeEffectFinished, OnDeathEffectFinished)

public:
    using KindList = managed::List<int32_t>;
    using FloatList = managed::List<float>;

    static constexpr int32_t kAuraEffect = 61;
    static constexpr int32_t kStrikeEffect = 62;
    static constexpr int32_t kDeathEffect = 63;

    TowerStunnerEnemy();

    void Awake() override;
    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void Update() override;
    void Move() override;
    void SetFacing(bool movingLeft) override;
    void SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from) override;
    void Die(bool animate) override;
    void ReachGoal() override;
    void Deactivate() override;
    void StopTimers() override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void ResumeTweensAndEffects(bool selfOnly) override;
    void StopAttachedEffects() override;
    bool AreAttachedEffectsFinished() override;

    void OnScheduleTick();
    // Draws the next kind and starts the strike; with nothing left to draw, waits for a tower instead.
    void PickTarget();
    void OnStrikeDone();
    void OnStrikeEffectFinished();
    void OnDeathEffectFinished();

    bool IsBusy() const { return busy; }
    bool IsWaitingForTower() const { return waitingForTower; }
    // Mirrors an effect instance for an enemy facing left.
    static void MirrorEffect(int32_t index, int32_t kind);

    managed::Ref<ClipArray> strikeSounds;
    float stunSeconds = 3.0f;

    managed::Ref<RandomIndexBag> strikeSoundBag;
    managed::Ref<FloatList> schedule;
    managed::Ref<CountdownTimer> timer;
    managed::Ref<KindList> allKinds;
    managed::Ref<KindList> candidateKinds;
    managed::Ref<KindList> usedKinds;
    int32_t auraEffect = -1;
    int32_t strikeEffect = -1;
    int32_t deathEffect = -1;
    managed::Ref<managed::String> savedClip;
    int32_t stepIndex = 0;
    int32_t lastKind = -1;
    int32_t currentKind = -1;
    bool busy = false;
    bool waitingForTower = false;

private:
    void PlayAura();
    // The wait of the schedule's step: none runs the tick at once.
    void WaitForStep();
    bool AnyTargetBuilt() const;
};

} // namespace Game
