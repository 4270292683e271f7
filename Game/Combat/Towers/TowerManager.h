#pragma once
// Owns the level's towers: one pool of ready-made inactive towers per kind, filled when the level's data has been
// read; hands a tower out when the player pays for it, pauses and freezes every standing tower, places the tower
// popup menu, answers every tower statistic from the item catalogue, introduces kinds new to the player once and
// limits the shot sounds of kind 0.

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Singleton.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/PrefabSpawner.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/Menu/ScreenController.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <utility>

namespace Game {

class TileSlotController;
class BuildSlot;
class TowerManager;

// One kind's towers in this level and where the search for a free one starts.
class TowerPool final : public managed::Object
{
    VELMO_MEMBERS(TowerPool)
    VELMO_FIELDS(0, towers, next)

public:
    using TowerList = managed::List<managed::Ref<BaseTower>>;
    TowerPool();

    managed::Ref<TowerList> towers;
    int32_t next = 0;
};

// "TowerManager+CallAfterDelay": waits the seconds of scaled time, then calls the action once.
class TowerCallAfterDelay final : public managed::Object, public managed::IEnumerator, public managed::IDisposable
{
    VELMO_MEMBERS(TowerCallAfterDelay)
    VELMO_INTERFACES(managed::IEnumerator, managed::IDisposable)
    VELMO_FIELDS(0, state, current, seconds, action)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
    VELMO_METHODS(Reset, Dispose)

public:
    using Action = managed::Func<void()>;
    TowerCallAfterDelay() = default;
    TowerCallAfterDelay(float delay, managed::Ref<Action> then) : seconds(delay), action(std::move(then)) {}

    bool MoveNext() override;
    managed::Ref<managed::Object> Current() const override { return current; }
    void Dispose() override { state = kFinished; }
    void Reset() override;

    static constexpr int32_t kStart = 0;
    static constexpr int32_t kWaited = 1;
    static constexpr int32_t kFinished = -1;

    int32_t state = kStart;
    managed::Ref<managed::Object> current;
    float seconds = 0.0f;
    managed::Ref<Action> action;
};

class TowerManager : public Singleton<TowerManager>
{
    VELMO_SCRIPT("Game", TowerManager, Singleton<TowerManager>)
    VELMO_FIELDS(managed::kFieldPublic, towerPrefabNames, adviceManager, towerAdvice, towerKinds, towersPerKind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, audioSource, shotSoundTimers, kindIntroduced,
                 spawner, pools, usedKinds, uiCameraObject, catalog, TowerTaken, TowerReturned,
                 menuEnabled, activeShotSounds, nextShotSoundTimer, introDoneThisLevel, pendingIntroKind,
                 towersPaused, panelOpen, popupMenu, subscribed, lastMenu, menuPosition, menuTower, menuSlots)
    VELMO_EVENTS(TowerTaken, TowerReturned)
    VELMO_METHODS(Awake, Start, OnDestroy, PrepareTowerPools, AddTowerKinds, TakeTower, CreateTower,
                  NotifyTowerReturned, GetBuiltTowers, AnyTowerBuilt, AnyTowerBuiltOfKinds, ShowRangeOfBuiltTowers,
                  GetPoolPosition, GetSpawner, GetUsedKindsText, ShowBuildMenu, ShowTowerMenu, HideMenu, EnableMenu,
                  DisableMenu, GetBuildCost, GetUpgradeCost, GetUpgradeCount, GetRange, GetFireRate,
                  GetProjectileSpeed, GetDamage, GetStatusStrength, GetScaledValue, GetStatusFactor,
                  GetStatusDuration, GetWeaponValueA, GetWeaponValueB, GetChainCount, GetChainRadius,
                  GetSpecialKindFactor, OnLevelBegun, OnLevelCompleted, OnLevelLeft, OnLevelQuit, PauseAllTowers,
                  ResumeAllTowers, FreezeAllTowers, UnfreezeAllTowers, OnPanelOpened, OnPanelClosed, OnGamePaused,
                  OnGameResumed, PlayTowerSound, TryStartShotSound, OnShotSoundEnded, CallAfterDelay,
                  ShowIntroduction, OnIntroductionClosed, SaveIntroductionFlags, LoadIntroductionFlags, StunTowers,
                  OpenBuildMenu, OpenTowerMenu, CloseTowerPopup, PrepareLevel)
    VELMO_GETTERS(LastMenu, TowersPaused)

public:
    using TowerList = managed::List<managed::Ref<BaseTower>>;
    using PoolList = managed::List<managed::Ref<TowerPool>>;
    using KindList = managed::List<int32_t>;
    using NameArray = managed::Array<managed::Ref<managed::String>>;
    using TimerArray = managed::Array<managed::Ref<CountdownTimer>>;
    using FlagArray = managed::Array<bool>;
    using NameList = managed::List<managed::Ref<managed::String>>;
    using TowerHandler = managed::Func<void(managed::Ref<BaseTower>)>;
    using Action = managed::Func<void()>;

