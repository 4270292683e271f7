#include "Game/Combat/Weapons/DamageLinkWeapon.h"

#include "Game/Combat/Enemies/BaseEnemy.h"

namespace Game {

void DamageLinkWeapon::UpdateLink() {}
void DamageLinkWeapon::Dismount() { TowerWeaponBase::Dismount(); }

} // namespace Game
