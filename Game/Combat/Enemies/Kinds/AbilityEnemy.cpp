/*
 * Runs a cast cycle on top of the base enemy. Move gathers time until interval is reached, then
 * starts the cast clip and a countdown that calls UseAbility, which starts a second countdown that
 * calls EndAbility. While usingAbility is set, Move neither walks nor gathers time. The aura kinds
 * extend UseAbility: after the base call they change the enemies from AuraTargets and play one
 * effect, whose slot they keep in auraEffect, with -1 for none.
 */
#include "Game/Combat/Enemies/Kinds/AbilityEnemy.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"

#include <limits>
#include <string>

namespace Game {

using managed::Ref;

static Ref<SFXManager> AbilityEffects()
{
    return SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr;
}

static Ref<managed::String> AbilityText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// ---- AbilityEnemy ----

AbilityEnemy::AbilityEnemy() = default;

void AbilityEnemy::Awake()
{
    BaseEnemy::Awake();
    abilityTimer = get_gameObject()->AddComponent<CountdownTimer>();
}

void AbilityEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    if (alive)
        return;
    BaseEnemy::Spawn(std::move(route), std::move(key), waveTag);
    // A spawn begins a fresh cycle; a cast still marked as open would make Move return early.
    usingAbility = false;
    elapsed = 0.0f;
    const Ref<EnemyManager> enemies = EnemyManager::get_IsAvailable() ? EnemyManager::get_Instance() : nullptr;
    const float rate = enemies ? enemies->GetAbilityRate(enemyType, statKey) : 0.0f;
    // The rate is in casts per second, so 0.25 gives an interval of 4 seconds. Zero, which also
    // stands in for a missing manager, must not reach the division.
    if (rate > 0.0f)
        interval = 1.0f / rate;
    else
    {
        // Without a rate the enemy only walks.
        VelmoEngine::Debug::LogError(AbilityText(std::string(CombatStrings::kAbilityNoRate) + std::to_string(enemyType)));
        // elapsed never reaches infinity, so Move stays in its walking branch and no cast starts.
        interval = std::numeric_limits<float>::infinity();
    }
    // The three generic values get their meaning here: A is the search range of AuraTargets, while
    // B and C are the duration and strength given to the affected enemies.
    range = enemies ? enemies->GetAbilityValueA(enemyType, statKey) : 0.0f;
    duration = enemies ? enemies->GetAbilityValueB(enemyType, statKey) : 0.0f;
    strength = enemies ? enemies->GetAbilityValueC(enemyType, statKey) : 0.0f;
    // The clip's length in seconds: 30 frames at 15 per second make 2. It is 0 without a
    // controller.
    castTime = VelmoEngine::IsSome(effectController)
                   ? static_cast<float>(effectController->GetFrameCount(AbilityText(CombatStrings::kAbilityClipCast))) /
                         kCastFrameRate
                   : 0.0f;
}

void AbilityEnemy::Move()
{
    if (!alive || dead || paused || usingAbility)
        return;
    // Frozen or waiting time counts toward the next cast; only the walk itself stops.
    elapsed += VelmoEngine::Time::get_deltaTime();
    if (elapsed < interval)
    {
        // Only the step depends on these flags, so an enemy that is waiting or frozen when the
        // interval is reached still casts.
        if (!waiting && !frozenTimed && !freezeHeld && movement)
            movement->Step();
        return;
    }
    // Subtracting instead of zeroing keeps the overshoot: with an interval of 4 and 4.02 gathered,
    // 0.02 counts toward the next cast.
    elapsed -= interval;
    usingAbility = true;
    // The countdown, not the end of the clip, leads to UseAbility, so the ability also happens
    // without an effect controller.
    if (VelmoEngine::IsSome(abilityTimer))
        abilityTimer->StartCountdownForced(
            castTime, CountdownTimer::Callback::Bind<&AbilityEnemy::UseAbility>(Ref<AbilityEnemy>(this)), true);
    if (VelmoEngine::IsSome(effectController))
        effectController->Play(AbilityText(CombatStrings::kAbilityClipCast), true);
}

void AbilityEnemy::UseAbility()
{
    // The same timer now counts the rest after the ability, 0.5 seconds by default. usingAbility
    // stays set until EndAbility, so the enemy keeps standing.
    if (VelmoEngine::IsSome(abilityTimer))
        abilityTimer->StartCountdownForced(
            abilityPause, CountdownTimer::Callback::Bind<&AbilityEnemy::EndAbility>(Ref<AbilityEnemy>(this)), true);
    if (VelmoEngine::IsSome(abilitySound) && SoundManager::get_IsAvailable())
        SoundManager::get_Instance()->PlayOneShotDefault(abilitySound);
}

void AbilityEnemy::EndAbility()
{
    PlayWalkClip();
    usingAbility = false;
}

void AbilityEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
    // A countdown left running could still call UseAbility or EndAbility after the other timers
    // were stopped.
    if (VelmoEngine::IsSome(abilityTimer))
        abilityTimer->Stop();
}

void AbilityEnemy::PauseTweensAndEffects(bool selfOnly)
{
    if (!alive || paused)
        return;
    BaseEnemy::PauseTweensAndEffects(selfOnly);
    if (VelmoEngine::IsSome(abilityTimer))
        abilityTimer->Pause();
}

void AbilityEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive || !paused)
        return;
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
    if (VelmoEngine::IsSome(abilityTimer))
        abilityTimer->Resume();
}

bool AbilityEnemy::IsAuraImmune(int32_t type)
{
    // Types not listed are open to auras, so a new type that must resist them has to be added
    // here.
    switch (type)
    {
    case 6: case 7: case 13: case 14: case 18: case 19:
        return true;
    default:
        return false;
    }
}

