#include "Game/Combat/Enemies/Kinds/LifeBearerEnemy.h"

namespace Game {

void LifeBearerEnemy::Start()
{
}

void LifeBearerEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag)
{
    BaseEnemy::Spawn(route, key, waveTag);
}

void LifeBearerEnemy::Update()
{
    BaseEnemy::Update();
}

void LifeBearerEnemy::OnReachedGoal()
{
    BaseEnemy::OnReachedGoal();
}

void LifeBearerEnemy::PlayGoalEffect()
{
    BaseEnemy::PlayGoalEffect();
}

void LifeBearerEnemy::Die(bool animate)
{
    BaseEnemy::Die(animate);
}

void LifeBearerEnemy::Deactivate()
{
    BaseEnemy::Deactivate();
}

void LifeBearerEnemy::PauseTweensAndEffects(bool selfOnly)
{
    BaseEnemy::PauseTweensAndEffects(selfOnly);
}

void LifeBearerEnemy::ResumeTweensAndEffects(bool selfOnly)
{
    BaseEnemy::ResumeTweensAndEffects(selfOnly);
}

void LifeBearerEnemy::StopAttachedEffects()
{
    BaseEnemy::StopAttachedEffects();
}

bool LifeBearerEnemy::AreAttachedEffectsFinished()
{
    return BaseEnemy::AreAttachedEffectsFinished();
}

} // namespace Game
