#include "Game/Combat/Weapons/TowerWeaponBase.h"

#include "Game/Combat/Enemies/BaseEnemy.h"

namespace Game {

using managed::Ref;

TowerWeaponBase::TowerWeaponBase()
{
    lineEnemies = managed::New<EnemyList>();
}

void TowerWeaponBase::Awake() {}
void TowerWeaponBase::OnEnable() {}
void TowerWeaponBase::OnDisable() {}
void TowerWeaponBase::Update() {}
void TowerWeaponBase::Mount(Ref<BaseTower> first, Ref<BaseTower> second)
{
    source = std::move(first);
    partner = std::move(second);
}
void TowerWeaponBase::Dismount()
{
    source = nullptr;
    partner = nullptr;
}
const Ref<TowerWeaponBase::EnemyList>& TowerWeaponBase::QueryLine(float /*width*/)
{
    lineEnemies->Clear();
    return lineEnemies;
}
bool TowerWeaponBase::MeshPoint(int32_t /*index*/, VelmoEngine::Vector3& /*point*/) { return false; }
int32_t TowerWeaponBase::LowerLevel() const { return -1; }
void TowerWeaponBase::Unlink() {}
void TowerWeaponBase::Subscribe(bool add) { subscribed = add; }

} // namespace Game
