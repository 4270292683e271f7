#include "Game/Combat/Enemies/Kinds/SummonerEnemy.h"

namespace Game {

void SummonerEnemy::Awake() { BaseEnemy::Awake(); }
void SummonerEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t tag)
{
    BaseEnemy::Spawn(std::move(route), std::move(key), tag);
}
void SummonerEnemy::SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from)
{
    BaseEnemy::SetRoute(std::move(route), std::move(from));
}
void SummonerEnemy::Move() { BaseEnemy::Move(); }
void SummonerEnemy::Update() { BaseEnemy::Update(); }
void SummonerEnemy::StopTimers() { BaseEnemy::StopTimers(); }
void SummonerEnemy::StopAttachedEffects() { BaseEnemy::StopAttachedEffects(); }
bool SummonerEnemy::AreAttachedEffectsFinished() { return BaseEnemy::AreAttachedEffectsFinished(); }
void SummonerEnemy::PauseTweensAndEffects(bool selfOnly) { BaseEnemy::PauseTweensAndEffects(selfOnly); }
void SummonerEnemy::ResumeTweensAndEffects(bool selfOnly) { BaseEnemy::ResumeTweensAndEffects(selfOnly); }
void SummonerEnemy::OnStartDelayDone() {}
void SummonerEnemy::StartSummonStop() {}
void SummonerEnemy::PlaySummonEffect() {}
void SummonerEnemy::StartSummoning() {}
void SummonerEnemy::CallOne() {}
void SummonerEnemy::EndSummoning() {}
void SummonerEnemy::ApplySavedRoute() {}

} // namespace Game
