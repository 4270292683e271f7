#include "Game/Combat/Enemies/Kinds/HaltingEnemy.h"

namespace Game {

void HaltingEnemy::Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t tag)
{
    BaseEnemy::Spawn(std::move(route), std::move(key), tag);
}
void HaltingEnemy::Update() { BaseEnemy::Update(); }
void HaltingEnemy::Move() { BaseEnemy::Move(); }
void HaltingEnemy::ResumeAfterFreeze() { BaseEnemy::ResumeAfterFreeze(); }
void HaltingEnemy::Deactivate() { BaseEnemy::Deactivate(); }
void HaltingEnemy::Die(bool animate) { BaseEnemy::Die(animate); }
void HaltingEnemy::OnDisable() {}
void HaltingEnemy::OnDestroy() {}
void HaltingEnemy::OnTowerBuilt(managed::Ref<BaseTower> tower) { (void)tower; }
void HaltingEnemy::OnTowerRemoved(managed::Ref<BaseTower> tower) { (void)tower; }
bool HaltingEnemy::NearHaltTower() { return false; }
void HaltingEnemy::CheckTowers() {}
void HaltingEnemy::AfterStopClip() {}
void HaltingEnemy::Subscribe() {}
void HaltingEnemy::Unsubscribe() {}

} // namespace Game
