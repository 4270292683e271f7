#include "Game/Combat/Enemies/Kinds/AbilityEnemy.h"

namespace Game {

AbilityEnemy::AbilityEnemy() = default;

void AbilityEnemy::Awake()
{
    BaseEnemy::Awake();
}

void AbilityEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag)
{
    BaseEnemy::Spawn(route, key, waveTag);
}

void AbilityEnemy::Move()
{
    BaseEnemy::Move();
}

void AbilityEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
}

void AbilityEnemy::PauseTweensAndEffects(bool selfOnly)
{
    BaseEnemy::PauseTweensAndEffects(selfOnly);
}

void AbilityEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
}

void AbilityEnemy::UseAbility()
{
}

void AbilityEnemy::EndAbility()
{
}

bool AbilityEnemy::IsAuraImmune(int32_t type)
{
    (void)type;
    return false;
}

void AbilityEnemy::PlayAuraEffect(int32_t kind, int32_t& slot)
{
    (void)kind;
    (void)slot;
}

void ShieldAuraEnemy::UseAbility()
{
    AbilityEnemy::UseAbility();
}

void ShieldAuraEnemy::PauseTweensAndEffects(bool selfOnly)
{
    AbilityEnemy::PauseTweensAndEffects(selfOnly);
}

void ShieldAuraEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    AbilityEnemy::ResumeTweensAndEffects(selfOnly);
}

void ShieldAuraEnemy::StopAttachedEffects()
{
    AbilityEnemy::StopAttachedEffects();
}

bool ShieldAuraEnemy::AreAttachedEffectsFinished()
{
    return AbilityEnemy::AreAttachedEffectsFinished();
}

void HasteAuraEnemy::UseAbility()
{
    AbilityEnemy::UseAbility();
}

void HasteAuraEnemy::PauseTweensAndEffects(bool selfOnly)
{
    AbilityEnemy::PauseTweensAndEffects(selfOnly);
}

void HasteAuraEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    AbilityEnemy::ResumeTweensAndEffects(selfOnly);
}

void HasteAuraEnemy::StopAttachedEffects()
{
    AbilityEnemy::StopAttachedEffects();
}

bool HasteAuraEnemy::AreAttachedEffectsFinished()
{
    return AbilityEnemy::AreAttachedEffectsFinished();
}

} // namespace Game