    // Tower kinds 0 to 8.
    static constexpr int32_t kKindCount = 9;
    static constexpr int32_t kLevelCount = BaseTower::kMaxLevel + 1;
    static constexpr int32_t kShotSoundLimit = 4;
    static constexpr float kShotSoundWindow = 0.5f;
    static constexpr float kIntroductionDelay = 0.5f;
    static constexpr float kSellShare = 0.75f;

    TowerManager();

    // ---- Engine messages ----
    void Awake();
    void Start();
    void OnDestroy();

    // ---- Pools and towers ----
    // Destroys an earlier preparation's towers, then makes towersPerKind inactive towers for each kind the level
    // offers; pool k serves kind k (empty for kinds not offered).
    void PrepareTowerPools();
    // Fills the still empty pools of kinds that became available during the level.
    void AddTowerKinds(managed::Ref<KindList> kinds);
    // Pays the kind's build cost and hands out its next free tower, active; none (nothing paid) without a free
    // tower or a pool, or when the coins do not reach the cost.
    managed::Ref<BaseTower> TakeTower(int32_t kind);
    // The next free tower of the kind without paying (the popup menu has paid); without a pool for the kind a new
    // loose tower as before pools existed; none for a kind past the table.
    managed::Ref<BaseTower> CreateTower(int32_t kind);
    void NotifyTowerReturned(managed::Ref<BaseTower> tower);
    // The kind's built towers in pool order; none for a kind without a pool.
    managed::Ref<TowerList> GetBuiltTowers(int32_t kind) const;
    bool AnyTowerBuilt(int32_t kind) const;
    bool AnyTowerBuiltOfKinds(managed::Ref<KindList> kinds) const;
    void ShowRangeOfBuiltTowers(int32_t kind, float seconds);
    int32_t GetPoolPosition(int32_t kind) const;
    managed::Ref<PrefabSpawner> GetSpawner() const { return spawner; }
    // The kinds taken this level, each after the separator, in the order first taken.
    managed::Ref<managed::String> GetUsedKindsText() const;
    // Stun on every built tower of the kind.
    void StunTowers(int32_t kind, float seconds);

    void add_TowerTaken(managed::Ref<TowerHandler> handler) { TowerTaken.Add(handler); }
    void remove_TowerTaken(managed::Ref<TowerHandler> handler) { TowerTaken.Remove(handler); }
    void add_TowerReturned(managed::Ref<TowerHandler> handler) { TowerReturned.Add(handler); }
    void remove_TowerReturned(managed::Ref<TowerHandler> handler) { TowerReturned.Remove(handler); }

    // ---- Menu placement ----
    void ShowBuildMenu(VelmoEngine::Vector3 worldPosition, managed::Ref<BuildSlot> place);
    void ShowTowerMenu(managed::Ref<BaseTower> tower, managed::Ref<BuildSlot> place);
    void HideMenu();
    void EnableMenu() { menuEnabled = true; }
    void DisableMenu() { menuEnabled = false; }
    bool IsMenuEnabled() const { return menuEnabled; }
    // The sell value of invested coins: × 0.75, truncated.
    static int32_t SellValueOf(float investedCoins);

    // The level controller's record of the menu it opened: "build", "tower" or "" (closed).
    void OpenBuildMenu(VelmoEngine::Vector3 position, managed::Ref<TileSlotController> slots);
    void OpenTowerMenu(managed::Ref<BaseTower> tower, managed::Ref<TileSlotController> slots);
    // Hides the popup and forgets the record.
    void CloseTowerPopup();
    managed::Ref<managed::String> get_LastMenu() const;
    // The level flow's preparation call: the pools.
    void PrepareLevel() { PrepareTowerPools(); }

