#include "Game/Combat/Enemies/BaseEnemy.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Level/PathMarker.h"

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

BaseEnemy::BaseEnemy() = default;
void BaseEnemy::OnReachedGoal() {  }
void BaseEnemy::Deactivate() {  }
void BaseEnemy::StopAttachedEffects() {  }
void BaseEnemy::StopTweens() {  }
void BaseEnemy::StopTimers() {  }
void BaseEnemy::PlayGoalEffect() {  }
void BaseEnemy::SetFacing(bool movingLeft) { (void)movingLeft;  }
void BaseEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag) { (void)route; (void)key; (void)waveTag;  }
void BaseEnemy::SetRoute(Ref<Waypoints> route, Ref<PathMarker> from) { (void)route; (void)from;  }
void BaseEnemy::EndFreeze() {  }
void BaseEnemy::Freeze(float duration, float tweenTime, bool gradual) { (void)duration; (void)tweenTime; (void)gradual;  }
void BaseEnemy::Chill(float factor, float duration) { (void)factor; (void)duration;  }
void BaseEnemy::TakeContinuousDamage(float damagePerSecond) { (void)damagePerSecond;  }
void BaseEnemy::StartBurning(float damagePerSecond, float duration) { (void)damagePerSecond; (void)duration;  }
void BaseEnemy::ApplyDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source, bool extra) { (void)amount; (void)ignoreArmour; (void)ignoreMultiplier; (void)source; (void)extra;  }
void BaseEnemy::TakeDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source) { (void)amount; (void)ignoreArmour; (void)ignoreMultiplier; (void)source;  }
bool BaseEnemy::AreAttachedEffectsFinished() { return false; }
void BaseEnemy::Die(bool animate) { (void)animate;  }
void BaseEnemy::ReachGoal() {  }
void BaseEnemy::EndHold() {  }
void BaseEnemy::Hold(float factor) { (void)factor;  }
void BaseEnemy::RestoreWalkAnimation() {  }
void BaseEnemy::ResumeAfterFreeze() {  }
void BaseEnemy::EndFreezeStayPaused() {  }
void BaseEnemy::PauseForFreeze() {  }
void BaseEnemy::ResumeTweensAndEffects(bool selfOnly) { (void)selfOnly;  }
void BaseEnemy::PauseTweensAndEffects(bool selfOnly) { (void)selfOnly;  }
void BaseEnemy::EndTileWait() {  }
void BaseEnemy::StartTileWait() {  }
void BaseEnemy::Move() {  }
void BaseEnemy::Update() {  }
void BaseEnemy::Awake() {  }
void BaseEnemy::Heal(float amount) { (void)amount;  }
void BaseEnemy::Slow(float factor, float duration) { (void)factor; (void)duration;  }
void BaseEnemy::BoostDamage(float multiplier, float duration) { (void)multiplier; (void)duration;  }
void BaseEnemy::SpawnPlaced(Vector3 position, Ref<VelmoEngine::Transform> parent, int32_t index,
                     Ref<PathMarker> from, Ref<Waypoints> route, Ref<managed::String> key,
                     int32_t waveTag) { (void)position; (void)parent; (void)index; (void)from; (void)route; (void)key; (void)waveTag;  }
Vector3 BaseEnemy::GetTargetPosition() const { return {}; }
Ref<RotatingTile> BaseEnemy::GetCurrentTile() const { return nullptr; }
bool BaseEnemy::IsOnTurningTile() const { return false; }
void BaseEnemy::PlayWalkClip() {  }
void BaseEnemy::PlayVerticalClip(bool up) { (void)up;  }
void BaseEnemy::UpdateHealthBar() {  }
void BaseEnemy::SetAlpha(float alpha) { (void)alpha;  }
void BaseEnemy::ResetFreezeFactor() {  }
void BaseEnemy::EndBoost() {  }
void BaseEnemy::EndSlow() {  }
void BaseEnemy::EndChill() {  }
void BaseEnemy::Thaw() {  }
void BaseEnemy::FreezeUpdate(float value) { (void)value;  }
void BaseEnemy::ThawUpdate(float value) { (void)value;  }
void BaseEnemy::OnFreezeTweenComplete() {  }
void BaseEnemy::ResetRewardLabel() {  }
void BaseEnemy::OnRemoveTimer() {  }
void BaseEnemy::OnVanishTimer() {  }
void BaseEnemy::LaunchOrb() {  }
void BaseEnemy::OnOrbArrived() {  }
void BaseEnemy::OnAttachedEffectFinished(int32_t kind, int32_t& slot) { (void)kind; (void)slot;  }
bool BaseEnemy::get_IsChilled() const { return false; }
bool BaseEnemy::get_IsHeld() const { return false; }
void BaseEnemy::StartFreezeTween(bool quick) { (void)quick;  }
void BaseEnemy::StopChillFx(bool releaseNow) { (void)releaseNow;  }
void BaseEnemy::ShowReward() {  }
void BaseEnemy::TrySpawnDrop() {  }
void BaseEnemy::Vanish() {  }
void BaseEnemy::BuildOrbPath() {  }
void BaseEnemy::Park() {  }
void BaseEnemy::SetColour(VelmoEngine::Color colour) { (void)colour;  }
int32_t BaseEnemy::ChillKind() const { return 0; }
bool BaseEnemy::IsLargeType(int32_t type) { (void)type; return false; }

} // namespace Game
