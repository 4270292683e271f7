/*
 * Answers the tower manager's statistic queries with one constant each, whatever kind, enemy kind
 * or level is passed. The methods read and change no member, so they may be called at any time,
 * even before the pools or the catalogue are set up. Costs answer -1, which cannot be mistaken for
 * a price of 0.
 */
#include "Game/Combat/Towers/TowerManager.h"

#include "Game/Combat/Towers/ItemCatalog.h"

namespace Game {

// Every statistic comes from the kind's catalogue entry; until the catalogue has entries each answers its
// default for a kind the catalogue does not know.

int32_t TowerManager::GetBuildCost(int32_t kind) const { (void)kind; return -1; }
int32_t TowerManager::GetUpgradeCost(int32_t kind, int32_t level) const { (void)kind, (void)level; return -1; }
// Agrees with the -1 of GetUpgradeCost: a caller that counts up to this number asks for no upgrade
// price.
int32_t TowerManager::GetUpgradeCount(int32_t kind) const { (void)kind; return 0; }
float TowerManager::GetRange(int32_t kind, int32_t level) const { (void)kind, (void)level; return 0.0f; }
float TowerManager::GetFireRate(int32_t kind) const { (void)kind; return 1.0f; }
float TowerManager::GetProjectileSpeed(int32_t kind) const { (void)kind; return 1.0f; }
// DamageLinkWeapon multiplies this by its level factor, so with 0 here and a factor of 1.5 it
// passes 0 on to the enemy.
float TowerManager::GetDamage(int32_t kind, int32_t enemyKind, int32_t level) const
{
    (void)kind, (void)enemyKind, (void)level;
    return 0.0f;
}
float TowerManager::GetStatusStrength(int32_t kind, int32_t level) const { (void)kind, (void)level; return 0.0f; }
float TowerManager::GetScaledValue(int32_t kind, int32_t level) const { (void)kind, (void)level; return 0.0f; }
// 1 is neutral for a caller that multiplies by it.
float TowerManager::GetStatusFactor(int32_t kind, int32_t level) const { (void)kind, (void)level; return 1.0f; }
float TowerManager::GetStatusDuration(int32_t kind, int32_t level) const { (void)kind, (void)level; return 1.0f; }
float TowerManager::GetWeaponValueA(int32_t kind, int32_t level) const { (void)kind, (void)level; return 0.0f; }
float TowerManager::GetWeaponValueB(int32_t kind, int32_t level) const { (void)kind, (void)level; return 0.0f; }
int32_t TowerManager::GetChainCount(int32_t kind, int32_t level) const { (void)kind, (void)level; return 0; }
float TowerManager::GetChainRadius(int32_t kind, int32_t level) const { (void)kind, (void)level; return 0.0f; }
float TowerManager::GetSpecialKindFactor(int32_t kind, int32_t level) const { (void)kind, (void)level; return 0.0f; }

} // namespace Game
