#include "Game/Combat/Projectiles/HomingProjectile.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"

namespace Game {

HomingProjectile::HomingProjectile()
{
    path = PathArray::Create(5);
}
HomingProjectile::~HomingProjectile() = default;

void HomingProjectile::Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at,
                              VelmoEngine::Vector3 start, float flightSpeed)
{
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
    progress = 0.0f;
}
void HomingProjectile::Update() {}
void HomingProjectile::Advance() {}
void HomingProjectile::HitTarget() {}
void HomingProjectile::ReturnToTower() { Projectile::ReturnToTower(); }
void HomingProjectile::OnFreezeStarted() { Projectile::OnFreezeStarted(); }
void HomingProjectile::OnFreezeEnded() { Projectile::OnFreezeEnded(); }
void HomingProjectile::BuildPath() {}
void HomingProjectile::FaceMotion() {}

} // namespace Game
