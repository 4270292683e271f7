#pragma once
// The tutorial of the first three levels. Each step shows the hint panel with its text, points the hand (or the
// content pointer, the power-up arrow, the rotate hint) at what the player must use, holds the parts of the game
// that must not run meanwhile, and waits for the action: a build, upgrade or sale on the watched tile's slot, a
// tile turn, the drawer opening, or the panel's own button. The action releases every hold and reports a
// milestone.
//
// The watched "slot" is the slot controller of a tile (tile 0, and tile 1 for the power-up step): its restricted
// slot is the tutorial target, its selection the touch in progress, SlotSelected the tap and MenuClosed(placed,
// sold) the change; its tap block stands for the slot's tutorial highlight.

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Singleton.h"
#include "Game/Screens/Hud/TutorialStep.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class BuildSlot;
class GameScreen;
class MeshTextSprite;
class PowerUpDrawer;
class TileSlotController;
class TowerPopupMenu;

class PanelController : public Singleton<PanelController>
{
    VELMO_SCRIPT("Game", PanelController, Singleton<PanelController>)
    VELMO_FIELDS(managed::kFieldPublic, panel, panelAnimationSource, panelText, hudCamera, hand, contentPointer,
                 nextWaveButton, gameScreen, powerUpArrow, rotateHint)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, panelTimer, stepTimer, levelTimer,
                 panelAnimation, target, towerPopupMenu, powerUpDrawer, currentSlot, mirroredUvs)
    VELMO_FIELDS(managed::kFieldPublic, nextWaveHintDelay, killsBeforeUpgrade, powerUpHintWave, powerUpHintDelay,
                 rotateHintDelay, sellHintWave)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, panelDelayFrames, panelAnimationPending,
                 handRestPosition, step, killCount, hintPlane, levelTimerHeld, waveHandlerSet, slotHandlersSet,
                 killHandlerSet, firstPhase, spendingAllowed, powerUpWaveHandlerSet, tileHandlerSet,
                 drawerHandlerSet, gameHandlersSet, heldLocks)
    VELMO_METHODS(Awake, Update, OnEnable, OnDisable, OnDestroy, IsStepActive, IsBuildStep, IsPanelShown,
                  StartBuildTower, StartUpgradeTower, StartRotateTile, StartShowContent, StartSellTower,
                  StartCallNextWave, StartBuildSecondTower, StartOpenPowerUps, SetTarget, HidePanels, ShowPanels,
                  SkipStep, EndTutorial, EndTutorialAndFreeTiles, ShowHand, FinishStep, PlaceAt, OnSlotTapped,
                  OnSlotChanged, OnEnemyKilled, OnWaveStarted, OnPowerUpWaveStarted, OnTileRotated,
                  OnDrawerOpened, OnLevelBegun, OnGameSuspended, OnGameContinued, OnLevelCompleted, OnLevelQuit,
                  DeactivatePanel)
    // Kept for the callers that still use the HUD's earlier names.
    VELMO_METHODS(ShowFlyerHint, SetHintSlot, ShowSlotHint, HideHint, ShowHintAgain, CloseHint,
                  HideTutorialPanels, ShowTutorialPanels, IsMainPanelShowing, SetupFirstLevelHud,
                  OnWaveCalledInHint)
    VELMO_GETTERS(Step, FirstPhase, SpendingAllowed, CurrentPanel, HintMode, HintFlag, HintSlot)

