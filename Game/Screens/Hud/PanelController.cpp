/*
 * Runs the in-level tutorial as a step machine. A Start method shows the text panel, turns to its
 * pointer, takes locks on parts of the game and, where the step waits for an event, subscribes to
 * it. FinishStep undoes all this and leaves Idle; handlers that expect a later step then set
 * Waiting. Kills, waves and two countdowns lead from step to step, and the game manager's events
 * pause, resume or stop those countdowns. The lock mask and the subscription flags record what has
 * to be undone, and a target slot should be set before the steps that point at one.
 */
#include "Game/Screens/Hud/PanelController.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Hud/PowerUpDrawer.h"
#include "Game/Screens/Hud/TowerPopupMenu.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Services/InstallTracker.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Core/Debug.h"
#include "Platform/Managed/Cast.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Prelude.h"

#include <string>
#include <string_view>

namespace Game {

using namespace VelmoEngine::prelude;
namespace ST = ScreenTexts;
using VelmoEngine::Vector3;

namespace {

using TutCallback = CountdownTimer::Callback;

// A manager only while its singleton is still up: tear-down must make none.
template <class T>
Ref<T> TutLive()
{
    return T::get_IsAvailable() ? T::get_Instance() : nullptr;
}

Ref<String> TutText(std::string_view text)
{
    return String::FromUtf8(text);
}

std::string_view TutStepTextKey(TutorialStep step)
{
    switch (step)
    {
    case TutorialStep::BuildTower: return ST::kTutTextBuildTower;
    case TutorialStep::UpgradeTower: return ST::kTutTextUpgradeTower;
    case TutorialStep::RotateTile: return ST::kTutTextRotateTile;
    case TutorialStep::ShowContent: return ST::kTutTextShowContent;
    case TutorialStep::SellTower: return ST::kTutTextSellTower;
    case TutorialStep::CallNextWave: return ST::kTutTextCallNextWave;
    case TutorialStep::BuildSecondTower: return ST::kTutTextBuildSecondTower;
    case TutorialStep::OpenPowerUps: return ST::kTutTextOpenPowerUps;
    // Steps without a text of their own, such as Idle and Waiting, give an empty key.
    default: return {};
    }
}

bool TutMenuOpen(const Ref<TowerPopupMenu>& menu)
{
    return IsSome(menu) && menu->IsOpen();
}

} // namespace

// The rest position is local to the hand's parent; OnSlotTapped parks the hand there. In
// mirroredUvs u runs from 1 to 0 within each pair of corners, which flips the hand left to right
// for the next-wave button.
PanelController::PanelController()
    : handRestPosition(0.41931021f, 0.0177188f, -0.03f)
{
    mirroredUvs = UvArray::Create(4);
    (*mirroredUvs)[0] = VelmoEngine::Vector2(1.0f, 0.0f);
    (*mirroredUvs)[1] = VelmoEngine::Vector2(0.0f, 0.0f);
    (*mirroredUvs)[2] = VelmoEngine::Vector2(1.0f, 1.0f);
    (*mirroredUvs)[3] = VelmoEngine::Vector2(0.0f, 1.0f);
}

// ---- Engine messages ----

void PanelController::Awake()
{
    // The pointers and the panel start hidden whatever the scene has saved; the steps turn them
    // on.
    SetActive(hand, false);
    SetActive(powerUpArrow, false);
    SetActive(contentPointer, false);
    SetActive(rotateHint, false);
    SetActive(panel, false);
    if (IsSome(panelAnimationSource))
        panelAnimation = panelAnimationSource->GetComponent<VelmoEngine::Animation>();
    const Ref<GameObject> self = get_gameObject();
    // Three separate countdowns, because they can overlap: panelTimer waits out the hide clip,
    // stepTimer delays the next hint of a running tutorial, and levelTimer delays the next-wave
    // hint from the start of the level.
    panelTimer = self->AddComponent<CountdownTimer>();
    stepTimer = self->AddComponent<CountdownTimer>();
    levelTimer = self->AddComponent<CountdownTimer>();
    // The fields are replaced only by components really found, so a failed lookup keeps what they
    // already hold.
    if (const Ref<GameObject> hud = GameObject::Find(TutText(ST::kHudObjectName)); IsSome(hud))
    {
        if (const Ref<TowerPopupMenu> menu = hud->GetComponent<TowerPopupMenu>(); IsSome(menu))
            towerPopupMenu = menu;
        if (const Ref<PowerUpDrawer> drawer = hud->GetComponent<PowerUpDrawer>(); IsSome(drawer))
            powerUpDrawer = drawer;
    }
    // The plane faces along the HUD camera's view and passes through the hand's starting position,
    // so it has to be taken before a step moves the hand. PlaceAt uses it to bring pointers to
    // that depth.
    if (IsSome(hudCamera) && IsSome(hand))
        hintPlane =
            VelmoEngine::Plane(hudCamera->get_transform()->get_forward(), hand->get_transform()->get_position());
}

void PanelController::Update()
{
    if (!panelAnimationPending)
        return;
    // The show clip plays on the third Update after BeginStep: the counter goes from 0 to 1, then
    // to 2, and the next call plays. Another BeginStep in between starts the count over.
    if (panelDelayFrames < 2)
    {
        ++panelDelayFrames;
        return;
    }
    panelAnimationPending = false;
    if (IsSome(panelAnimation))
        panelAnimation->Play(TutText(ST::kTutPanelShowClip));
}

void PanelController::OnEnable()
{
    SubscribeGame(true);
}

// OnEnable brings back only the game handlers; the others return when a step or a level event asks
// for them. A call whose flag is already clear does nothing.
void PanelController::OnDisable()
{
    SubscribeGame(false);
    SubscribeWaves(false);
    SubscribePowerUpWaves(false);
    SubscribeKills(false);
    SubscribeTiles(false);
    SubscribeDrawer(false);
    UnwatchSlot();
}

void PanelController::OnDestroy()
{
    DestroyInstance();
    currentSlot = nullptr;
}

bool PanelController::IsPanelShown() const
{
    return IsSome(panel) && panel->get_activeSelf();
}

// ---- Steps ----

void PanelController::BeginStep(TutorialStep next)
{
    // The shared start of the steps. The panel becomes active at once, while its show clip is left
    // to Update. Pointers and locks are not touched here: each Start method sets its own.
    step = next;
    panelAnimationPending = true;
    panelDelayFrames = 0;
    // A hide still counting down would take the new step's panel away.
    if (IsSome(panelTimer))
        panelTimer->Stop();
    SetActive(panel, true);
    if (IsSome(panelText))
        panelText->SetLocalizedText(TutText(TutStepTextKey(next)), GameManager::GeneralSection);
}

// Expects SetHintSlot to have named the slot. Without a target the hand stays where it is and
// WatchSlot keeps the current tile or takes the first. The kill count starts over because kills
// after this tower lead to the upgrade step.
void PanelController::StartBuildTower()
{
    killCount = 0;
    BeginStep(TutorialStep::BuildTower);
    SetActive(hand, true);
    PlaceHandAtTarget();
    ApplyLocks(kLockDrawer | kLockTilesOff | kLockLevel | kLockContent);
    WatchSlot();
}

void PanelController::StartUpgradeTower()
{
    firstPhase = false;
    spendingAllowed = true;
    // Read before the step begins: with the menu already open this step does not bring up the
    // hand. Refresh comes after spendingAllowed is set, so a menu that reads the flag sees the new
    // value.
    const bool menuOpen = TutMenuOpen(towerPopupMenu);
    if (menuOpen)
        towerPopupMenu->Refresh();
    BeginStep(TutorialStep::UpgradeTower);
    if (!menuOpen)
        SetActive(hand, true);
    PlaceHandAtTarget();
    ApplyLocks(kLockLevel | kLockEnemies | kLockTowers | kLockTilesOff | kLockContent);
    WatchSlot();
}

// Normally reached from stepTimer, rotateHintDelay after the upgrade. Turning stays possible for
// the first tile only, and OnTileRotated ends the step.
void PanelController::StartRotateTile()
{
    if (TutMenuOpen(towerPopupMenu))
        towerPopupMenu->Hide();
    BeginStep(TutorialStep::RotateTile);
    SetActive(rotateHint, true);
    if (IsSome(rotateHint))
        if (const Ref<VelmoEngine::Animation> clip = rotateHint->GetComponent<VelmoEngine::Animation>(); IsSome(clip))
            clip->Play();
    ApplyLocks(kLockDrawer | kLockSlots | kLockTilesFirstOnly | kLockLevel | kLockEnemies | kLockTowers |
               kLockContent);
    SubscribeTiles(true);
}

void PanelController::StartShowContent(VelmoEngine::Vector3 point)
{
    BeginStep(TutorialStep::ShowContent);
    SetActive(rotateHint, false);
    SetActive(contentPointer, true);
    PlaceAt(point, contentPointer);
    // The flag keeps OnGameContinued from waking this countdown during the step. FinishStep clears
    // it and resumes the timer.
    levelTimerHeld = true;
    if (IsSome(levelTimer))
        levelTimer->Pause();
    ApplyLocks(kLockSlots | kLockContent | kLockDrawer | kLockQueuedTiles | kLockLevel | kLockEnemies |
               kLockTowers);
}

void PanelController::StartSellTower()
{
    if (TutMenuOpen(towerPopupMenu))
        towerPopupMenu->Hide();
    BeginStep(TutorialStep::SellTower);
    WatchSlot();
    // WatchSlot has settled currentSlot by now; clearing its selection makes the step begin with
    // no slot selected.
    if (IsSome(currentSlot))
        currentSlot->set_SelectedSlot(nullptr);
    SetActive(hand, true);
    PlaceHandAtTarget();
    ApplyLocks(kLockDrawer | kLockLevel | kLockEnemies | kLockTowers | kLockQueuedTiles | kLockTilesOff |
               kLockContent);
}

void PanelController::StartCallNextWave()
{
    BeginStep(TutorialStep::CallNextWave);
    SetActive(hand, true);
    PlaceHandAtNextWaveButton();
    if (IsSome(gameScreen))
        gameScreen->ShowCallWaveButton();
    ApplyLocks(kLockSlots | kLockDrawer | kLockLevel | kLockEnemies | kLockTowers | kLockTilesOff | kLockContent);
}

// A placed report from the watched slot ends this step and starts the watch for the wave that
// brings the sell hint.
void PanelController::StartBuildSecondTower()
{
    BeginStep(TutorialStep::BuildSecondTower);
    SetActive(hand, true);
    PlaceHandAtTarget();
    ApplyLocks(kLockDrawer | kLockLevel | kLockEnemies | kLockTowers | kLockQueuedTiles | kLockTilesOff |
               kLockContent);
    WatchSlot();
}

void PanelController::StartOpenPowerUps()
{
    const Ref<PowerUpManager> powerUps = TutLive<PowerUpManager>();
    // Tested again although OnPowerUpWaveStarted has done so: this runs from a timer
    // powerUpHintDelay later, when the manager may be gone.
    if (!powerUps || powerUps->get_UnlockedKindCount() < 1)
        return;
    BeginStep(TutorialStep::OpenPowerUps);
    SetActive(hand, false);
    SetActive(rotateHint, false);
    SetActive(contentPointer, false);
    SetActive(powerUpArrow, true);
    // The drawer is not locked, since opening it is what finishes this step. The slots of both
    // tiles are blocked, not just those of the first.
    ApplyLocks(kLockBothSlots | kLockContent | kLockQueuedTiles | kLockLevel | kLockEnemies | kLockTowers);
    SubscribeDrawer(true);
}

// Out of line: the slot's class is only declared in the header.
void PanelController::SetHintSlot(managed::Ref<BuildSlot> slot)
{
    SetTarget(std::move(slot));
}

// A null slot clears the target but leaves currentSlot alone. Otherwise the tile is the slot's
// owner or, failing that, the controller on the slot's parent; with neither, the earlier
// currentSlot stays.
void PanelController::SetTarget(Ref<BuildSlot> slot)
{
    target = std::move(slot);
    if (IsNone(target))
        return;
    if (IsSome(target->owner))
        currentSlot = target->owner;
    else if (const Ref<VelmoEngine::Transform> parent = target->get_transform()->get_parent(); IsSome(parent))
        if (const Ref<TileSlotController> owner = parent->get_gameObject()->GetComponent<TileSlotController>();
            IsSome(owner))
            currentSlot = owner;
}

// Hides the view without ending the step: the step value, locks and subscriptions stay, so
// ShowPanels can rebuild the view. stepTimer pauses even with no step active, because it may be
// counting towards the next hint.
void PanelController::HidePanels()
{
    if (IsStepActive())
    {
        SetActive(panel, false);
        HidePointers();
    }
    if (IsSome(stepTimer))
        stepTimer->Pause();
}

void PanelController::ShowPanels()
{
    // The objects are switched on directly, with no new show clip and no new locks, since the
    // locks were never released.
    switch (step)
    {
    case TutorialStep::RotateTile:
        SetActive(panel, true);
        SetActive(rotateHint, true);
        if (IsSome(rotateHint))
            if (const Ref<VelmoEngine::Animation> clip = rotateHint->GetComponent<VelmoEngine::Animation>();
                IsSome(clip))
                clip->Play();
        break;
    case TutorialStep::UpgradeTower:
    case TutorialStep::SellTower:
    case TutorialStep::CallNextWave:
    case TutorialStep::BuildSecondTower:
        SetActive(panel, true);
        SetActive(hand, true);
        break;
    case TutorialStep::BuildTower:
        SetActive(panel, true);
        SetActive(hand, true);
        // OnSlotTapped may have parked the hand at its rest position, so it is moved back to the
        // target.
        PlaceHandAtTarget();
        break;
    case TutorialStep::ShowContent:
        SetActive(panel, true);
        SetActive(contentPointer, true);
        break;
    case TutorialStep::OpenPowerUps:
        SetActive(powerUpArrow, true);
        break;
    default:
        break;
    }
    if (IsSome(stepTimer))
        stepTimer->Resume();
}

// Leaves the tutorial at Idle, not Waiting. The kill handler goes too, so later kills cannot start
// the upgrade step.
void PanelController::SkipStep()
{
    FinishStep();
    SubscribeKills(false);
}

// The timer is stopped first, so no delayed hint starts after the end. From Idle there is nothing
// to finish and the hide clip is not played again; Waiting still goes through FinishStep.
void PanelController::EndTutorial()
{
    SubscribeKills(false);
    if (IsSome(stepTimer) && stepTimer->get_IsRunning())
        stepTimer->Stop();
    if (step != TutorialStep::Idle)
        FinishStep();
}

void PanelController::EndTutorialAndFreeTiles()
{
    // Enabled here because EndTutorial does nothing to the tiles when the step is already Idle.
    if (const Ref<RotatingTileManager> tiles = TutLive<RotatingTileManager>())
        tiles->EnableInput();
    EndTutorial();
}

void PanelController::ShowHand()
{
    SetActive(hand, true);
}

// Takes down whatever the current step set up and leaves Idle on every path. A caller that wants
// Waiting has to set it after this call, or it is overwritten.
void PanelController::FinishStep()
{
    step = TutorialStep::Idle;
    HidePointers();
    // Must come before currentSlot is reassigned: the handlers sit on the tile watched so far,
    // which need not be tile 0, and would stay there.
    UnwatchSlot();
    currentSlot = SlotOfTile(0);
    if (IsSome(currentSlot))
        currentSlot->ClearTutorialState();
    if (levelTimerHeld)
    {
        levelTimerHeld = false;
        if (IsSome(levelTimer))
            levelTimer->Resume();
    }
    // The slots of both tiles are unblocked whatever the lock mask says, because ReleaseLocks has
    // no branch for them.
    if (IsSome(currentSlot))
        currentSlot->Unblock();
    if (const Ref<TileSlotController> second = SlotOfTile(1); IsSome(second))
        second->Unblock();
    ReleaseLocks();
    if (IsSome(panelAnimation))
    {
        panelAnimation->Play(TutText(ST::kTutPanelHideClip));
        const Ref<VelmoEngine::AnimationClip> clip = panelAnimation->GetClip(TutText(ST::kTutPanelHideClip));
        // A missing clip counts as length 0. With a clip of length 0.4 the panel stays active for
        // that long so that the hide can be seen, unless BeginStep stops the timer first.
        const float length = IsSome(clip) ? clip->get_length() : 0.0f;
        if (IsSome(panelTimer))
            panelTimer->StartCountdownForced(length, TutCallback::Bind<&PanelController::DeactivatePanel>(
                                                         Ref<PanelController>(this)),
                                             true);
        else
            DeactivatePanel();
    }
    else
        DeactivatePanel();
}

void PanelController::DeactivatePanel()
{
    SetActive(panel, false);
}

void PanelController::PlaceAt(VelmoEngine::Vector3 point, Ref<GameObject> object)
{
    if (IsNone(object))
        return;
    const Ref<VelmoEngine::Camera> main = VelmoEngine::Camera::get_main();
    const Ref<VelmoEngine::Camera> hud =
        IsSome(hudCamera) ? managed::As<VelmoEngine::Camera>(hudCamera->get_camera()) : nullptr;
    // Both cameras are needed for the conversion; without them the object keeps its place.
    if (IsNone(main) || IsNone(hud))
    {
        Debug::LogError(ST::kTutNoCamera);
        return;
    }
    // Projecting with the main camera and unprojecting with the HUD camera puts the object over
    // the same spot on screen. The screen z carries the depth in the level, so p is then moved
    // along its line from the HUD camera by its signed distance to hintPlane.
    const Vector3 screen = main->WorldToScreenPoint(point);
    const Vector3 p = hud->ScreenToWorldPoint(screen);
    const Vector3 d = Vector3::Normalize(Vector3::op_Subtraction(p, hud->get_transform()->get_position()));
    Vector3 placed = Vector3::op_Subtraction(p, Vector3::op_Multiply(d, hintPlane.GetDistanceToPoint(p)));
    if (const Ref<VelmoEngine::Collider> collider = object->GetComponent<VelmoEngine::Collider>(); IsSome(collider))
    {
        // The collider is enabled before its bounds are read. The object then moves right by half
        // the bounds' width and down by a quarter of their height: extents of 0.04 by 0.06 shift
        // it 0.04 right and 0.03 down.
        collider->set_enabled(true);
        const Vector3 e = collider->get_bounds().get_extents();
        placed = Vector3(placed.x + e.x, placed.y - e.y / 2.0f, placed.z);
    }
    object->get_transform()->set_position(placed);
}

// ---- Handlers ----

void PanelController::OnSlotTapped()
{
    // While the first tower is being built the hand stays visible but moves aside to its rest
    // position; in the other steps a tap hides it.
    if (step == TutorialStep::BuildTower)
    {
        if (IsSome(hand))
            hand->get_transform()->set_localPosition(handRestPosition);
    }
    else
        SetActive(hand, false);
}

// A sale without a placed tower ends the tutorial in whichever step is watching the slot. With
// both flags set the report counts as placed, and with neither it changes nothing.
void PanelController::OnSlotChanged(bool placed, bool sold)
{
    if (sold && !placed)
    {
        if (const Ref<LevelController> level = TutLive<LevelController>())
            level->OnTutorialTowerSold();
        EndTutorial();
        if (const Ref<RotatingTileManager> tiles = TutLive<RotatingTileManager>())
            tiles->EnableInput();
        return;
    }
    if (!placed)
        return;
    switch (step)
    {
    case TutorialStep::BuildTower:
        // FinishStep does not touch the kill handler, so this subscription outlives the step and
        // OnEnemyKilled can count towards the upgrade.
        SubscribeKills(true);
        FinishStep();
        ReportMilestone(1);
        SetActive(hand, false);
        // Set after FinishStep, which leaves Idle. Waiting marks a gap between steps and holds off
        // the power-up hint, which starts from Idle only.
        step = TutorialStep::Waiting;
        break;
    case TutorialStep::UpgradeTower:
        // FinishStep leaves stepTimer alone, so the countdown started here runs on through it.
        if (IsSome(stepTimer))
            stepTimer->StartCountdown(rotateHintDelay,
                                      TutCallback::Bind<&PanelController::StartRotateTile>(Ref<PanelController>(this)));
        FinishStep();
        ReportMilestone(2);
        step = TutorialStep::Waiting;
        break;
    case TutorialStep::SellTower:
        // The step goes on: the hand that OnSlotTapped hid comes back, and only a sale report ends
        // the step.
        SetActive(hand, true);
        ReportMilestone(3);
        break;
    case TutorialStep::BuildSecondTower:
        FinishStep();
        if (const Ref<RotatingTileManager> tiles = TutLive<RotatingTileManager>())
            tiles->EnableInput();
        step = TutorialStep::Waiting;
        SubscribeWaves(true);
        ReportMilestone(4);
        break;
    default:
        break;
    }
}

void PanelController::OnEnemyKilled()
{
    // With killsBeforeUpgrade at 3, the first two kills return below and the third starts the
    // upgrade step. The handler is dropped before that, so further kills are not counted.
    ++killCount;
    if (killCount < killsBeforeUpgrade)
        return;
    SubscribeKills(false);
    StartUpgradeTower();
}

void PanelController::OnWaveStarted(int32_t wave)
{
    if (wave != sellHintWave)
        return;
    // Dropped before the step starts, so one subscription gives the sell hint once.
    SubscribeWaves(false);
    StartSellTower();
}

void PanelController::OnPowerUpWaveStarted(int32_t wave)
{
    const Ref<PowerUpManager> powerUps = TutLive<PowerUpManager>();
    // The hint needs at least one unlocked kind, the exact wave and an Idle tutorial; a wave that
    // arrives during a step or in Waiting is passed over.
    if (!powerUps || powerUps->get_UnlockedKindCount() < 1 || wave != powerUpHintWave || step != TutorialStep::Idle)
        return;
    if (IsSome(stepTimer))
        stepTimer->StartCountdownForced(
            powerUpHintDelay, TutCallback::Bind<&PanelController::StartOpenPowerUps>(Ref<PanelController>(this)), true);
}

void PanelController::OnTileRotated()
{
    // FinishStep also lifts the first-tile restriction through ReleaseLocks, so its call comes
    // before Waiting is set.
    FinishStep();
    SubscribeTiles(false);
    step = TutorialStep::Waiting;
}

void PanelController::OnDrawerOpened()
{
    SubscribeDrawer(false);
    FinishStep();
}

// ---- The game's course ----

void PanelController::OnLevelBegun()
{
    // Index 1 gets the delayed next-wave hint and index 2 the watch for the power-up wave. Other
    // values, including -1 from a missing levels manager, start nothing here.
    const int32_t level = LevelIndex();
    if (level == 1 && IsSome(levelTimer))
        levelTimer->StartCountdown(nextWaveHintDelay,
                                   TutCallback::Bind<&PanelController::StartCallNextWave>(Ref<PanelController>(this)));
    else if (level == 2)
        SubscribePowerUpWaves(true);
}

void PanelController::OnGameSuspended()
{
    if (IsSome(stepTimer) && stepTimer->get_IsRunning())
        stepTimer->Pause();
    // A countdown held by StartShowContent is already paused and is FinishStep's to resume, so
    // suspending and continuing both leave it alone.
    if (IsSome(levelTimer) && !levelTimerHeld)
        levelTimer->Pause();
}

void PanelController::OnGameContinued()
{
    if (IsSome(stepTimer) && stepTimer->get_IsRunning())
        stepTimer->Resume();
    if (IsSome(levelTimer) && !levelTimerHeld)
        levelTimer->Resume();
}

void PanelController::OnLevelCompleted()
{
    // A hint still counting down would otherwise open its step on a completed level.
    if (IsSome(stepTimer))
        stepTimer->Stop();
    if (IsSome(levelTimer))
        levelTimer->Stop();
}

void PanelController::OnLevelQuit()
{
    const int32_t level = LevelIndex();
    // Levels beyond index 2, and the -1 of a missing levels manager, leave the tutorial state
    // untouched.
    if (level < 0 || level > 2)
        return;
    firstPhase = true;
    // Goes before the timer is stopped, because FinishStep may resume a held levelTimer. From Idle
    // FinishStep is skipped, which is why levelTimerHeld is cleared below as well.
    EndTutorial();
    spendingAllowed = false;
    levelTimerHeld = false;
    if (IsSome(levelTimer))
        levelTimer->Stop();
}

// ---- Holds ----

void PanelController::ApplyLocks(int32_t locks)
{
    // The bits add to those already held, so a step that follows another without FinishStep keeps
    // both sets until one ReleaseLocks. A bit passed again acts again, while release acts once for
    // it. Managers that are not up are skipped.
    heldLocks |= locks;
    if (locks & kLockDrawer)
        BlockDrawer(true);
    if (locks & (kLockTilesOff | kLockTilesFirstOnly | kLockQueuedTiles))
        if (const Ref<RotatingTileManager> tiles = TutLive<RotatingTileManager>())
        {
            if (locks & kLockTilesOff)
                tiles->DisableInput();
            if (locks & kLockTilesFirstOnly)
            {
                // Input is switched on before it is narrowed: this lock leaves the first tile
                // usable instead of stopping all turning.
                tiles->EnableInput();
                tiles->RestrictToFirstTile();
            }
            if (locks & kLockQueuedTiles)
                tiles->RotateQueuedTiles();
        }
    if (locks & kLockLevel)
        if (const Ref<LevelController> level = TutLive<LevelController>())
            level->Hold();
    if (locks & kLockEnemies)
        if (const Ref<EnemyManager> enemies = TutLive<EnemyManager>())
            enemies->PauseEnemies();
    if (locks & kLockTowers)
        if (const Ref<TowerManager> towers = TutLive<TowerManager>())
            towers->OnPanelOpened();
    if (locks & kLockContent)
        if (const Ref<LevelContentLoader> content = TutLive<LevelContentLoader>())
            content->Hold();
    if (locks & (kLockSlots | kLockBothSlots))
        if (const Ref<TileSlotController> first = SlotOfTile(0); IsSome(first))
            first->Block();
    if (locks & kLockBothSlots)
        if (const Ref<TileSlotController> second = SlotOfTile(1); IsSome(second))
            second->Block();
}

void PanelController::ReleaseLocks()
{
    // Taken and cleared before the managers are called, so a second release finds nothing left to
    // undo.
    const int32_t locks = heldLocks;
    heldLocks = 0;
    if (locks & kLockDrawer)
        BlockDrawer(false);
    // The three tile locks share one undo: whichever was taken, input is unblocked and the
    // restriction cleared.
    if (locks & (kLockTilesOff | kLockTilesFirstOnly | kLockQueuedTiles))
        if (const Ref<RotatingTileManager> tiles = TutLive<RotatingTileManager>())
        {
            tiles->UnblockInput();
            tiles->ClearTileRestriction();
        }
    if (locks & kLockLevel)
        if (const Ref<LevelController> level = TutLive<LevelController>())
            level->Release();
    if (locks & kLockEnemies)
        if (const Ref<EnemyManager> enemies = TutLive<EnemyManager>())
            enemies->ResumeEnemies(false);
    if (locks & kLockTowers)
        if (const Ref<TowerManager> towers = TutLive<TowerManager>())
            towers->OnPanelClosed();
    if (locks & kLockContent)
        if (const Ref<LevelContentLoader> content = TutLive<LevelContentLoader>())
            content->Release();
}

void PanelController::BlockDrawer(bool block)
{
    if (IsNone(powerUpDrawer))
        return;
    // An open drawer goes back down before it is held.
    if (block && powerUpDrawer->IsOpen())
        powerUpDrawer->Nudge(false);
    powerUpDrawer->SetBlocked(block);
}

// ---- Subscriptions ----

void PanelController::WatchSlot()
{
    // The target's own tile; the first tile when no target was set.
    if (IsSome(target) && IsSome(target->owner))
        currentSlot = target->owner;
    else if (IsNone(currentSlot))
        currentSlot = SlotOfTile(0);
    // With no tile found the step goes unwatched. The flag keeps a second call from adding the
    // handlers twice, which would run OnSlotChanged twice for one report.
    if (IsNone(currentSlot) || slotHandlersSet)
        return;
    const Ref<PanelController> self(this);
    currentSlot->SetRestrictedSlot(target);
    currentSlot->add_SlotSelected(TileSlotController::Handler::Bind<&PanelController::OnSlotTapped>(self));
    currentSlot->add_MenuClosed(TileSlotController::MenuHandler::Bind<&PanelController::OnSlotChanged>(self));
    slotHandlersSet = true;
}

// currentSlot must still be the tile WatchSlot subscribed to. The flag is cleared even when that
// tile is gone, so a later WatchSlot can subscribe again.
void PanelController::UnwatchSlot()
{
    if (!slotHandlersSet)
        return;
    slotHandlersSet = false;
    if (IsNone(currentSlot))
        return;
    // These are new handler objects, as those passed to add are not kept, so removal relies on a
    // match by object and method. The Subscribe methods below work the same way.
    const Ref<PanelController> self(this);
    currentSlot->remove_SlotSelected(TileSlotController::Handler::Bind<&PanelController::OnSlotTapped>(self));
    currentSlot->remove_MenuClosed(TileSlotController::MenuHandler::Bind<&PanelController::OnSlotChanged>(self));
}

void PanelController::SubscribeKills(bool subscribe)
{
    // Repeated requests stop here, which keeps one add to one remove.
    if (subscribe == killHandlerSet)
        return;
    const Ref<EnemyManager> enemies = TutLive<EnemyManager>();
    // The flag follows the request even without a manager: at tear-down there is nothing left to
    // remove the handler from.
    killHandlerSet = subscribe;
    if (!enemies)
        return;
    const Ref<EnemyManager::Handler> handler =
        EnemyManager::Handler::Bind<&PanelController::OnEnemyKilled>(Ref<PanelController>(this));
    if (subscribe)
        enemies->add_EnemyKilled(handler);
    else
        enemies->remove_EnemyKilled(handler);
}

// The sell hint and the power-up hint both listen to WaveStarted but keep separate handlers and
// flags, so one can be dropped without the other.
void PanelController::SubscribeWaves(bool subscribe)
{
    if (subscribe == waveHandlerSet)
        return;
    const Ref<LevelController> level = TutLive<LevelController>();
    waveHandlerSet = subscribe;
    if (!level)
        return;
    const Ref<LevelController::WaveHandler> handler =
        LevelController::WaveHandler::Bind<&PanelController::OnWaveStarted>(Ref<PanelController>(this));
    if (subscribe)
        level->add_WaveStarted(handler);
    else
        level->remove_WaveStarted(handler);
}

void PanelController::SubscribePowerUpWaves(bool subscribe)
{
    if (subscribe == powerUpWaveHandlerSet)
        return;
    const Ref<LevelController> level = TutLive<LevelController>();
    powerUpWaveHandlerSet = subscribe;
    if (!level)
        return;
    const Ref<LevelController::WaveHandler> handler =
        LevelController::WaveHandler::Bind<&PanelController::OnPowerUpWaveStarted>(Ref<PanelController>(this));
    if (subscribe)
        level->add_WaveStarted(handler);
    else
        level->remove_WaveStarted(handler);
}

void PanelController::SubscribeTiles(bool subscribe)
{
    if (subscribe == tileHandlerSet)
        return;
    const Ref<RotatingTileManager> tiles = TutLive<RotatingTileManager>();
    tileHandlerSet = subscribe;
    if (!tiles)
        return;
    const Ref<RotatingTileManager::Handler> handler =
        RotatingTileManager::Handler::Bind<&PanelController::OnTileRotated>(Ref<PanelController>(this));
    if (subscribe)
        tiles->add_TutorialTurnDone(handler);
    else
        tiles->remove_TutorialTurnDone(handler);
}

// The drawer is a reference found in Awake, not a singleton, so it is tested directly. The handler
// takes no argument: whatever raises ScreenEvent counts as the drawer being opened.
void PanelController::SubscribeDrawer(bool subscribe)
{
    if (subscribe == drawerHandlerSet)
        return;
    drawerHandlerSet = subscribe;
    if (IsNone(powerUpDrawer))
        return;
    const Ref<PowerUpDrawer::Handler> handler =
        PowerUpDrawer::Handler::Bind<&PanelController::OnDrawerOpened>(Ref<PanelController>(this));
    if (subscribe)
        powerUpDrawer->add_ScreenEvent(handler);
    else
        powerUpDrawer->remove_ScreenEvent(handler);
}

void PanelController::SubscribeGame(bool subscribe)
{
    if (subscribe == gameHandlersSet)
        return;
    // Existence is checked before the instance is fetched, so that tear-down does not ask for a
    // game manager that is gone.
    if (!subscribe && !GameManager::get_Exists())
    {
        gameHandlersSet = false;
        return;
    }
    const Ref<GameManager> game = GameManager::get_Instance();
    // The flag stays unchanged here, unlike in the other Subscribe methods, so the next OnEnable
    // tries again.
    if (!game)
        return;
    gameHandlersSet = subscribe;
    using H = GameManager::Handler;
    const Ref<PanelController> self(this);
    // One suspend handler and one continue handler serve three pairs of events: pause, freeze and
    // overlay. The two lists below have to name the same events, or a handler stays on the manager
    // after this component is disabled.
    const Ref<H> begun = H::Bind<&PanelController::OnLevelBegun>(self);
    const Ref<H> suspended = H::Bind<&PanelController::OnGameSuspended>(self);
    const Ref<H> continued = H::Bind<&PanelController::OnGameContinued>(self);
    const Ref<H> completed = H::Bind<&PanelController::OnLevelCompleted>(self);
    const Ref<H> quit = H::Bind<&PanelController::OnLevelQuit>(self);
    if (subscribe)
    {
        game->add_LevelBegun(begun);
        game->add_Paused(suspended);
        game->add_FreezeStarted(suspended);
        game->add_OverlayOpened(suspended);
        game->add_Resumed(continued);
        game->add_FreezeEnded(continued);
        game->add_OverlayClosed(continued);
        game->add_LevelCompleted(completed);
        game->add_LevelQuit(quit);
    }
    else
    {
        game->remove_LevelBegun(begun);
        game->remove_Paused(suspended);
        game->remove_FreezeStarted(suspended);
        game->remove_OverlayOpened(suspended);
        game->remove_Resumed(continued);
        game->remove_FreezeEnded(continued);
        game->remove_OverlayClosed(continued);
        game->remove_LevelCompleted(completed);
        game->remove_LevelQuit(quit);
    }
}

// ---- Helpers ----

void PanelController::SetActive(const Ref<GameObject>& object, bool active) const
{
    if (IsSome(object))
        object->SetActive(active);
}

void PanelController::HidePointers()
{
    SetActive(hand, false);
    SetActive(rotateHint, false);
    SetActive(contentPointer, false);
    SetActive(powerUpArrow, false);
}

void PanelController::PlaceHandAtTarget()
{
    // Without a target the hand keeps its last position.
    if (IsSome(target))
        PlaceAt(target->get_transform()->get_position(), hand);
}

void PanelController::PlaceHandAtNextWaveButton()
{
    if (IsNone(hand))
        return;
    // The hand is flipped because it stands on the other side here: PlaceAt shifts it right of its
    // point, while this method shifts it left of the button.
    if (const Ref<EffectController> effect = hand->GetComponent<EffectController>(); IsSome(effect))
        effect->SetMirrored(true, mirroredUvs);
    if (IsNone(nextWaveButton))
        return;
    Vector3 e;
    if (const Ref<VelmoEngine::Collider> collider = hand->GetComponent<VelmoEngine::Collider>(); IsSome(collider))
    {
        collider->set_enabled(true);
        e = collider->get_bounds().get_extents();
    }
    // The button's position is used directly, without PlaceAt's camera conversion. For a button at
    // (0.5, -0.3, 0) and extents of 0.04 by 0.06 the hand goes to (0.46, -0.33, -0.002).
    const Vector3 at = nextWaveButton->get_transform()->get_position();
    hand->get_transform()->set_position(Vector3(at.x - e.x, at.y - e.y / 2.0f, at.z - 0.002f));
}

void PanelController::ReportMilestone(int32_t milestone) const
{
    static constexpr std::string_view kTokens[] = {ST::kTutMilestone1, ST::kTutMilestone2, ST::kTutMilestone3,
                                                   ST::kTutMilestone4};
    // Milestones count from 1 and the table from 0, so 1 reads entry 0 and 4 reads entry 3.
    // Anything else is logged and not tracked.
    if (milestone < 1 || milestone > 4)
    {
        Debug::LogError(std::string(ST::kTutBadMilestone) + std::to_string(milestone));
        return;
    }
    InstallTracker::TrackEventOnce(TutText(kTokens[milestone - 1]), nullptr);
}

// Prefers the controller the tile refers to and falls back to one on the tile's own object. The
// result is null without a tile manager or a tile at that index, and callers test for it.
Ref<TileSlotController> PanelController::SlotOfTile(int32_t index) const
{
    const Ref<RotatingTileManager> tiles = TutLive<RotatingTileManager>();
    const Ref<RotatingTile> tile = tiles ? tiles->GetTile(index) : nullptr;
    if (IsNone(tile))
        return nullptr;
    if (IsSome(tile->buildSlot))
        return tile->buildSlot;
    return tile->get_gameObject()->GetComponent<TileSlotController>();
}

int32_t PanelController::LevelIndex() const
{
    const Ref<LevelsManager> levels = TutLive<LevelsManager>();
    // -1 matches none of the levels the handlers compare with, so a missing manager switches their
    // level logic off.
    return levels ? levels->get_LevelIndex() : -1;
}

} // namespace Game
