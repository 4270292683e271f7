#include "Game/Combat/Enemies/Kinds/ShieldingEnemy.h"

namespace Game {

void ShieldingEnemy::Start() {}
void ShieldingEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t tag)
{
    BaseEnemy::Spawn(std::move(route), std::move(key), tag);
}
void ShieldingEnemy::Freeze(float duration, float tweenTime, bool gradual) { BaseEnemy::Freeze(duration, tweenTime, gradual); }
void ShieldingEnemy::Chill(float factor, float duration) { BaseEnemy::Chill(factor, duration); }
void ShieldingEnemy::ApplyDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source, bool extra)
{
    BaseEnemy::ApplyDamage(amount, ignoreArmour, ignoreMultiplier, source, extra);
}
void ShieldingEnemy::ReachGoal() { BaseEnemy::ReachGoal(); }
void ShieldingEnemy::ResumeAfterFreeze() { BaseEnemy::ResumeAfterFreeze(); }
void ShieldingEnemy::EndFreezeStayPaused() {}
void ShieldingEnemy::PauseForFreeze() { BaseEnemy::PauseForFreeze(); }
void ShieldingEnemy::ResumeTweensAndEffects(bool selfOnly) { BaseEnemy::ResumeTweensAndEffects(selfOnly); }
void ShieldingEnemy::PauseTweensAndEffects(bool selfOnly) { BaseEnemy::PauseTweensAndEffects(selfOnly); }
void ShieldingEnemy::EndShield() {}
void ShieldingEnemy::ShowShield(bool show) { (void)show; }
const managed::Ref<CountdownTimer>& ShieldingEnemy::ShieldTimer() { return shieldTimer; }

} // namespace Game
