#pragma once
// The build slots of one rotating tile: shows the slots open at the current wave, turns a tap on a slot into a
// selection that opens the tower manager's build or tower menu, shows the selected tower's range circle, and
// builds, upgrades and sells when the tower popup menu asks. On the first level it points the HUD's hints at two
// named slots.

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class TileSlotController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TileSlotController, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, buildClip, selectClip, sellClip, layerMask)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, slots, rangeIndicator, coinCounter,
                 powerUpScreen, towerPopupMenu, tileManager, rotatingTile, startTimer, selectedSlot, restrictedSlot,
                 tileIndex, locked, blocked, startDelay, ignoreNextRelease, menuGuard, foreignSlotTouched,
                 hintOneShown, hintTwoShown, referencesFound, SlotSelected, MenuClosed, TowerBuilt,
                 TowerBuiltOfKind, TowerSold, TowerUpgraded)
    VELMO_EVENTS(SlotSelected, MenuClosed, TowerBuilt, TowerBuiltOfKind, TowerSold, TowerUpgraded)
    VELMO_METHODS(Register, BuildTower, UpgradeTower, SellTower, CloseSelection, ShowRange, ShowSelectedRange,
                  ShowNextLevelRange, HideRange, HideMenu, SetRestrictedSlot, ClearTutorialState, Block, Unblock,
                  IgnoreNextRelease, SetMenuGuard, GetNeighbourSlots, RaiseTowerUpgraded, UpdateSlotsForWave,
                  AddSlot, OnLevelBegun, OnLevelCompleted, OnLevelQuit, OnGamePaused, OnGameResumed,
                  OnPowerUpScreenEvent, OnLevelLeft, OnWaveStarted, OnStartDelayOver)
    VELMO_PROPERTIES(SelectedSlot)
    VELMO_GETTERS(Slots)

public:
    using SlotArray = managed::Array<managed::Ref<BuildSlot>>;
    using Handler = managed::Func<void()>;
    using KindHandler = managed::Func<void(int32_t)>;
    using MenuHandler = managed::Func<void(bool, bool)>;

    // The range circle's depth, the same for every tower.
    static constexpr float kRangeDepth = -3.6198981f;
    // No tap is taken this long after the level begins.
    static constexpr float kStartDelay = 0.33f;
    // Of the invested coins a sale gives back, in quarters.
    static constexpr int64_t kRefundQuarters = 3;
    // The ray that picks a slot is this long.
    static constexpr float kPickLength = 100.0f;

    // ---- Engine messages ----
    void Start();
    void Update();
    void OnDisable();

    // The tile manager's registration of the tile; subscribes to the level's events (again without doubling).
    void Register(int32_t index);

    // ---- The tower popup menu's requests ----
    void BuildTower(int32_t kind);
    void UpgradeTower(int32_t price);
    void SellTower();
    void CloseSelection();
    void ShowRange(VelmoEngine::Vector3 position, int32_t kind, int32_t level);
    void ShowSelectedRange();
    void ShowNextLevelRange();
    void HideRange();

    // ---- The tile manager, the HUD and the tutorial ----
    void HideMenu();
    void SetRestrictedSlot(managed::Ref<BuildSlot> slot) { restrictedSlot = std::move(slot); }
    // Clears the restriction and the selection and drops every SlotSelected and MenuClosed handler.
    void ClearTutorialState();
    void Block() { blocked = true; }
    void Unblock() { blocked = false; }
    void IgnoreNextRelease() { ignoreNextRelease = true; }
    void SetMenuGuard(bool value) { menuGuard = value; }
    const managed::Ref<BuildSlot>& get_SelectedSlot() const { return selectedSlot; }
    void set_SelectedSlot(managed::Ref<BuildSlot> slot) { selectedSlot = std::move(slot); }

    // ---- Towers and the rewind ----
    // The neighbours of the first active slot holding tower; none when no slot holds it.
    managed::Ref<SlotArray> GetNeighbourSlots(managed::Ref<BaseTower> tower) const;
    void RaiseTowerUpgraded() { TowerUpgraded.Raise(); }
    void UpdateSlotsForWave(int32_t wave);
    const managed::Ref<SlotArray>& get_Slots() const { return slots; }
    // A slot's start-up; a slot already listed is not listed twice.
    void AddSlot(managed::Ref<BuildSlot> slot);

    // The tile's build slots in their order.
    const managed::Ref<SlotArray>& GetSlots() const { return slots; }
    // The slot at index; none past the end.
    managed::Ref<BuildSlot> GetSlot(int32_t index) const
    {
        return slots && index >= 0 && index < slots->GetLength() ? (*slots)[index] : nullptr;
    }

    // ---- Events ----
