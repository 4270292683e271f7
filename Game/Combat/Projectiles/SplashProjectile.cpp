#include "Game/Combat/Projectiles/SplashProjectile.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"

namespace Game {

SplashProjectile::SplashProjectile()
{
    path = PathArray::Create(5);
    inSplash = managed::New<EnemyList>();
}
SplashProjectile::~SplashProjectile() = default;

void SplashProjectile::Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at,
                              VelmoEngine::Vector3 start, float flightSpeed)
{
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
}
void SplashProjectile::Advance() {}
void SplashProjectile::Update() {}
void SplashProjectile::HitTarget() {}
void SplashProjectile::ReturnToTower() { Projectile::ReturnToTower(); }
void SplashProjectile::Pause() { Projectile::Pause(); }
void SplashProjectile::Resume() { Projectile::Resume(); }
void SplashProjectile::OnFreezeStarted() { Projectile::OnFreezeStarted(); }
void SplashProjectile::OnFreezeEnded() { Projectile::OnFreezeEnded(); }
void SplashProjectile::FaceMotion() {}
void SplashProjectile::FillArc(PathArray&, VelmoEngine::Vector3, VelmoEngine::Vector3, const float (&)[3],
                               const float (&)[3], const float (&)[3])
{
}
bool SplashProjectile::FacingFor(VelmoEngine::Vector3, VelmoEngine::Vector3, VelmoEngine::Quaternion&)
{
    return false;
}
void SplashProjectile::SetPausedTweenAndEffect(bool) {}

} // namespace Game
