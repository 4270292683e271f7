#pragma once
// Combat's fixed texts, in one place: the code and the tests spell each one through these. Each length is
// asserted, so a change of wording is a deliberate one. One section per folder, each closed by its end marker.

#include <string_view>

namespace Game::CombatStrings {

// ---- Enemies (Enemies/) ----

// The enemy data: resource, keys (the identifier, gate and delay keys are the level data's).
inline constexpr std::string_view kEnemyDataResource = "EnemyData";
static_assert(kEnemyDataResource.size() == 9);
inline constexpr std::string_view kEnemyKeySection = "enemies";
static_assert(kEnemyKeySection.size() == 7);
inline constexpr std::string_view kEnemyKeyEntries = "kinds";
static_assert(kEnemyKeyEntries.size() == 5);
inline constexpr std::string_view kEnemyKeyId = "id";
static_assert(kEnemyKeyId.size() == 2);
inline constexpr std::string_view kEnemyKeyTuning = "stats";
static_assert(kEnemyKeyTuning.size() == 5);
inline constexpr std::string_view kEnemyKeyHealth = "health";
static_assert(kEnemyKeyHealth.size() == 6);
inline constexpr std::string_view kEnemyKeySpeed = "speed";
static_assert(kEnemyKeySpeed.size() == 5);
inline constexpr std::string_view kEnemyKeyReward = "reward";
static_assert(kEnemyKeyReward.size() == 6);
inline constexpr std::string_view kEnemyKeyGrowth = "growth";
static_assert(kEnemyKeyGrowth.size() == 6);
inline constexpr std::string_view kEnemyKeyDamage = "damage";
static_assert(kEnemyKeyDamage.size() == 6);
inline constexpr std::string_view kEnemyKeyArmour = "armour";
static_assert(kEnemyKeyArmour.size() == 6);
inline constexpr std::string_view kEnemyKeyAbilityC = "abilityC";
static_assert(kEnemyKeyAbilityC.size() == 8);
inline constexpr std::string_view kEnemyKeyAbilityB = "abilityB";
static_assert(kEnemyKeyAbilityB.size() == 8);
inline constexpr std::string_view kEnemyKeyAbilityA = "abilityA";
static_assert(kEnemyKeyAbilityA.size() == 8);
inline constexpr std::string_view kEnemyKeyAbilityRate = "abilityRate";
static_assert(kEnemyKeyAbilityRate.size() == 11);
inline constexpr std::string_view kEnemyKeySpawnRefs = "spawns";
static_assert(kEnemyKeySpawnRefs.size() == 6);
inline constexpr std::string_view kEnemyKeyStatKey = "stat";
static_assert(kEnemyKeyStatKey.size() == 4);
inline constexpr std::string_view kEnemyKeyTimedSteps = "steps";
static_assert(kEnemyKeyTimedSteps.size() == 5);
inline constexpr std::string_view kEnemyKeyGate = "gate";
static_assert(kEnemyKeyGate.size() == 4);
inline constexpr std::string_view kEnemyKeyDelay = "delay";
static_assert(kEnemyKeyDelay.size() == 5);
inline constexpr std::string_view kEnemyKeyShared = "shared";
static_assert(kEnemyKeyShared.size() == 6);
inline constexpr std::string_view kEnemyKeySharedFloat = "sharedValue";
static_assert(kEnemyKeySharedFloat.size() == 11);
inline constexpr std::string_view kEnemyKeySummons = "groups";
static_assert(kEnemyKeySummons.size() == 6);
inline constexpr std::string_view kEnemyKeyGroupValue = "groupValue";
static_assert(kEnemyKeyGroupValue.size() == 10);
inline constexpr std::string_view kEnemyKeyOptions = "calls";
static_assert(kEnemyKeyOptions.size() == 5);
inline constexpr std::string_view kEnemyKeyMaxCount = "max";
static_assert(kEnemyKeyMaxCount.size() == 3);
inline constexpr std::string_view kEnemyKeyFloats = "floats";
static_assert(kEnemyKeyFloats.size() == 6);
inline constexpr std::string_view kEnemyKeyFloatValue = "value";
static_assert(kEnemyKeyFloatValue.size() == 5);

// Prefabs, preferences.
inline constexpr std::string_view kEnemyPrefabFolder = "Enemies/";
static_assert(kEnemyPrefabFolder.size() == 8);
inline constexpr std::string_view kEnemySeenPrefix = "seen";
static_assert(kEnemySeenPrefix.size() == 4);

// Logs.
inline constexpr std::string_view kEnemyCountMismatch = "EnemyData: the entries do not match the scene's enemy kinds";
static_assert(kEnemyCountMismatch.size() == 59);
inline constexpr std::string_view kEnemyBadEntry = ": entry skipped: ";
static_assert(kEnemyBadEntry.size() == 17);
inline constexpr std::string_view kEnemyNoPrefab = "EnemyManager: an enemy kind has no prefab name";
static_assert(kEnemyNoPrefab.size() == 46);
inline constexpr std::string_view kEnemyPrefabMissing = "EnemyManager: no enemy prefab ";
static_assert(kEnemyPrefabMissing.size() == 30);
inline constexpr std::string_view kEnemyPoolGrewStart = "Enemy pool of ";
static_assert(kEnemyPoolGrewStart.size() == 14);
inline constexpr std::string_view kEnemyPoolGrewEnd = " too small: one more made; raise its pool size";
static_assert(kEnemyPoolGrewEnd.size() == 46);
inline constexpr std::string_view kEnemyEmptyPool = "EnemyManager: no enemy to spawn for kind ";
static_assert(kEnemyEmptyPool.size() == 41);
inline constexpr std::string_view kEnemyUnknownKind = "EnemyManager: unknown enemy kind ";
static_assert(kEnemyUnknownKind.size() == 33);
inline constexpr std::string_view kEnemyUnknownType = "EnemyManager: no enemy kind of type ";
static_assert(kEnemyUnknownType.size() == 36);
inline constexpr std::string_view kEnemyUnknownStat = "EnemyManager: no tuning for stat key ";
static_assert(kEnemyUnknownStat.size() == 37);
inline constexpr std::string_view kEnemyBadMarker = "EnemyManager: no type-12 marker at index ";
static_assert(kEnemyBadMarker.size() == 41);

// Clips, the colour property, the reward prefix, the effects' parameter.
inline constexpr std::string_view kEnemyClipWalk = "walk";
static_assert(kEnemyClipWalk.size() == 4);
inline constexpr std::string_view kEnemyClipIdle = "idle";
static_assert(kEnemyClipIdle.size() == 4);
inline constexpr std::string_view kEnemyClipDeath = "death";
static_assert(kEnemyClipDeath.size() == 5);
inline constexpr std::string_view kEnemyClipWalkUp = "walkUp";
static_assert(kEnemyClipWalkUp.size() == 6);
inline constexpr std::string_view kEnemyClipWalkDown = "walkDn";
static_assert(kEnemyClipWalkDown.size() == 6);
inline constexpr std::string_view kEnemyColour = "_Color";
static_assert(kEnemyColour.size() == 6);
inline constexpr std::string_view kEnemyRewardPrefix = "+";
static_assert(kEnemyRewardPrefix.size() == 1);
inline constexpr std::string_view kEnemyFxParameter = "simulationSpace";
static_assert(kEnemyFxParameter.size() == 15);

// Handlers the tween kit calls by name.
inline constexpr std::string_view kEnemyOnResetReward = "ResetRewardLabel";
static_assert(kEnemyOnResetReward.size() == 16);
inline constexpr std::string_view kEnemyOnFreezeStep = "FreezeUpdate";
static_assert(kEnemyOnFreezeStep.size() == 12);
inline constexpr std::string_view kEnemyOnFreezeDone = "OnFreezeTweenComplete";
static_assert(kEnemyOnFreezeDone.size() == 21);
inline constexpr std::string_view kEnemyOnThawStep = "ThawUpdate";
static_assert(kEnemyOnThawStep.size() == 10);
inline constexpr std::string_view kEnemyOnThawDone = "EndFreeze";
static_assert(kEnemyOnThawDone.size() == 9);
inline constexpr std::string_view kEnemyOnFadeStep = "SetAlpha";
static_assert(kEnemyOnFadeStep.size() == 8);
inline constexpr std::string_view kEnemyOnOrbArrived = "OnOrbArrived";
static_assert(kEnemyOnOrbArrived.size() == 12);

// (end)

// ---- Towers (Towers/) ----

// Resource folder of the tower prefabs (shared with the prefab spawner) and of the towers' projectile prefabs.
inline constexpr std::string_view kTowerPrefabFolder = "Towers/";
static_assert(kTowerPrefabFolder.size() == 7);
inline constexpr std::string_view kProjectilePrefabFolder = "Shells/";
static_assert(kProjectilePrefabFolder.size() == 7);
// Player-preference prefix of the tower-introduction flags (the kind follows in decimal).
inline constexpr std::string_view kTowerIntroPrefix = "TowerIntroduction_";
static_assert(kTowerIntroPrefix.size() == 18);
// Separator of the used-kinds text.
inline constexpr std::string_view kUsedKindSeparator = ",";
static_assert(kUsedKindSeparator.size() == 1);
// The destruction clip of a tower an enemy knocks down.
inline constexpr std::string_view kTowerDestroyClip = "Destroyed";
static_assert(kTowerDestroyClip.size() == 9);
// Loose towers (no pool for their kind) are named this and their kind.
inline constexpr std::string_view kLooseTowerName = "Tower";
static_assert(kLooseTowerName.size() == 5);
// The tower's range-display handlers the tweens call by name.
inline constexpr std::string_view kSetRangeAlpha = "SetRangeAlpha";
static_assert(kSetRangeAlpha.size() == 13);
inline constexpr std::string_view kSetRangePulse = "SetRangePulse";
static_assert(kSetRangePulse.size() == 13);
inline constexpr std::string_view kPulseRange = "PulseRange";
static_assert(kPulseRange.size() == 10);
inline constexpr std::string_view kRangeTooShort =
    "BaseTower.ShowRange: the display is not longer than its fade-in and fade-out together";
static_assert(kRangeTooShort.size() == 85);
inline constexpr std::string_view kTowerNoTile = "BaseTower: no tile up.";
static_assert(kTowerNoTile.size() == 22);
inline constexpr std::string_view kTowerNoPrefab = "TowerManager: no tower prefab in the resources: ";
static_assert(kTowerNoPrefab.size() == 48);
inline constexpr std::string_view kTowerPrefabNoTower = "TowerManager: the tower prefab has no BaseTower: ";
static_assert(kTowerPrefabNoTower.size() == 49);
inline constexpr std::string_view kTowerNoProjectile = "BaseTower: no projectile prefab in the resources: ";
static_assert(kTowerNoProjectile.size() == 50);
inline constexpr std::string_view kTowerPoolExhausted = "TowerManager.TakeTower: no free tower of kind ";
static_assert(kTowerPoolExhausted.size() == 46);

// (end)

// ---- Effects (Effects/) ----
// Keys the callers pass in effect parameter tables, the pools' tag, and the effects' logs.
inline constexpr std::string_view kSfxPoolTag = "SFX";
static_assert(kSfxPoolTag.size() == 3);
inline constexpr std::string_view kSfxKeyStartSize = "size";
static_assert(kSfxKeyStartSize.size() == 4);
inline constexpr std::string_view kSfxKeyStartLifetime = "lifetime";
static_assert(kSfxKeyStartLifetime.size() == 8);
inline constexpr std::string_view kSfxKeyStartRotation = "rotation";
static_assert(kSfxKeyStartRotation.size() == 8);
inline constexpr std::string_view kSfxKeySimulationSpace = "simulationSpace";
static_assert(kSfxKeySimulationSpace.size() == 15);
inline constexpr std::string_view kSfxKeyMirror = "mirrorSpawnOffsetX";
static_assert(kSfxKeyMirror.size() == 18);
inline constexpr std::string_view kSfxNoInstance = "SFXManager: a tagged effect template without SFXEffectInstance: ";
static_assert(kSfxNoInstance.size() == 64);
inline constexpr std::string_view kSfxDuplicateKind = "SFXManager: a second effect template of kind ";
static_assert(kSfxDuplicateKind.size() == 45);
inline constexpr std::string_view kSfxPlayUnknown = "SFXManager: no effect pool to play kind ";
static_assert(kSfxPlayUnknown.size() == 40);
inline constexpr std::string_view kSfxStopUnknown = "SFXManager: no effect pool to stop or pause kind ";
static_assert(kSfxStopUnknown.size() == 49);
inline constexpr std::string_view kSfxResumeUnknown = "SFXManager: no effect pool to resume kind ";
static_assert(kSfxResumeUnknown.size() == 42);
inline constexpr std::string_view kSfxPauseAllUnknown = "SFXManager: no effect pool to pause all of kind ";
static_assert(kSfxPauseAllUnknown.size() == 48);
inline constexpr std::string_view kSfxAddHandlerUnknown = "SFXManager: no effect pool to subscribe to, kind ";
static_assert(kSfxAddHandlerUnknown.size() == 49);
inline constexpr std::string_view kSfxRemoveHandlerUnknown = "SFXManager: no effect pool to unsubscribe from, kind ";
static_assert(kSfxRemoveHandlerUnknown.size() == 53);
inline constexpr std::string_view kSfxObjectsUnknown = "SFXManager: no effect pool for the objects of kind ";
static_assert(kSfxObjectsUnknown.size() == 51);
inline constexpr std::string_view kSfxObjectUnknown = "SFXManager: no effect pool for an object of kind ";
static_assert(kSfxObjectUnknown.size() == 49);
inline constexpr std::string_view kSfxPauseIndex = "SFXPool: no instance to pause at index ";
static_assert(kSfxPauseIndex.size() == 39);
inline constexpr std::string_view kSfxStopIndex = "SFXPool: no instance to stop or resume at index ";
static_assert(kSfxStopIndex.size() == 48);
inline constexpr std::string_view kSfxEmptyPool = "SFXPool: no instances to play in the pool of ";
static_assert(kSfxEmptyPool.size() == 45);
inline constexpr std::string_view kSfxHashOdd = "SFXManager.Hash: an odd number of values, no table: ";
static_assert(kSfxHashOdd.size() == 52);
inline constexpr std::string_view kSfxBadParameter = "SFXPool: a parameter of the wrong type: ";
static_assert(kSfxBadParameter.size() == 40);
inline constexpr std::string_view kEffectNothingToPlay = "EffectController: no clips to play on ";
static_assert(kEffectNothingToPlay.size() == 38);
inline constexpr std::string_view kMeshTextureMatrix = "_UVMatrix";
static_assert(kMeshTextureMatrix.size() == 9);
inline constexpr std::string_view kMeshScaleResetMarker = "@rest";
static_assert(kMeshScaleResetMarker.size() == 5);
inline constexpr std::string_view kMeshFrameOutOfRange = "MeshEffect: a frame past the texture list of ";
static_assert(kMeshFrameOutOfRange.size() == 45);
inline constexpr std::string_view kMeshNothingToPlay = "MeshEffect: nothing to play (no frames, fps 0, no rows or columns) in ";
static_assert(kMeshNothingToPlay.size() == 70);
inline constexpr std::string_view kCatalogueResource = "ItemCatalog";
static_assert(kCatalogueResource.size() == 11);
inline constexpr std::string_view kCatalogueRoot = "market";
static_assert(kCatalogueRoot.size() == 6);
inline constexpr std::string_view kCatalogueList = "items";
static_assert(kCatalogueList.size() == 5);
inline constexpr std::string_view kItemNameKey = "title";
static_assert(kItemNameKey.size() == 5);
inline constexpr std::string_view kItemDescriptionKey = "description_textid";
static_assert(kItemDescriptionKey.size() == 18);
inline constexpr std::string_view kItemTipKey = "tip_text_item_id";
static_assert(kItemTipKey.size() == 16);
inline constexpr std::string_view kItemDamage = "damage";
static_assert(kItemDamage.size() == 6);
inline constexpr std::string_view kItemDamageKind = "vs_enemy";
static_assert(kItemDamageKind.size() == 8);
inline constexpr std::string_view kItemDamageAmount = "hit_value";
static_assert(kItemDamageAmount.size() == 9);
inline constexpr std::string_view kItemLevels = "upgrade";
static_assert(kItemLevels.size() == 7);
inline constexpr std::string_view kItemPrice = "price";
static_assert(kItemPrice.size() == 5);
inline constexpr std::string_view kItemUnlockPrice = "unlock";
static_assert(kItemUnlockPrice.size() == 6);
inline constexpr std::string_view kItemId = "uid";
static_assert(kItemId.size() == 3);
inline constexpr std::string_view kItemCatalogueSlot = "slotno";
static_assert(kItemCatalogueSlot.size() == 6);
inline constexpr std::string_view kItemRange = "range_in_units";
static_assert(kItemRange.size() == 14);
inline constexpr std::string_view kItemScaledValue = "scaled_modifier";
static_assert(kItemScaledValue.size() == 15);
inline constexpr std::string_view kItemSpareValue = "spare_value_kept";
static_assert(kItemSpareValue.size() == 16);
inline constexpr std::string_view kItemFireRate = "fire_rate_value";
static_assert(kItemFireRate.size() == 15);
inline constexpr std::string_view kItemProjectileSpeed = "projectile_speed";
static_assert(kItemProjectileSpeed.size() == 16);
inline constexpr std::string_view kItemWeaponValueA = "weapon_amount_a";
static_assert(kItemWeaponValueA.size() == 15);
inline constexpr std::string_view kItemWeaponValueB = "weapon_other_amount";
static_assert(kItemWeaponValueB.size() == 19);
inline constexpr std::string_view kItemStatusFactor = "status_multiply";
static_assert(kItemStatusFactor.size() == 15);
inline constexpr std::string_view kItemStatusDuration = "status_duration_s";
static_assert(kItemStatusDuration.size() == 17);
inline constexpr std::string_view kItemStatusStrength = "status_power_value";
static_assert(kItemStatusStrength.size() == 18);
inline constexpr std::string_view kItemChainCount = "chain_hop_count";
static_assert(kItemChainCount.size() == 15);
inline constexpr std::string_view kItemChainRadius = "chain_reach_in_units";
static_assert(kItemChainRadius.size() == 20);
inline constexpr std::string_view kItemSpecialKindFactor = "special_enemy_factor";
static_assert(kItemSpecialKindFactor.size() == 20);
inline constexpr std::string_view kLevelDamageFactor = "level_damage_scale";
static_assert(kLevelDamageFactor.size() == 18);
inline constexpr std::string_view kLevelScaledValueFactor = "level_scaled_factor";
static_assert(kLevelScaledValueFactor.size() == 19);
inline constexpr std::string_view kUnlockPrefix = "UL_";
static_assert(kUnlockPrefix.size() == 3);
inline constexpr std::string_view kCatalogueNoResource = "ItemCatalog: no catalogue text named ";
static_assert(kCatalogueNoResource.size() == 37);
inline constexpr std::string_view kCatalogueBadJson = "ItemCatalog: the catalogue is not a JSON object with its item list";
static_assert(kCatalogueBadJson.size() == 66);
inline constexpr std::string_view kCatalogueBadItem = "ItemCatalog: the catalogue read ends at item ";
static_assert(kCatalogueBadItem.size() == 45);
inline constexpr std::string_view kCatalogueServiceKey = "itemCatalogue";
static_assert(kCatalogueServiceKey.size() == 13);
inline constexpr std::string_view kCatalogueNoAddress = "ItemCatalog: no catalogue address in the service settings";
static_assert(kCatalogueNoAddress.size() == 57);

// (end)

// ---- Lives and projectiles (Lives/, Projectiles/) ----

// The defended target's effect names.
inline constexpr std::string_view kLivesIdleEffect = "idle";
static_assert(kLivesIdleEffect.size() <= 5);
inline constexpr std::string_view kLivesTapEffect = "tap";
static_assert(kLivesTapEffect.size() <= 4);
// The primary mouse button, by its key name.
inline constexpr std::string_view kLivesMouseKey = "mouse 0";
static_assert(kLivesMouseKey.size() == 7);
// The signs of a shown change.
inline constexpr std::string_view kLivesPlusSign = "+";
static_assert(kLivesPlusSign.size() == 1);
inline constexpr std::string_view kLivesMinusSign = "-";
static_assert(kLivesMinusSign.size() == 1);
// Tween handlers, reached by name.
inline constexpr const char* kLivesPulseUp = "PulseUp";
static_assert(std::string_view(kLivesPulseUp).size() == 7);
inline constexpr const char* kLivesPulseDown = "PulseDown";
static_assert(std::string_view(kLivesPulseDown).size() == 9);
inline constexpr const char* kLivesSetPulseScale = "SetPulseScale";
static_assert(std::string_view(kLivesSetPulseScale).size() == 13);
inline constexpr const char* kLivesSetAlpha = "SetAlpha";
static_assert(std::string_view(kLivesSetAlpha).size() == 8);
inline constexpr const char* kLivesStartHideTimer = "StartHideTimer";
static_assert(std::string_view(kLivesStartHideTimer).size() == 14);
inline constexpr const char* kLivesHide = "Hide";
static_assert(std::string_view(kLivesHide).size() == 4);
inline constexpr std::string_view kLivesNoPopupPrefab = "LivesController: no popup prefab, changes are not shown";
static_assert(kLivesNoPopupPrefab.size() == 55);

// The wave-data download: its address setting in the services resource, and the line before a downloaded text.
inline constexpr std::string_view kWaveServicesKey = "waveData";
static_assert(kWaveServicesKey.size() == 8);
inline constexpr std::string_view kWaveDownloadedPrefix = "Waves loaded ";
static_assert(kWaveDownloadedPrefix.size() == 13);
inline constexpr std::string_view kWaveNoAddress = " (the wave data is not downloaded)";
static_assert(kWaveNoAddress.size() == 34);

// (end)

// ---- The combat demo (Demo/CombatPlayer) ----

// Every line of the combat player's log begins so.
inline constexpr std::string_view kPlayerPrefix = "Combat: ";
static_assert(kPlayerPrefix.size() == 8);
// The level begins: its index, lives, coins and the enemies its waves spawn.
inline constexpr std::string_view kPlayerBegins = "the level begins: level ";
static_assert(kPlayerBegins.size() == 24);
inline constexpr std::string_view kPlayerLives = ", lives ";
static_assert(kPlayerLives.size() == 8);
inline constexpr std::string_view kPlayerCoins = ", coins ";
static_assert(kPlayerCoins.size() == 8);
inline constexpr std::string_view kPlayerSpawns = ", spawns ";
static_assert(kPlayerSpawns.size() == 9);
// A tower built on a slot: its kind, the slot, what it cost.
inline constexpr std::string_view kPlayerBuild = "build kind ";
static_assert(kPlayerBuild.size() == 11);
inline constexpr std::string_view kPlayerOnSlot = " on ";
static_assert(kPlayerOnSlot.size() == 4);
inline constexpr std::string_view kPlayerCost = ": cost ";
static_assert(kPlayerCost.size() == 7);
inline constexpr std::string_view kPlayerTowers = ", towers ";
static_assert(kPlayerTowers.size() == 9);
// A slot the table does not list, or one already holding a tower: nothing is built.
inline constexpr std::string_view kPlayerNoBuild = "no build on ";
static_assert(kPlayerNoBuild.size() == 12);
// An enemy killed: its object, the reward it paid.
inline constexpr std::string_view kPlayerDeath = "death ";
static_assert(kPlayerDeath.size() == 6);
inline constexpr std::string_view kPlayerReward = ": reward ";
static_assert(kPlayerReward.size() == 9);
inline constexpr std::string_view kPlayerKills = ", kills ";
static_assert(kPlayerKills.size() == 8);
// An enemy that left the live list without dying: it escaped through the goal.
inline constexpr std::string_view kPlayerEscape = "escape ";
static_assert(kPlayerEscape.size() == 7);
inline constexpr std::string_view kPlayerEscapes = ", escapes ";
static_assert(kPlayerEscapes.size() == 10);
// Enemies still on the board when the level ended (the enemy manager clears them).
inline constexpr std::string_view kPlayerLeft = ", left ";
static_assert(kPlayerLeft.size() == 7);
// The enemies that went on the live list during the level.
inline constexpr std::string_view kPlayerSpawned = ", spawned ";
static_assert(kPlayerSpawned.size() == 10);
// The level's end: won or lost, then the counts.
inline constexpr std::string_view kPlayerEnds = "the level ends: ";
static_assert(kPlayerEnds.size() == 16);
inline constexpr std::string_view kPlayerWon = "won";
static_assert(kPlayerWon.size() == 3);
inline constexpr std::string_view kPlayerLost = "lost";
static_assert(kPlayerLost.size() == 4);
// A name for an object that has none (or is gone).
inline constexpr std::string_view kPlayerNone = "(none)";
static_assert(kPlayerNone.size() == 6);
// The scene's table is not one kind per slot.
inline constexpr std::string_view kPlayerBadTable = "Combat player: the slot table has slots and kinds of different lengths";
static_assert(kPlayerBadTable.size() == 70);
// Enemies that left the live list neither killed nor through the goal (a rewind clears the board).
inline constexpr std::string_view kPlayerCleared = ", cleared ";
static_assert(kPlayerCleared.size() == 10);
// A death's or a tally's enemy kind (the enemy data's identifier).
inline constexpr std::string_view kPlayerOfKind = ", kind ";
static_assert(kPlayerOfKind.size() == 7);
// After the end line, one tally per enemy kind that went on the board.
inline constexpr std::string_view kPlayerKindTally = "enemy kind ";
static_assert(kPlayerKindTally.size() == 11);
inline constexpr std::string_view kPlayerTallySpawned = ": spawned ";
static_assert(kPlayerTallySpawned.size() == 10);
// A power-up: its grant at the level's start, its use, its activation and its end (its Finished event).
inline constexpr std::string_view kPlayerPowerUp = "power-up ";
static_assert(kPlayerPowerUp.size() == 9);
inline constexpr std::string_view kPlayerGranted = " granted: stock ";
static_assert(kPlayerGranted.size() == 16);
inline constexpr std::string_view kPlayerUsed = " used: stock ";
static_assert(kPlayerUsed.size() == 13);
inline constexpr std::string_view kPlayerStockTo = " -> ";
static_assert(kPlayerStockTo.size() == 4);
inline constexpr std::string_view kPlayerNoStock = " not used: no stock";
static_assert(kPlayerNoStock.size() == 19);
inline constexpr std::string_view kPlayerNoPowerUp = " not used: the level has no such power-up";
static_assert(kPlayerNoPowerUp.size() == 41);
inline constexpr std::string_view kPlayerActivated = " activated";
static_assert(kPlayerActivated.size() == 10);
inline constexpr std::string_view kPlayerFinished = " ends";
static_assert(kPlayerFinished.size() == 5);
// A wave started again at or below one already started: the rewind's target.
inline constexpr std::string_view kPlayerRewound = "the rewind goes back to wave ";
static_assert(kPlayerRewound.size() == 29);
// The scene's power-up schedule is not one time per kind.
inline constexpr std::string_view kPlayerBadSchedule = "Combat player: the power-up schedule has kinds and times of different lengths";
static_assert(kPlayerBadSchedule.size() == 77);

// (end)

// ---- Enemy kinds: stunners, direct, ability, life-bearer (Enemies/Kinds/) ----

// Clips of the stunning kinds and the ability kinds.
inline constexpr std::string_view kStunnerClipStrike = "strike";
static_assert(kStunnerClipStrike.size() == 6);
inline constexpr std::string_view kStunnerClipRecover = "rise";
static_assert(kStunnerClipRecover.size() == 4);
inline constexpr std::string_view kAbilityClipCast = "cast";
static_assert(kAbilityClipCast.size() == 4);

// Logs.
inline constexpr std::string_view kAbilityNoRate = "AbilityEnemy: no ability rate for type ";
static_assert(kAbilityNoRate.size() == 39);

// (end)

// ---- Enemy kinds: burrower, shield, halting, summoner, splitter (Enemies/Kinds/) ----

// Clips.
inline constexpr std::string_view kBurrowClip = "burrow";
static_assert(kBurrowClip.size() == 6);
inline constexpr std::string_view kShieldClip = "shield";
static_assert(kShieldClip.size() == 6);
inline constexpr std::string_view kHaltStopClip = "haltStop";
static_assert(kHaltStopClip.size() == 8);
inline constexpr std::string_view kHaltClip = "halt";
static_assert(kHaltClip.size() == 4);
inline constexpr std::string_view kHaltResumeClip = "haltResume";
static_assert(kHaltResumeClip.size() == 10);
inline constexpr std::string_view kSummonClip = "summon";
static_assert(kSummonClip.size() == 6);
inline constexpr std::string_view kSplitClip = "burst";
static_assert(kSplitClip.size() == 5);
inline constexpr std::string_view kJumpClip = "jump";
static_assert(kJumpClip.size() == 4);

// The summon effect's parameter when the summoner faces the other way.
inline constexpr std::string_view kSummonMirrorKey = "mirrored";
static_assert(kSummonMirrorKey.size() == 8);
// The scene object that carries the enemy tile registry.
inline constexpr std::string_view kTileRegistryObject = "EnemyTileRegistry";
static_assert(kTileRegistryObject.size() == 17);

// Log texts.
inline constexpr std::string_view kSplitBadRefs = "Splitter: its spawn references are not one kind from 9 to 13: ";
static_assert(kSplitBadRefs.size() == 62);
inline constexpr std::string_view kSplitNoRecord = "Splitter: no tile record for its type ";
static_assert(kSplitNoRecord.size() == 38);
inline constexpr std::string_view kRelocateNoPath = "Burrower: no start path of two waypoints for step ";
static_assert(kRelocateNoPath.size() == 50);

// (end)

// ---- Power-ups: base, manager, lives, boost, rewind (PowerUps/) ----

// Preference keys: the stock by the kind's name, the unlock flag by its number.
inline constexpr std::string_view kPowerUpStockPrefix = "PU_";
static_assert(kPowerUpStockPrefix.size() <= 3);
inline constexpr std::string_view kPowerUpUnlockPrefix = "PUUnlock";
static_assert(kPowerUpUnlockPrefix.size() <= 8);
// The HUD bar's object, holding its touch picker.
inline constexpr std::string_view kPowerUpBarName = "PowerUps";
static_assert(kPowerUpBarName.size() <= 9);
// FindPowerUp's warning, followed by the kind.
inline constexpr std::string_view kPowerUpNotFound = "No power-up of kind ";
static_assert(kPowerUpNotFound.size() <= 32);
// Between the used power-ups' name keys.
inline constexpr std::string_view kPowerUpUsedSeparator = "-";
static_assert(kPowerUpUsedSeparator.size() == 1);
// The extra lives: the flyer count check, the colour property of the flyers and the label.
inline constexpr std::string_view kExtraLivesFlyerCount = "ExtraLivesPowerUp: the flyers in the scene differ from the expected count";
static_assert(kExtraLivesFlyerCount.size() <= 81);
inline constexpr std::string_view kExtraLivesColour = "_Color";
static_assert(kExtraLivesColour.size() <= 6);
// The boost's marker parameter.
inline constexpr std::string_view kBoostMarkerParameter = "markerState";
static_assert(kBoostMarkerParameter.size() <= 15);
// The rewind before its target wave was recorded.
inline constexpr std::string_view kRewindNoRecord = "RewindPowerUp: no record of wave ";
static_assert(kRewindNoRecord.size() == 33);

// (end)

// ---- Power-ups on enemies and the scene dimmer (PowerUps/, Dimmer/) ----

// The dimmer's two material properties (the scene's dimming shaders carry them).
inline constexpr std::string_view kDimPrimaryProperty = "_SceneDimAmount";
static_assert(kDimPrimaryProperty.size() == 15);
inline constexpr std::string_view kDimSecondaryProperty = "_SceneDimContrast";
static_assert(kDimSecondaryProperty.size() == 17);

// The dimmer's tween handlers.
inline constexpr std::string_view kDimOnPrimaryStep = "SetPrimaryDim";
static_assert(kDimOnPrimaryStep.size() == 13);
inline constexpr std::string_view kDimOnSecondaryStep = "SetSecondaryDim";
static_assert(kDimOnSecondaryStep.size() == 15);
inline constexpr std::string_view kDimOnDimDone = "OnDimFinished";
static_assert(kDimOnDimDone.size() == 13);
inline constexpr std::string_view kDimOnUndimDone = "OnUndimFinished";
static_assert(kDimOnUndimDone.size() == 15);

// The dimmer's errors.
inline constexpr std::string_view kDimBadTarget = "Scene dimmer: primaryTarget must lie below 1; not dimming";
static_assert(kDimBadTarget.size() == 57);
inline constexpr std::string_view kDimShortShaders = "Scene dimmer: fewer shaders than dimmed objects; object index ";
static_assert(kDimShortShaders.size() == 62);
inline constexpr std::string_view kDimNoRenderer = "Scene dimmer: a dimmed object has no renderer: ";
static_assert(kDimNoRenderer.size() == 47);

// The tile spin's tween handler and its warning.
inline constexpr std::string_view kSpinOnStep = "SpinTile";
static_assert(kSpinOnStep.size() == 8);
inline constexpr std::string_view kSpinShortDuration = "Tile spin: duration within twice edgeTime; strikes from start";
static_assert(kSpinShortDuration.size() == 61);
inline constexpr std::string_view kSpinNoTile = "Tile spin: the board has no tile number 2";
static_assert(kSpinNoTile.size() == 41);

// The chained strike's warning.
inline constexpr std::string_view kChainNoSource = "Chain strike: no strikeSource; the beam starts at the target";
static_assert(kChainNoSource.size() == 60);

// (end)

// ---- Link weapons and the link tower (Weapons/, Towers/Kinds/) ----

// Weapon errors (the object's name or the index follows).
inline constexpr std::string_view kWeaponMountNoTower = "TowerWeaponBase.Mount: a tower is missing; not mounted";
static_assert(kWeaponMountNoTower.size() == 54);
inline constexpr std::string_view kWeaponMountedTwice = "TowerWeaponBase.Mount: mounted already: ";
static_assert(kWeaponMountedTwice.size() == 40);
inline constexpr std::string_view kWeaponNoVertex = "TowerWeaponBase: the beam mesh has no vertex ";
static_assert(kWeaponNoVertex.size() == 45);
inline constexpr std::string_view kWeaponNoFactor = "TowerWeaponBase: the factor array has no entry ";
static_assert(kWeaponNoFactor.size() == 47);
// The debug line of an enemy's first hold by a hold link (its object's name follows).
inline constexpr std::string_view kHoldLinkHolds = "HoldLinkWeapon: holds ";
static_assert(kHoldLinkHolds.size() == 22);
// Linking (the link kind or the tower's name follows).
inline constexpr std::string_view kLinkNoFreeWeapon = "NeighbourLinks: no free weapon of kind ";
static_assert(kLinkNoFreeWeapon.size() == 39);
inline constexpr std::string_view kLinkNotSameKind = "LinkTower.AddLink: not a link tower: ";
static_assert(kLinkNotSameKind.size() == 37);

// (end)

// ---- Beam, pulse and chain towers (Towers/Kinds/) ----

// The pulse tower's growth handlers, called by name by its tween.
inline constexpr std::string_view kPulseGrow = "GrowPulse";
static_assert(kPulseGrow.size() == 9);
inline constexpr std::string_view kPulseEnd = "EndPulse";
static_assert(kPulseEnd.size() == 8);
inline constexpr std::string_view kPulseNoRim = "PulseTower.Build: the disc has no mesh rim; it keeps its own scale";
static_assert(kPulseNoRim.size() == 66);

// (end)

// ---- Lobbed and homing shells (Projectiles/) ----

// Tween callbacks, reached by name on the shell's object.
inline constexpr std::string_view kShellOnLanded = "OnLanded";
static_assert(kShellOnLanded.size() == 8);
inline constexpr std::string_view kShellHitTarget = "HitTarget";
static_assert(kShellHitTarget.size() == 9);
inline constexpr std::string_view kShellFaceMotion = "FaceMotion";
static_assert(kShellFaceMotion.size() == 10);
// The area shell's ground search found nothing below its landing point.
inline constexpr std::string_view kShellNoGround =
    "AreaEffectProjectile: no ground below the landing point, the area stays on the target's parent";
static_assert(kShellNoGround.size() == 94);

// (end)

} // namespace Game::CombatStrings
