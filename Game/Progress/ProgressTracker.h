#pragma once
// Watches play and turns it into the player's progress: stars per level and their total, the first win of each
// level, the weeks a level was finished in, lifetime counters (kills per enemy family, single-category wins,
// power-up uses, wins without a tower, flyers, scene taps), all in the preferences; from these and per-level
// counters it decides when an achievement is earned and unlocks it through the achievement manager.
//
// It has no callers: it follows the game-state manager, the levels manager, the level controller, the enemy,
// power-up, combo and scene-object managers, the flyer loader and the current level's tile slot controllers.

#include "Game/Core/CountdownTimer.h"
#include "Game/Level/TileSlotController.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/DateTime.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class ProgressTracker : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ProgressTracker, VelmoEngine::MonoBehaviour)
    // Configured targets (scene data).
    VELMO_FIELDS(managed::kFieldPublic, starTargets, groupHourLimits, trackedWeeks, longLevelMinutes,
                 killFamilyTargets, categoryWinTargets, earlyKillTarget, earlyWindowMinutes, powerUpUseTargets,
                 noTowerWinTarget, flyerTarget, tapTarget, combosPerLevelTarget, comboSizeTarget, levelRewardTarget,
                 powerUpKillTargetA, powerUpKillTargetB)
    // Fixed tables, records and per-level state (tests read and set them).
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, killSlotAchievement, enemyTypeFamily,
                 categoryAchievement, towerKindCategory, powerUpUseAchievement, totalStars, levelFirstWin, weekSlots,
                 killProgress, killUnlocked, categoryWins, powerUpUses, noTowerWins, flyersCollected, sceneTaps,
                 towersPerCategory, towersBuilt, earlyKills, earlyWaveCalls, combosThisLevel, longLevelReached,
                 earlyWindowOver, earlyKillDone, tapDone, combosDone, comboSizeDone, earlyCallsDone, powerUpActive,
                 powerUpKillsADone, powerUpKillsBDone, longLevelTimer, earlyWindowTimer, powerUpKills,
                 tilesSubscribed, followedSlots)
    VELMO_METHODS(Awake, OnEnable, OnDisable, Load, WeekIndex, OnLevelBegunTimers, OnLevelBegunReset, OnLevelEnded,
                  PauseTimers, ResumeTimers, OnEnemyTypeKilled, CheckEarlyKills, OnFlyerCollected,
                  OnSceneObjectTapped, OnNextWaveCalled, OnComboMade, OnComboSize, OnPowerUpToggled, OnLevelLeft,
                  OnTowerBuiltOfKind, OnLongLevelReached, OnEarlyWindowOver, CountRewindUse, CountPowerUp1Use,
                  CountBoostUse, CountPowerUp3Use, CountPowerUp4Use)

