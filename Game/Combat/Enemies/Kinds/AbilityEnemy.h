#pragma once
// Enemies that, every 1 / abilityRate seconds of walking, stand, play their cast clip and perform an ability; the
// aura kinds raise the damage multiplier (shield) or change the speed (haste) of the enemies around them.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Core/CountdownTimer.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class AbilityEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", AbilityEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, abilitySound)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, abilityTimer, abilityPause, castTime,
                 usingAbility, elapsed, interval, range, duration, strength)
    VELMO_METHODS(Awake, Spawn, Move, UseAbility, EndAbility, StopTimers, PauseTweensAndEffects,
                  ResumeTweensAndEffects)

public:
    // Frames per second of the cast clip.
    static constexpr float kCastFrameRate = 15.0f;

    AbilityEnemy();

    void Awake() override;
    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void Move() override;
    void StopTimers() override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void ResumeTweensAndEffects(bool selfOnly) override;

    virtual void UseAbility();
    void EndAbility();

    bool IsUsingAbility() const { return usingAbility; }
    // The enemy types an aura never changes.
    static bool IsAuraImmune(int32_t type);

    managed::Ref<VelmoEngine::AudioClip> abilitySound;
    managed::Ref<CountdownTimer> abilityTimer;
    float abilityPause = 0.5f;
    float castTime = 0.0f;
    bool usingAbility = false;
    float elapsed = 0.0f;
    float interval = 0.0f;
    float range = 0.0f;
    float duration = 0.0f;
    float strength = 0.0f;

protected:
    // The enemies within range that an aura changes: this one and the immune types left out (a new list).
    managed::Ref<managed::List<managed::Ref<BaseEnemy>>> AuraTargets();
    // The aura effect of the kind under the parent of the enemy, at the movement's position; watched to its end.
    void PlayAuraEffect(int32_t kind, int32_t& slot);
    // The effect-slot overrides of the aura kinds over their one slot.
    void PauseAura(int32_t kind, int32_t slot, bool selfOnly, bool pause);
    void StopAura(int32_t kind, int32_t& slot);
    static void SweepAura(int32_t kind, int32_t& slot);
};

// Its ability raises the damage multiplier of the enemies around it for a while.
class ShieldAuraEnemy : public AbilityEnemy
{
    VELMO_SCRIPT("Game", ShieldAuraEnemy, AbilityEnemy)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, auraEffect)
    VELMO_METHODS(UseAbility, PauseTweensAndEffects, ResumeTweensAndEffects, StopAttachedEffects,
                  AreAttachedEffectsFinished)

public:
    static constexpr int32_t kAuraEffectKind = 32;

    void UseAbility() override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void ResumeTweensAndEffects(bool selfOnly) override;
    void StopAttachedEffects() override;
    bool AreAttachedEffectsFinished() override;

    int32_t auraEffect = -1;
};

// Its ability changes the speed factor of the enemies around it for a while.
class HasteAuraEnemy : public AbilityEnemy
{
    VELMO_SCRIPT("Game", HasteAuraEnemy, AbilityEnemy)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, auraEffect)
    VELMO_METHODS(UseAbility, PauseTweensAndEffects, ResumeTweensAndEffects, StopAttachedEffects,
                  AreAttachedEffectsFinished)

public:
    static constexpr int32_t kAuraEffectKind = 31;

    void UseAbility() override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void ResumeTweensAndEffects(bool selfOnly) override;
    void StopAttachedEffects() override;
    bool AreAttachedEffectsFinished() override;

    int32_t auraEffect = -1;
};

} // namespace Game