Ref<managed::List<Ref<BaseEnemy>>> AbilityEnemy::AuraTargets()
{
    // The result is a list even when the manager is missing, so callers loop over it without a
    // null test.
    const Ref<managed::List<Ref<BaseEnemy>>> targets = managed::New<managed::List<Ref<BaseEnemy>>>();
    if (!EnemyManager::get_IsAvailable())
        return targets;
    const Ref<EnemyManager::EnemyList> exclude = managed::New<EnemyManager::EnemyList>();
    exclude->Add(Ref<BaseEnemy>(this));
    const Ref<EnemyManager::EnemyList> found =
        EnemyManager::get_Instance()->GetEnemiesInRange(exclude, GetPosition(), range);
    for (int32_t i = 0; found && i < found->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& other = (*found)[i];
        if (VelmoEngine::IsSome(other) && other.Get() != this && !IsAuraImmune(other->enemyType))
            targets->Add(other);
    }
    return targets;
}

void AbilityEnemy::PlayAuraEffect(int32_t kind, int32_t& slot)
{
    const Ref<SFXManager> fx = AbilityEffects();
    if (!fx)
        return;
    const VelmoEngine::Vector3 at = movement ? movement->get_transform()->get_position() : GetPosition();
    // The slot is written through the reference into the caller's field, where the pause, stop and
    // sweep helpers find it later.
    slot = fx->Play(kind, at, get_transform()->get_parent(), false);
    WatchSlot(kind, slot);
}

void AbilityEnemy::PauseAura(int32_t kind, int32_t slot, bool selfOnly, bool pause)
{
    if (selfOnly || slot == -1)
        return;
    if (const Ref<SFXManager> fx = AbilityEffects())
        pause ? fx->PauseInstance(kind, slot) : fx->ResumeInstance(kind, slot);
}

void AbilityEnemy::StopAura(int32_t kind, int32_t& slot)
{
    if (slot == -1)
        return;
    // The manager needs the slot number, so it is cleared only afterwards, and also when there is
    // no manager.
    if (const Ref<SFXManager> fx = AbilityEffects())
        fx->Stop(kind, slot, true);
    slot = -1;
}

void AbilityEnemy::SweepAura(int32_t kind, int32_t& slot)
{
    const Ref<SFXManager> fx = AbilityEffects();
    // Frees the slot of an ended effect; a stale number would keep AreAttachedEffectsFinished
    // false.
    if (slot != -1 && (!fx || !fx->IsPlaying(kind, slot)))
        slot = -1;
}

// ---- ShieldAuraEnemy ----

void ShieldAuraEnemy::UseAbility()
{
    // The base call comes first and starts the closing countdown, so the cycle goes on even if no
    // enemy is in range.
    AbilityEnemy::UseAbility();
    const Ref<managed::List<Ref<BaseEnemy>>> targets = AuraTargets();
    for (int32_t i = 0; i < targets->GetCount(); ++i)
        (*targets)[i]->BoostDamage(strength, duration);
    PlayAuraEffect(kAuraEffectKind, auraEffect);
}

void ShieldAuraEnemy::PauseTweensAndEffects(bool selfOnly)
{
    // The base has the same guard, but its early return would not stop the PauseAura call below.
    if (!alive || paused)
        return;
    AbilityEnemy::PauseTweensAndEffects(selfOnly);
    PauseAura(kAuraEffectKind, auraEffect, selfOnly, true);
}

void ShieldAuraEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    if (!alive || !paused)
        return;
    AbilityEnemy::ResumeTweensAndEffects(selfOnly);
    PauseAura(kAuraEffectKind, auraEffect, selfOnly, false);
}

void ShieldAuraEnemy::StopAttachedEffects()
{
    AbilityEnemy::StopAttachedEffects();
    StopAura(kAuraEffectKind, auraEffect);
}

bool ShieldAuraEnemy::AreAttachedEffectsFinished()
{
    // Sweeping first lets the test below see -1 as soon as the effect has ended.
    SweepAura(kAuraEffectKind, auraEffect);
    return AbilityEnemy::AreAttachedEffectsFinished() && auraEffect == -1;
}

// ---- HasteAuraEnemy ----

void HasteAuraEnemy::UseAbility()
{
    AbilityEnemy::UseAbility();
    const Ref<managed::List<Ref<BaseEnemy>>> targets = AuraTargets();
    // The speed change goes through Slow, with the same two fields that the shield kind hands to
    // BoostDamage.
    for (int32_t i = 0; i < targets->GetCount(); ++i)
        (*targets)[i]->Slow(strength, duration);
    PlayAuraEffect(kAuraEffectKind, auraEffect);
}

void HasteAuraEnemy::PauseTweensAndEffects(bool selfOnly)
{
    if (!alive || paused)
        return;
    AbilityEnemy::PauseTweensAndEffects(selfOnly);
    PauseAura(kAuraEffectKind, auraEffect, selfOnly, true);
}

void HasteAuraEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    // Without this test, a resume of an enemy that is not paused would still reach PauseAura.
    if (!alive || !paused)
        return;
    AbilityEnemy::ResumeTweensAndEffects(selfOnly);
    PauseAura(kAuraEffectKind, auraEffect, selfOnly, false);
}

void HasteAuraEnemy::StopAttachedEffects()
{
    AbilityEnemy::StopAttachedEffects();
    StopAura(kAuraEffectKind, auraEffect);
}

bool HasteAuraEnemy::AreAttachedEffectsFinished()
{
    SweepAura(kAuraEffectKind, auraEffect);
    return AbilityEnemy::AreAttachedEffectsFinished() && auraEffect == -1;
}

} // namespace Game