public:
    using IntArray = managed::Array<int32_t>;
    using UIntArray = managed::Array<uint32_t>;
    using TickArray = managed::Array<int64_t>;
    using BoolArray = managed::Array<bool>;
    using SlotList = managed::List<managed::Ref<TileSlotController>>;

    static constexpr int32_t kFamilyCount = 14;
    static constexpr int32_t kKillSlotCount = 42;  // 14 families, 3 tiers: family f, tier t at f + 14 t
    static constexpr int32_t kEnemyTypeCount = 63;
    static constexpr int32_t kCategoryCount = 5;
    static constexpr int32_t kTowerKindCount = 9;
    static constexpr int32_t kCountedPowerUps = 5;
    // The power-up whose activation counts kills (achievements 39 and 68).
    static constexpr int32_t kKillCountingPowerUp = 2;

    // The game data: targets and the five tables (documented with the component).
    ProgressTracker();

    void Awake();
    void OnEnable();
    void OnDisable();
    // Reads every record from the preferences (Awake's second step).
    void Load();

    // How many calendar weeks (from Sunday) back a date lies: 0 this week, 1 the week before, ...
    int32_t WeekIndex(managed::DateTime date) const;

    // ---- Handlers ----
    void OnLevelBegunTimers();
    void OnLevelBegunReset();
    void OnLevelEnded();
    void PauseTimers();
    void ResumeTimers();
    void OnEnemyTypeKilled(int32_t enemyType);
    void CheckEarlyKills();
    void OnFlyerCollected();
    void OnSceneObjectTapped();
    void OnNextWaveCalled();
    void OnComboMade();
    void OnComboSize(int32_t size);
    void OnPowerUpToggled();
    void OnLevelLeft();
    void OnTowerBuiltOfKind(int32_t kind);
    // The two countdowns' ends.
    void OnLongLevelReached() { longLevelReached = true; }
    void OnEarlyWindowOver() { earlyWindowOver = true; }
    // The finishes of power-up kinds 0, 1, 5, 3 and 4: counters 0 to 4.
    void CountRewindUse() { CountPowerUpUse(0); }
    void CountPowerUp1Use() { CountPowerUpUse(1); }
    void CountBoostUse() { CountPowerUpUse(2); }
    void CountPowerUp3Use() { CountPowerUpUse(3); }
    void CountPowerUp4Use() { CountPowerUpUse(4); }

    // ---- Configured targets ----
    managed::Ref<IntArray> starTargets;        // A, B, C: achievements 0, 1, 2
    managed::Ref<IntArray> groupHourLimits;    // level groups 0, 1, 2: achievements 3, 4, 5
    int32_t trackedWeeks = 4;
    int32_t longLevelMinutes = 15;
    managed::Ref<UIntArray> killFamilyTargets;  // 42, by kill slot
    managed::Ref<UIntArray> categoryWinTargets;
    int32_t earlyKillTarget = 25;
    int32_t earlyWindowMinutes = 2;
    managed::Ref<UIntArray> powerUpUseTargets;
    int32_t noTowerWinTarget = 1;
    int32_t flyerTarget = 50;
    int32_t tapTarget = 30;
    int32_t combosPerLevelTarget = 10;
    int32_t comboSizeTarget = 8;
    int32_t levelRewardTarget = 500;
    int32_t powerUpKillTargetA = 10;
    int32_t powerUpKillTargetB = 25;

    // ---- Fixed tables ----
    managed::Ref<UIntArray> killSlotAchievement;    // kill slot -> achievement
    managed::Ref<IntArray> enemyTypeFamily;         // enemy type -> family, -1 none
    managed::Ref<UIntArray> categoryAchievement;    // tower category -> achievement
    managed::Ref<IntArray> towerKindCategory;       // tower kind -> category, -1 none
    managed::Ref<UIntArray> powerUpUseAchievement;  // counted power-up -> achievement

    // ---- Records (dates as universal ticks, 0 none) ----
    uint32_t totalStars = 0;
    managed::Ref<TickArray> levelFirstWin;  // one per level of the tile manager's layouts
    managed::Ref<TickArray> weekSlots;      // trackedWeeks
    managed::Ref<UIntArray> killProgress;
    managed::Ref<BoolArray> killUnlocked;
    managed::Ref<UIntArray> categoryWins;
    managed::Ref<UIntArray> powerUpUses;
    uint32_t noTowerWins = 0;
    uint32_t flyersCollected = 0;
    uint32_t sceneTaps = 0;

    // ---- Per level ----
    managed::Ref<UIntArray> towersPerCategory;
    int32_t towersBuilt = 0;
    uint32_t earlyKills = 0;
    uint32_t earlyWaveCalls = 0;
    uint32_t combosThisLevel = 0;
    bool longLevelReached = false;
    bool earlyWindowOver = false;
    bool earlyKillDone = false;
    bool tapDone = false;
    bool combosDone = false;
    bool comboSizeDone = false;
    bool earlyCallsDone = false;
    bool powerUpActive = false;
    bool powerUpKillsADone = false;
    bool powerUpKillsBDone = false;

    // ---- Other state ----
    managed::Ref<CountdownTimer> longLevelTimer;
    managed::Ref<CountdownTimer> earlyWindowTimer;
    uint32_t powerUpKills = 0;  // cleared only when the counting power-up finishes
    bool tilesSubscribed = false;
    // The tile slot controllers followed since the first LevelLeft.
    managed::Ref<SlotList> followedSlots;

private:
    void CountPowerUpUse(int32_t counter);
    // The level-end steps: the stars (won only), the records, then the checks (won only).
    void RecordStars(int32_t levelIndex, int32_t livesLeft);
    void RecordFirstWin(int32_t levelIndex);
    void RecordWeek();
    void RecordCategories(int32_t levelIndex);
    void RunWinChecks(int32_t levelIndex);
    void CheckGroupSprint(int32_t levelIndex);
    void SubscribeOrUnsubscribe(bool subscribe);
};

} // namespace Game
