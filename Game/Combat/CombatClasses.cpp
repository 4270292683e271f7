#include "Game/Level/GameImage.h"

// Enemies
#include "Game/Combat/Enemies/EnemyManager.h"

// Towers
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerKinds.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Combat/Weapons/TowerWeaponBase.h"

// Effects
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/SFXManager.h"

// Lives, projectiles, power-ups
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/PowerUps/RewindPowerUp.h"

#include "Game/Level/BuildSlot.h"
#include "Platform/Managed/Image.h"

namespace Game {

void DeclareCombatClasses(managed::Image& image)
{
    // Enemies
    managed::DeclareScriptClasses<EnemyManager>(image);

    // Towers
    managed::DeclareScriptClasses<BaseTower, PlainShotTower, SelectiveTower, SpreadingTower, TowerWeaponBase, TowerManager, ItemCatalog>(image);
    managed::ClassBuilder<TowerPool>(image, "Game", "TowerPool", managed::kClassSealed).Members();
    managed::ClassBuilder<TowerCallAfterDelay>(image, "Game", "TowerManager+CallAfterDelay", managed::kClassSealed).Members();

    // Effects
    managed::DeclareScriptClasses<EffectController, SFXManager>(image);

    // Lives, projectiles, power-ups
    managed::DeclareScriptClasses<LivesController, PowerUpManager, RewindPowerUp>(image);
}

} // namespace Game