#define VELMO_SLOT_EVENT(E, H)                                                                                     \
    void add_##E(managed::Ref<H> handler) { E.Add(handler); }                                                      \
    void remove_##E(managed::Ref<H> handler) { E.Remove(handler); }
    VELMO_SLOT_EVENT(SlotSelected, Handler)
    VELMO_SLOT_EVENT(MenuClosed, MenuHandler)
    VELMO_SLOT_EVENT(TowerBuilt, Handler)
    VELMO_SLOT_EVENT(TowerBuiltOfKind, KindHandler)
    VELMO_SLOT_EVENT(TowerSold, Handler)
    VELMO_SLOT_EVENT(TowerUpgraded, Handler)
#undef VELMO_SLOT_EVENT

    // ---- Event handlers ----
    void OnLevelLeft();
    void OnLevelBegun();
    void OnWaveStarted(int32_t wave);
    void OnLevelCompleted();
    void OnLevelQuit();
    void OnGamePaused() { locked = true; }
    void OnGameResumed();
    void OnPowerUpScreenEvent() { selectedSlot = nullptr; }
    void OnStartDelayOver() { startDelay = false; }

    managed::Ref<VelmoEngine::AudioClip> buildClip;
    managed::Ref<VelmoEngine::AudioClip> selectClip;
    managed::Ref<VelmoEngine::AudioClip> sellClip;
    // The physics layers the tap ray tests (-1: all).
    int32_t layerMask = -1;

    managed::Ref<SlotArray> slots;
    managed::Ref<VelmoEngine::GameObject> rangeIndicator;
    managed::Ref<CoinsCounter> coinCounter;
    managed::Ref<PowerUpDrawer> powerUpScreen;
    managed::Ref<TowerPopupMenu> towerPopupMenu;
    managed::Ref<RotatingTileManager> tileManager;
    managed::Ref<RotatingTile> rotatingTile;
    managed::Ref<CountdownTimer> startTimer;
    managed::Ref<BuildSlot> selectedSlot;
    managed::Ref<BuildSlot> restrictedSlot;
    // The tile's index with the tile manager; -1 before it registers the tile.
    int32_t tileIndex = -1;
    bool locked = true;
    bool blocked = false;
    bool startDelay = false;
    bool ignoreNextRelease = false;
    bool menuGuard = false;
    bool foreignSlotTouched = false;
    bool hintOneShown = false;
    bool hintTwoShown = false;
    // The scene references are looked up once, at Start or at a registration before it.
    bool referencesFound = false;

    managed::EventField<void()> SlotSelected;
    managed::EventField<void(bool, bool)> MenuClosed;
    managed::EventField<void()> TowerBuilt;
    managed::EventField<void(int32_t)> TowerBuiltOfKind;
    managed::EventField<void()> TowerSold;
    managed::EventField<void()> TowerUpgraded;

private:
    void FindReferences();
    void HandleInput();
    void PickSlot(VelmoEngine::Vector3 screenPosition);
    bool IsOwnSlot(const managed::Ref<BuildSlot>& slot) const;
    void UpdateSlot(const managed::Ref<BuildSlot>& slot, int32_t wave, bool show);
    void UpdateSlotForWave(const managed::Ref<BuildSlot>& slot, int32_t wave);
    void SubscribeWaves(bool subscribe);
    void Subscribe(bool subscribe);
    // The selected slot's tower, or none with an error naming the operation.
    managed::Ref<BaseTower> SelectedTower(const char* operation) const;
    void PlayClip(const managed::Ref<VelmoEngine::AudioClip>& clip) const;
};

} // namespace Game
