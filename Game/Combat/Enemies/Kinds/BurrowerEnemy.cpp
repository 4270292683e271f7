#include "Game/Combat/Enemies/Kinds/BurrowerEnemy.h"

namespace Game {

void BurrowerEnemy::Awake() { BaseEnemy::Awake(); }
void BurrowerEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t tag)
{
    BaseEnemy::Spawn(std::move(route), std::move(key), tag);
}
void BurrowerEnemy::SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from)
{
    BaseEnemy::SetRoute(std::move(route), std::move(from));
}
void BurrowerEnemy::Update() { BaseEnemy::Update(); }
void BurrowerEnemy::Freeze(float duration, float tweenTime, bool gradual) { BaseEnemy::Freeze(duration, tweenTime, gradual); }
void BurrowerEnemy::EndFreeze() { BaseEnemy::EndFreeze(); }
void BurrowerEnemy::PauseTweensAndEffects(bool selfOnly) { BaseEnemy::PauseTweensAndEffects(selfOnly); }
void BurrowerEnemy::ResumeTweensAndEffects(bool selfOnly) { BaseEnemy::ResumeTweensAndEffects(selfOnly); }
void BurrowerEnemy::StopAttachedEffects() { BaseEnemy::StopAttachedEffects(); }
void BurrowerEnemy::StopTimers() { BaseEnemy::StopTimers(); }
bool BurrowerEnemy::AreAttachedEffectsFinished() { return BaseEnemy::AreAttachedEffectsFinished(); }
void BurrowerEnemy::Burrow() {}
void BurrowerEnemy::EndBurrow() {}
void BurrowerEnemy::StartRelocation() {}
void BurrowerEnemy::FinishRelocation() {}
void BurrowerEnemy::StartStep(float seconds) { (void)seconds; }
void BurrowerEnemy::ShowBars(bool show) { (void)show; }

} // namespace Game