    // ---- Statistics (kind past the catalogue: the table's defaults) ----
    int32_t GetBuildCost(int32_t kind) const;
    int32_t GetUpgradeCost(int32_t kind, int32_t level) const;
    int32_t GetUpgradeCount(int32_t kind) const;
    float GetRange(int32_t kind, int32_t level) const;
    float GetFireRate(int32_t kind) const;
    float GetProjectileSpeed(int32_t kind) const;
    float GetDamage(int32_t kind, int32_t enemyKind, int32_t level) const;
    float GetStatusStrength(int32_t kind, int32_t level) const;
    float GetScaledValue(int32_t kind, int32_t level) const;
    float GetStatusFactor(int32_t kind, int32_t level) const;
    float GetStatusDuration(int32_t kind, int32_t level) const;
    float GetWeaponValueA(int32_t kind, int32_t level) const;
    float GetWeaponValueB(int32_t kind, int32_t level) const;
    int32_t GetChainCount(int32_t kind, int32_t level) const;
    float GetChainRadius(int32_t kind, int32_t level) const;
    float GetSpecialKindFactor(int32_t kind, int32_t level) const;

    // ---- Game-state reactions ----
    void OnLevelBegun();
    void OnLevelCompleted();
    void OnLevelLeft();
    void OnLevelQuit();
    // Pause and freeze share towersPaused: either resumption ends either pause; none reaches the towers while a
    // panel is open.
    void PauseAllTowers();
    void ResumeAllTowers();
    void FreezeAllTowers();
    void UnfreezeAllTowers();
    void OnPanelOpened();
    void OnPanelClosed();
    void OnGamePaused() { PauseAllTowers(); }
    void OnGameResumed() { ResumeAllTowers(); }
    bool get_TowersPaused() const { return towersPaused; }

    // ---- Sounds ----
    void PlayTowerSound(managed::Ref<VelmoEngine::AudioClip> clip);
    // At most four shot sounds start in any half second.
    bool TryStartShotSound();
    void OnShotSoundEnded();

    // ---- Introductions ----
    managed::Ref<managed::IEnumerator> CallAfterDelay(float seconds, managed::Ref<Action> action);
    void ShowIntroduction();
    void OnIntroductionClosed();
    void SaveIntroductionFlags();
    void LoadIntroductionFlags();
    bool IsKindIntroduced(int32_t kind) const;

    // ---- Scene data ----
    managed::Ref<NameArray> towerPrefabNames;
    managed::Ref<AdviceManager> adviceManager;
    managed::Ref<ScreenController> towerAdvice;
    // Kinds the loose towers of CreateTower may have.
    int32_t towerKinds = kKindCount;
    // Towers made per offered kind.
    int32_t towersPerKind = 12;

    // ---- State ----
    managed::Ref<VelmoEngine::AudioSource> audioSource;
    managed::Ref<TimerArray> shotSoundTimers;
    managed::Ref<FlagArray> kindIntroduced;
    managed::Ref<PrefabSpawner> spawner;
    managed::Ref<PoolList> pools;
    // The kinds taken this level in decimal, in the order first taken (a set: each once).
    managed::Ref<NameList> usedKinds;
    managed::Ref<VelmoEngine::GameObject> uiCameraObject;
    managed::Ref<ItemCatalog> catalog;
    managed::EventField<void(managed::Ref<BaseTower>)> TowerTaken;
    managed::EventField<void(managed::Ref<BaseTower>)> TowerReturned;
    bool menuEnabled = true;
    int32_t activeShotSounds = 0;
    int32_t nextShotSoundTimer = 0;
    bool introDoneThisLevel = false;
    int32_t pendingIntroKind = -1;
    bool towersPaused = false;
    bool panelOpen = false;
    managed::Ref<TowerPopupMenu> popupMenu;
    // The game-state subscriptions were made (in the play scene).
    bool subscribed = false;
    managed::Ref<managed::String> lastMenu;
    VelmoEngine::Vector3 menuPosition;
    managed::Ref<BaseTower> menuTower;
    managed::Ref<TileSlotController> menuSlots;

private:
    // The kind's pool; none for a kind without one.
    managed::Ref<TowerPool> PoolOf(int32_t kind) const;
    void FillPool(int32_t kind, const managed::Ref<TowerPool>& pool);
    void DestroyPools();
    managed::Ref<BaseTower> TakeFree(int32_t kind, bool pay);
    void Subscribe(bool add);
    // The ui camera's point over the world position, its direction and distance; false while the menu is off.
    bool MenuPlacement(VelmoEngine::Vector3 worldPosition, VelmoEngine::Vector3& placed, VelmoEngine::Vector3& direction,
                       float& distance) const;
    template <class F>
    void ForEachStanding(F&& visit) const;
};

} // namespace Game
