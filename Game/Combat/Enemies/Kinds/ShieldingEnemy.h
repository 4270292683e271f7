#pragma once
// An enemy that raises a shield for a few seconds when a tower of kind 8 hits it; while the shield is up it ignores
// ordinary damage, freezes and chills.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ShieldingEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", ShieldingEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, shieldSound, shield, shieldAnimation, shieldDuration)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, shieldTimer, shielded)
    VELMO_METHODS(Spawn, Freeze, Chill, ApplyDamage, ReachGoal, ResumeAfterFreeze, EndFreezeStayPaused,
                  PauseForFreeze, ResumeTweensAndEffects, PauseTweensAndEffects, Start, EndShield)
    VELMO_GETTERS(IsShielded)

public:
    // The damage source (a tower kind) whose hit raises the shield.
    static constexpr int32_t kShieldSource = 8;

    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void Freeze(float duration, float tweenTime, bool gradual) override;
    void Chill(float factor, float duration) override;
    void ApplyDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source, bool extra) override;
    void ReachGoal() override;
    void ResumeAfterFreeze() override;
    void EndFreezeStayPaused() override;
    void PauseForFreeze() override;
    void ResumeTweensAndEffects(bool selfOnly) override;
    void PauseTweensAndEffects(bool selfOnly) override;

    void Start();
    void EndShield();
    bool get_IsShielded() const { return shielded; }

    managed::Ref<VelmoEngine::AudioClip> shieldSound;
    managed::Ref<VelmoEngine::GameObject> shield;
    managed::Ref<VelmoEngine::Animation> shieldAnimation;
    float shieldDuration = 3.0f;
    managed::Ref<CountdownTimer> shieldTimer;
    bool shielded = false;

private:
    void ShowShield(bool show);
    const managed::Ref<CountdownTimer>& ShieldTimer();
};

} // namespace Game
