#include "Game/Level/GameImage.h"

#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/PowerUps/RewindPowerUp.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Combat/Weapons/TowerWeaponBase.h"

#include "Platform/Managed/Image.h"

namespace Game {

void DeclareCombatClasses(managed::Image& image)
{
    managed::DeclareScriptClasses<BaseTower, TowerWeaponBase, EffectController, SFXManager, EnemyManager,
                                  LivesController, TowerManager, ItemCatalog, PowerUpManager, RewindPowerUp>(image);
}

} // namespace Game
