#include "Game/Combat/Weapons/HoldLinkWeapon.h"

#include "Game/Combat/Enemies/BaseEnemy.h"

namespace Game {

HoldLinkWeapon::HoldLinkWeapon()
{
    heldEnemies = managed::New<EnemyList>();
    leftLine = managed::New<EnemyList>();
}

void HoldLinkWeapon::Awake() { TowerWeaponBase::Awake(); }
void HoldLinkWeapon::OnMounted() {}
void HoldLinkWeapon::Pause() { TowerWeaponBase::Pause(); }
void HoldLinkWeapon::Resume() { TowerWeaponBase::Resume(); }
void HoldLinkWeapon::Dismount() { TowerWeaponBase::Dismount(); }
void HoldLinkWeapon::UpdateLink() {}

} // namespace Game
