#include "Game/Combat/Enemies/Kinds/TowerStunnerEnemy.h"

namespace Game {

TowerStunnerEnemy::TowerStunnerEnemy() = default;

void TowerStunnerEnemy::Awake()
{
    BaseEnemy::Awake();
}

void TowerStunnerEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag)
{
    BaseEnemy::Spawn(route, key, waveTag);
}

void TowerStunnerEnemy::Update()
{
    BaseEnemy::Update();
}

void TowerStunnerEnemy::Move()
{
    BaseEnemy::Move();
}

void TowerStunnerEnemy::SetFacing(bool movingLeft)
{
    BaseEnemy::SetFacing(movingLeft);
}

void TowerStunnerEnemy::SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from)
{
    BaseEnemy::SetRoute(route, from);
}

void TowerStunnerEnemy::Die(bool animate)
{
    BaseEnemy::Die(animate);
}

void TowerStunnerEnemy::ReachGoal()
{
    BaseEnemy::ReachGoal();
}

void TowerStunnerEnemy::Deactivate()
{
    BaseEnemy::Deactivate();
}

void TowerStunnerEnemy::StopTimers()
{
    BaseEnemy::StopTimers();
}

void TowerStunnerEnemy::PauseTweensAndEffects(bool selfOnly)
{
    BaseEnemy::PauseTweensAndEffects(selfOnly);
}

void TowerStunnerEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
}

void TowerStunnerEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
}

bool TowerStunnerEnemy::AreAttachedEffectsFinished()
{
    return BaseEnemy::AreAttachedEffectsFinished();
}

void TowerStunnerEnemy::OnScheduleTick()
{
}

void TowerStunnerEnemy::PickTarget()
{
}

void TowerStunnerEnemy::OnStrikeDone()
{
}

void TowerStunnerEnemy::OnStrikeEffectFinished()
{
}

void TowerStunnerEnemy::OnDeathEffectFinished()
{
}

void TowerStunnerEnemy::MirrorEffect(int32_t index, int32_t kind)
{
    (void)index;
    (void)kind;
}

void TowerStunnerEnemy::PlayAura()
{
}

void TowerStunnerEnemy::WaitFor(float seconds)
{
    (void)seconds;
}

bool TowerStunnerEnemy::AnyTargetBuilt() const
{
    return false;
}

} // namespace Game
