#pragma once
// Combat's fixed texts, in one place: the code and the tests spell each one through these. Each length is
// asserted, so a change of wording is a deliberate one. One section per folder, each closed by its end marker.

#include <string_view>

namespace Game::CombatStrings {

// ---- Enemies (Enemies/) ----

// (end)

// ---- Towers (Towers/) ----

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

// (end)

// ---- The combat demo (Demo/CombatPlayer) ----

// (end)

} // namespace Game::CombatStrings
