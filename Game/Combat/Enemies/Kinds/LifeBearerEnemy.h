#pragma once
// An enemy that brings the player a life when it reaches the goal alive; killed, it still walks into the goal a
// second later, and then costs lives as any enemy.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Core/CountdownTimer.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class LifeBearerEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", LifeBearerEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, lifeSound)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, timer, goalEffect, killed)
    VELMO_METHODS(Start, Spawn, Update, OnReachedGoal, PlayGoalEffect, Die, Deactivate, PauseTweensAndEffects,
                  ResumeTweensAndEffects, StopAttachedEffects, AreAttachedEffectsFinished)

public:
    static constexpr int32_t kGoalEffect = 70;
    // Seconds from the death to the walk into the goal.
    static constexpr float kGoalDelay = 1.0f;

    void Start();
    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void Update() override;
    void OnReachedGoal() override;
    void PlayGoalEffect() override;
    void Die(bool animate) override;
    void Deactivate() override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void ResumeTweensAndEffects(bool selfOnly) override;
    void StopAttachedEffects() override;
    bool AreAttachedEffectsFinished() override;

    bool IsKilled() const { return killed; }

    managed::Ref<VelmoEngine::AudioClip> lifeSound;
    managed::Ref<CountdownTimer> timer;
    int32_t goalEffect = -1;
    bool killed = false;
};

} // namespace Game
