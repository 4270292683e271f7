#include "Game/Combat/Enemies/Kinds/SplitterEnemy.h"

namespace Game {

void SplitterEnemy::Awake() { BaseEnemy::Awake(); }
void SplitterEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t tag)
{
    BaseEnemy::Spawn(std::move(route), std::move(key), tag);
}
void SplitterEnemy::Die(bool animate) { BaseEnemy::Die(animate); }
void SplitterEnemy::Update() { BaseEnemy::Update(); }
void SplitterEnemy::PauseForFreeze() { BaseEnemy::PauseForFreeze(); }
void SplitterEnemy::ResumeAfterFreeze() { BaseEnemy::ResumeAfterFreeze(); }
void SplitterEnemy::PauseTweensAndEffects(bool selfOnly) { BaseEnemy::PauseTweensAndEffects(selfOnly); }
void SplitterEnemy::ResumeTweensAndEffects(bool selfOnly) { BaseEnemy::ResumeTweensAndEffects(selfOnly); }
void SplitterEnemy::StopTimers() { BaseEnemy::StopTimers(); }
void SplitterEnemy::StopAttachedEffects() { BaseEnemy::StopAttachedEffects(); }
bool SplitterEnemy::AreAttachedEffectsFinished() { return BaseEnemy::AreAttachedEffectsFinished(); }
void SplitterEnemy::PlayBurst() {}
void SplitterEnemy::Split() {}
void SplitterEnemy::PrepareJump() {}
void SplitterEnemy::JumpStep() {}
managed::Ref<SplitterEnemy::PathPoints> SplitterEnemy::BuildJumpPath() const { return PathPoints::Create(4); }
void SplitterEnemy::EndJump() {}
managed::Ref<EnemySpawnRef> SplitterEnemy::SplitChild() const { return nullptr; }

} // namespace Game
