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

// (end)

// ---- Effects (Effects/) ----

// (end)

// ---- Lives and projectiles (Lives/, Projectiles/) ----

// (end)

// ---- The combat demo (Demo/CombatPlayer) ----

// (end)

} // namespace Game::CombatStrings
