/*
 * Registers the combat classes of the game with one managed image, so that each C++ type is tied
 * to a class record there. Two routes are used: script classes go in groups through
 * DeclareScriptClasses, which takes only the types and the image, while plain helper classes go
 * one at a time through ClassBuilder, which is also given a namespace, a name and flags. Control
 * runs straight down a single function, section by section, and the only state it touches is the
 * image passed in. The section markers in the include list match those in the function, so a new
 * class normally needs an entry in both places.
 */
#include "Game/Level/GameImage.h"

// Enemies
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Combat/Enemies/EnemyManager.h"

// Towers
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerKinds.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Game/Combat/Towers/TowerManager.h"

// Effects
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/MeshEffect.h"
#include "Game/Combat/Effects/SFXEffectInstance.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Effects/SFXPool.h"

// Lives, projectiles, power-ups
#include "Game/Combat/Enemies/WaveDataDownload.h"
#include "Game/Combat/Lives/LivesChangePopup.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/DelayedIndexedCall.h"
#include "Game/Combat/Projectiles/FreezeProjectile.h"
#include "Game/Combat/Projectiles/Projectile.h"
#include "Game/Combat/Projectiles/TowerDamageTrigger.h"

// Enemy kinds A
#include "Game/Combat/Enemies/Kinds/AbilityEnemy.h"
#include "Game/Combat/Enemies/Kinds/DirectRouteEnemy.h"
#include "Game/Combat/Enemies/Kinds/LifeBearerEnemy.h"
#include "Game/Combat/Enemies/Kinds/RangeStunnerEnemy.h"
#include "Game/Combat/Enemies/Kinds/TowerStunnerEnemy.h"
#include "Game/Combat/Enemies/Movement/DirectMovement.h"
#include "Game/Combat/Enemies/Movement/MarkerPathMovement.h"
// (end Enemy kinds A)

// Enemy kinds B
#include "Game/Combat/Enemies/Kinds/BurrowerEnemy.h"
#include "Game/Combat/Enemies/Kinds/HaltingEnemy.h"
#include "Game/Combat/Enemies/Kinds/RelocatingMovement.h"
#include "Game/Combat/Enemies/Kinds/ShieldingEnemy.h"
#include "Game/Combat/Enemies/Kinds/SplitterEnemy.h"
#include "Game/Combat/Enemies/Kinds/SummonerEnemy.h"
// (end Enemy kinds B)

// Power-ups
#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Combat/PowerUps/ExtraLivesPowerUp.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/PowerUps/RewindPowerUp.h"
#include "Game/Combat/PowerUps/TowerBoostPowerUp.h"
// (end Power-ups)

// Power-ups on enemies, dimmer
#include "Game/Combat/Dimmer/SceneDimmer.h"
#include "Game/Combat/PowerUps/ChainStrikePowerUp.h"
#include "Game/Combat/PowerUps/FreezeAllPowerUp.h"
#include "Game/Combat/PowerUps/TileSpinPowerUp.h"
// (end Power-ups on enemies, dimmer)

// Weapons, link tower
#include "Game/Combat/Towers/Kinds/LinkTower.h"
#include "Game/Combat/Towers/Kinds/NeighbourLinks.h"
#include "Game/Combat/Weapons/DamageLinkWeapon.h"
#include "Game/Combat/Weapons/HoldLinkWeapon.h"
#include "Game/Combat/Weapons/TowerWeaponBase.h"
// (end Weapons, link tower)

// Beam, pulse, chain towers
#include "Game/Combat/Towers/Kinds/BeamTower.h"
#include "Game/Combat/Towers/Kinds/ChainTower.h"
#include "Game/Combat/Towers/Kinds/PulseTower.h"
// (end Beam, pulse, chain towers)

// Lobbed, homing shells
#include "Game/Combat/Projectiles/AreaEffectProjectile.h"
#include "Game/Combat/Projectiles/DamageOverTimeProjectile.h"
#include "Game/Combat/Projectiles/HomingProjectile.h"
#include "Game/Combat/Projectiles/SplashProjectile.h"
// (end Lobbed, homing shells)

#include "Game/Level/BuildSlot.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

