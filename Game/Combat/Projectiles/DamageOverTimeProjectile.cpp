#include "Game/Combat/Projectiles/DamageOverTimeProjectile.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"

namespace Game {

DamageOverTimeProjectile::DamageOverTimeProjectile()
{
    path = PathArray::Create(5);
}
DamageOverTimeProjectile::~DamageOverTimeProjectile() = default;

void DamageOverTimeProjectile::Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at,
                                      VelmoEngine::Vector3 start, float flightSpeed)
{
    Projectile::Launch(std::move(fromTower), std::move(at), start, flightSpeed);
    progress = 0.0f;
}
void DamageOverTimeProjectile::Update() {}
void DamageOverTimeProjectile::Advance() {}
void DamageOverTimeProjectile::HitTarget() {}
void DamageOverTimeProjectile::ReturnToTower() { Projectile::ReturnToTower(); }
void DamageOverTimeProjectile::Pause() { Projectile::Pause(); }
void DamageOverTimeProjectile::Resume() { Projectile::Resume(); }
void DamageOverTimeProjectile::OnFreezeStarted() { Projectile::OnFreezeStarted(); }
void DamageOverTimeProjectile::OnFreezeEnded() { Projectile::OnFreezeEnded(); }
void DamageOverTimeProjectile::BuildPath() {}
bool DamageOverTimeProjectile::TakesTargetShader(int32_t enemyType)
{
    return enemyType == 6 || enemyType == 7 || enemyType == 18 || enemyType == 19 || enemyType == 22;
}

} // namespace Game
