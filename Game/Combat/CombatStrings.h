#pragma once
// Combat's fixed texts, in one place: the code and the tests spell each one through these. Each length is
// asserted, so a change of wording is a deliberate one. One section per folder, each closed by its end marker.

#include <string_view>

namespace Game::CombatStrings {

// ---- Enemies (Enemies/) ----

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

// (end)

// ---- Lives and projectiles (Lives/, Projectiles/) ----

// (end)

// ---- The combat demo (Demo/CombatPlayer) ----

// (end)

} // namespace Game::CombatStrings
