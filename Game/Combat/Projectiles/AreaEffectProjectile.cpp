#include "Game/Combat/Projectiles/AreaEffectProjectile.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Core/CountdownTimer.h"

namespace Game {

AreaEffectProjectile::AreaEffectProjectile()
{
    path = PathArray::Create(5);
    inArea = managed::New<EnemyList>();
}
AreaEffectProjectile::~AreaEffectProjectile() = default;

void AreaEffectProjectile::Awake() {}
void AreaEffectProjectile::Update() {}
void AreaEffectProjectile::Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at,
                                  VelmoEngine::Vector3 start, float flightSpeed)
{
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
}
void AreaEffectProjectile::HitTarget() {}
void AreaEffectProjectile::ReturnToTower() { Projectile::ReturnToTower(); }
void AreaEffectProjectile::Pause() { Projectile::Pause(); }
void AreaEffectProjectile::Resume() { Projectile::Resume(); }
void AreaEffectProjectile::OnFreezeStarted() { Projectile::OnFreezeStarted(); }
void AreaEffectProjectile::OnFreezeEnded() { Projectile::OnFreezeEnded(); }
void AreaEffectProjectile::BuildPath() {}
VelmoEngine::Vector3 AreaEffectProjectile::PredictLandingPoint() { return VelmoEngine::Vector3(); }
void AreaEffectProjectile::OnLanded() {}
void AreaEffectProjectile::OnAreaTimeUp() {}
void AreaEffectProjectile::SetPausedEffects(bool) {}

} // namespace Game