public:
    using UvArray = managed::Array<VelmoEngine::Vector2>;

    // The holds a step puts on the game; FinishStep lifts all of them.
    enum Lock : int32_t
    {
        kLockDrawer = 1 << 0,
        kLockTilesOff = 1 << 1,
        kLockTilesFirstOnly = 1 << 2,
        kLockQueuedTiles = 1 << 3,
        kLockLevel = 1 << 4,
        kLockEnemies = 1 << 5,
        kLockTowers = 1 << 6,
        kLockContent = 1 << 7,
        kLockSlots = 1 << 8,
        kLockBothSlots = 1 << 9,
    };

    PanelController();

    // ---- Engine messages ----
    void Awake();
    void Update();
    void OnEnable();
    void OnDisable();
    // The singleton's own step, then the watched slot is let go.
    void OnDestroy();

    // ---- Queries ----
    TutorialStep get_Step() const { return step; }
    bool IsStepActive() const { return step != TutorialStep::Idle; }
    bool IsBuildStep() const { return step == TutorialStep::BuildTower || step == TutorialStep::UpgradeTower; }
    // The panel object is active (the game manager refuses to pause then).
    bool IsPanelShown() const;
    bool get_FirstPhase() const { return firstPhase; }
    // The first level's permission to spend and sell.
    bool get_SpendingAllowed() const { return spendingAllowed; }

    // ---- Steps ----
    void StartBuildTower();
    void StartUpgradeTower();
    void StartRotateTile();
    // The content pointer at a world point (the level content loader).
    void StartShowContent(VelmoEngine::Vector3 point);
    void StartSellTower();
    void StartCallNextWave();
    void StartBuildSecondTower();
    // Nothing when no power-up slot is unlocked by then.
    void StartOpenPowerUps();

    // The build spot the steps point at; its tile's slot controller becomes the watched one.
    void SetTarget(managed::Ref<BuildSlot> slot);
    // Hide and restore the current step's objects (around a pause).
    void HidePanels();
    void ShowPanels();
    // The panel's button: closes the current step.
    void SkipStep();
    void EndTutorial();
    void EndTutorialAndFreeTiles();
    // The pointing hand shown again (the tower popup menu closing during its step).
    void ShowHand();
    // Closes the shown step and lifts every hold.
    void FinishStep();
    // A pointer at a world point, projected onto the HUD's pointer plane.
    void PlaceAt(VelmoEngine::Vector3 point, managed::Ref<VelmoEngine::GameObject> object);

    // ---- Handlers ----
    void OnSlotTapped();
    void OnSlotChanged(bool placed, bool sold);
    void OnEnemyKilled();
    void OnWaveStarted(int32_t wave);
    void OnPowerUpWaveStarted(int32_t wave);
    void OnTileRotated();
    void OnDrawerOpened();
    void OnLevelBegun();
    void OnGameSuspended();
    void OnGameContinued();
    void OnLevelCompleted();
    void OnLevelQuit();
    void DeactivatePanel();

    // ---- The earlier names ----
    int32_t get_CurrentPanel() const { return static_cast<int32_t>(step); }
    int32_t get_HintMode() const { return static_cast<int32_t>(step); }
    bool get_HintFlag() const { return firstPhase; }
    const managed::Ref<BuildSlot>& get_HintSlot() const { return target; }
    void ShowFlyerHint(VelmoEngine::Vector3 position) { StartShowContent(position); }
    void SetHintSlot(managed::Ref<BuildSlot> slot);
    void ShowSlotHint() { StartBuildSecondTower(); }
    void HideHint() { HidePanels(); }
    void ShowHintAgain() { ShowPanels(); }
    void HideTutorialPanels() { HidePanels(); }
    void ShowTutorialPanels() { ShowPanels(); }
    bool IsMainPanelShowing() const { return IsPanelShown(); }
    void SetupFirstLevelHud() { StartBuildTower(); }
    // The level content loader's flyer was collected: the content step is over.
    void CloseHint() { SkipStep(); }
    // The wave was called early during the call-next-wave step.
    void OnWaveCalledInHint() { EndTutorial(); }

    // ---- Scene references and settings ----
    managed::Ref<VelmoEngine::GameObject> panel;
    managed::Ref<VelmoEngine::GameObject> panelAnimationSource;
    managed::Ref<MeshTextSprite> panelText;
    managed::Ref<VelmoEngine::GameObject> hudCamera;
    managed::Ref<VelmoEngine::GameObject> hand;
    managed::Ref<VelmoEngine::GameObject> contentPointer;
    managed::Ref<VelmoEngine::GameObject> nextWaveButton;
    managed::Ref<GameScreen> gameScreen;
    managed::Ref<VelmoEngine::GameObject> powerUpArrow;
    managed::Ref<VelmoEngine::GameObject> rotateHint;
    managed::Ref<CountdownTimer> panelTimer;
    managed::Ref<CountdownTimer> stepTimer;
    managed::Ref<CountdownTimer> levelTimer;
    managed::Ref<VelmoEngine::Animation> panelAnimation;
    managed::Ref<BuildSlot> target;
    managed::Ref<TowerPopupMenu> towerPopupMenu;
    managed::Ref<PowerUpDrawer> powerUpDrawer;
    managed::Ref<TileSlotController> currentSlot;
    managed::Ref<UvArray> mirroredUvs;
    float nextWaveHintDelay = 0.0f;
    int32_t killsBeforeUpgrade = 2;
    int32_t powerUpHintWave = 0;
    float powerUpHintDelay = 3.0f;
    float rotateHintDelay = 10.0f;
    int32_t sellHintWave = 0;

    // ---- State ----
    int32_t panelDelayFrames = 0;
    bool panelAnimationPending = false;
    VelmoEngine::Vector3 handRestPosition;
    TutorialStep step = TutorialStep::Idle;
    int32_t killCount = 0;
    VelmoEngine::Plane hintPlane;
    bool levelTimerHeld = false;
    bool waveHandlerSet = false;
    bool slotHandlersSet = false;
    bool killHandlerSet = false;
    bool firstPhase = true;
    bool spendingAllowed = false;
    bool powerUpWaveHandlerSet = false;
    bool tileHandlerSet = false;
    bool drawerHandlerSet = false;
    bool gameHandlersSet = false;
    // The Lock bits in place.
    int32_t heldLocks = 0;

private:
    // The common start of every step: the panel with the step's text, its appear clip two frames on.
    void BeginStep(TutorialStep next);
    void ApplyLocks(int32_t locks);
    void ReleaseLocks();
    void BlockDrawer(bool block);
    void WatchSlot();
    void UnwatchSlot();
    void SubscribeKills(bool subscribe);
    void SubscribeWaves(bool subscribe);
    void SubscribePowerUpWaves(bool subscribe);
    void SubscribeTiles(bool subscribe);
    void SubscribeDrawer(bool subscribe);
    void SubscribeGame(bool subscribe);
    void SetActive(const managed::Ref<VelmoEngine::GameObject>& object, bool active) const;
    void HidePointers();
    void PlaceHandAtTarget();
    void PlaceHandAtNextWaveButton();
    void ReportMilestone(int32_t milestone) const;
    managed::Ref<TileSlotController> SlotOfTile(int32_t index) const;
    int32_t LevelIndex() const;
};

} // namespace Game
