#include "Game/Combat/Enemies/Kinds/RangeStunnerEnemy.h"

#include "Game/Level/BuildSlot.h"

namespace Game {

RangeStunnerEnemy::RangeStunnerEnemy() = default;

void RangeStunnerEnemy::Deactivate()
{
    BaseEnemy::Deactivate();
}

void RangeStunnerEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
}

void RangeStunnerEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
}

void RangeStunnerEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag)
{
    BaseEnemy::Spawn(route, key, waveTag);
}

void RangeStunnerEnemy::TakeContinuousDamage(float damagePerSecond)
{
    BaseEnemy::TakeContinuousDamage(damagePerSecond);
}

void RangeStunnerEnemy::TakeDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source)
{
    BaseEnemy::TakeDamage(amount, ignoreArmour, ignoreMultiplier, source);
}

bool RangeStunnerEnemy::AreAttachedEffectsFinished()
{
    return BaseEnemy::AreAttachedEffectsFinished();
}

void RangeStunnerEnemy::EndHold()
{
    BaseEnemy::EndHold();
}

void RangeStunnerEnemy::Hold(float factor)
{
    BaseEnemy::Hold(factor);
}

void RangeStunnerEnemy::ResumeAfterFreeze()
{
    BaseEnemy::ResumeAfterFreeze();
}

void RangeStunnerEnemy::PauseForFreeze()
{
    BaseEnemy::PauseForFreeze();
}

void RangeStunnerEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
}

void RangeStunnerEnemy::PauseTweensAndEffects(bool selfOnly)
{
    BaseEnemy::PauseTweensAndEffects(selfOnly);
}

void RangeStunnerEnemy::EndTileWait()
{
    BaseEnemy::EndTileWait();
}

void RangeStunnerEnemy::StartTileWait()
{
    BaseEnemy::StartTileWait();
}

void RangeStunnerEnemy::Move()
{
    BaseEnemy::Move();
}

void RangeStunnerEnemy::Update()
{
    BaseEnemy::Update();
}

void RangeStunnerEnemy::Awake()
{
    BaseEnemy::Awake();
}

void RangeStunnerEnemy::OnEnable()
{
}

void RangeStunnerEnemy::OnDisable()
{
}

void RangeStunnerEnemy::OnDestroy()
{
}

void RangeStunnerEnemy::OnTowerBuilt(managed::Ref<BaseTower> tower)
{
    (void)tower;
}

void RangeStunnerEnemy::OnTowerRemoved(managed::Ref<BaseTower> tower)
{
    (void)tower;
}

void RangeStunnerEnemy::CheckTowers()
{
}

void RangeStunnerEnemy::OnStrikeClipFinished()
{
}

void RangeStunnerEnemy::StunTowers()
{
}

void RangeStunnerEnemy::Recover()
{
}

void RangeStunnerEnemy::EndStrike()
{
}

void RangeStunnerEnemy::HideAura()
{
}

void RangeStunnerEnemy::ShowAura()
{
}

managed::Ref<RangeStunnerEnemy::KindList> RangeStunnerEnemy::TargetedTowerKinds()
{
    return {};
}

void RangeStunnerEnemy::Follow(bool add)
{
    (void)add;
}

bool RangeStunnerEnemy::Targets(int32_t towerKind) const
{
    (void)towerKind;
    return false;
}

} // namespace Game