// Has no branches and returns nothing, so a caller learns of no outcome from here. It also keeps
// no record of having run: each call passes the whole list to the given image again. The image is
// taken by reference because the registrations must land in the caller's object, not in a copy.
void DeclareCombatClasses(managed::Image& image)
{
    // Enemies
    managed::DeclareScriptClasses<EnemyManager, BaseEnemy, BaseEnemyMovement>(image);
    // The name is a string separate from the template argument, so renaming the C++ type leaves
    // the registered name as it was; the two have to be changed together if they are meant to stay
    // equal.
    managed::ClassBuilder<MovementState>(image, "Game", "MovementState", managed::kClassSealed).Members();
    // Flags are combined with a bitwise or. This entry is marked serializable as well as sealed,
    // unlike the other helpers in this group, which are sealed only.
    managed::ClassBuilder<EnemyKindEntry>(image, "Game", "EnemyKindEntry", managed::kClassSerializable | managed::kClassSealed).Members();
    managed::ClassBuilder<EnemyTuning>(image, "Game", "EnemyTuning", managed::kClassSealed).Members();
    managed::ClassBuilder<EnemySpawnRef>(image, "Game", "EnemySpawnRef", managed::kClassSealed).Members();
    managed::ClassBuilder<SummonOption>(image, "Game", "SummonOption", managed::kClassSealed).Members();
    managed::ClassBuilder<SummonGroup>(image, "Game", "SummonGroup", managed::kClassSealed).Members();
    managed::ClassBuilder<EnemyTimedStep>(image, "Game", "EnemyTimedStep", managed::kClassSealed).Members();

    // Towers
    managed::DeclareScriptClasses<BaseTower, PlainShotTower, SelectiveTower, SpreadingTower, TowerManager, ItemCatalog>(image);
    managed::ClassBuilder<TowerPool>(image, "Game", "TowerPool", managed::kClassSealed).Members();
    // The plus sign follows the .NET reflection convention for nested types: the outer class comes
    // before it, the nested one after. Here the C++ type is TowerCallAfterDelay but the registered
    // class is CallAfterDelay inside TowerManager, so a lookup by the C++ name would not match
    // this string.
    managed::ClassBuilder<TowerCallAfterDelay>(image, "Game", "TowerManager+CallAfterDelay", managed::kClassSealed).Members();

    // Effects
    managed::DeclareScriptClasses<EffectController, MeshEffect, SFXEffectInstance, SFXManager>(image);
    managed::ClassBuilder<SFXPool>(image, "Game", "SFXPool", managed::kClassSealed).Members();
    // No header named after this type or the next is included above; both definitions arrive
    // through another include, so removing a header that looks unused can break these lines.
    managed::ClassBuilder<ItemLevel>(image, "Game", "ItemLevel", managed::kClassSealed).Members();
    managed::ClassBuilder<ItemCatalogEntry>(image, "Game", "ItemCatalogEntry", managed::kClassSealed).Members();

    // Lives, projectiles, power-ups
    managed::DeclareScriptClasses<LivesController, LivesChangePopup, Projectile, FreezeProjectile, TowerDamageTrigger>(
        image);
    managed::ClassBuilder<DelayedIndexedCall>(image, "Game", "DelayedIndexedCall", managed::kClassSealed).Members();
    // Registered as nested in EnemyManager, although the C++ type stands directly in the namespace
    // or is visible from it under its short name. EnemyManager itself has already been handed to
    // the image in the first group.
    managed::ClassBuilder<WaveDataDownload>(image, "Game", "EnemyManager+WaveDataDownload", managed::kClassSealed)
        .Members();

    // Enemy kinds A
    managed::DeclareScriptClasses<DirectMovement, MarkerPathMovement, RangeStunnerEnemy, DirectRouteEnemy, TowerStunnerEnemy, AbilityEnemy, ShieldAuraEnemy, HasteAuraEnemy, LifeBearerEnemy>(image);
    // (end Enemy kinds A)

    // Enemy kinds B
    managed::DeclareScriptClasses<BurrowerEnemy, RelocatingMovement, ShieldingEnemy, HaltingEnemy, SummonerEnemy,
                                  SplitterEnemy>(image);
    // (end Enemy kinds B)

    // Power-ups
    managed::DeclareScriptClasses<BasePowerUp, PowerUpManager, ExtraLivesPowerUp, TowerBoostPowerUp, RewindPowerUp>(
        image);
    // Both parts of this mapping matter: PowerUpEntry in C++ becomes PowerUp nested in
    // PowerUpManager. It carries the serializable flag too, as EnemyKindEntry does; dropping that
    // flag would change how the class is described to the image, not the C++ type.
    managed::ClassBuilder<PowerUpEntry>(image, "Game", "PowerUpManager+PowerUp",
                                        managed::kClassSerializable | managed::kClassSealed)
        .Members();
    // (end Power-ups)

    // Power-ups on enemies, dimmer
    managed::DeclareScriptClasses<TileSpinPowerUp, ChainStrikePowerUp, FreezeAllPowerUp, SceneDimmer>(image);
    // (end Power-ups on enemies, dimmer)

    // Weapons, link tower
    managed::DeclareScriptClasses<TowerWeaponBase, HoldLinkWeapon, DamageLinkWeapon, LinkTower>(image);
    managed::ClassBuilder<NeighbourLinks>(image, "Game", "NeighbourLinks", managed::kClassSealed).Members();
    // (end Weapons, link tower)

    // Beam, pulse, chain towers
    managed::DeclareScriptClasses<TowerBeam, BeamTower, PulseTower, ChainTower>(image);
    // (end Beam, pulse, chain towers)

    // Lobbed, homing shells
    managed::DeclareScriptClasses<AreaEffectProjectile, SplashProjectile, HomingProjectile, DamageOverTimeProjectile>(image);
    // (end Lobbed, homing shells)
}

} // namespace Game
