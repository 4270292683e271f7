/*
 * Runs the flow of a level as a state machine: boot, menu, camera move, play, pause, overlay,
 * freeze and completion. Public requests such as Resume or CompleteLevel ask for a state, and the
 * enter and exit handlers raise events, set flags and start follow-up work. Start must build the
 * states before the initial one is set. The camera mover's finished event leads from level start
 * into play. After a win, notices and unlocks are shown one by one through AnnounceNext, until two
 * flags choose where to go.
 */
#include "Game/Level/GameManager.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Services/InstallTracker.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/GC.h"

#include <string>
#include <string_view>

namespace Game {

using VelmoEngine::IsSome;

using managed::Ref;
using managed::String;
using VelmoEngine::Debug;
using VelmoEngine::Object;
using VelmoEngine::PlayerPrefs;
namespace GS = GameStrings;

namespace {

// A tile manager that cannot be had has no tile holding a freeze.
int32_t GmTilesHoldingFreeze()
{
    const managed::Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    return tiles ? tiles->CountTilesHoldingFreeze() : 0;
}

Ref<String> GmText(std::string_view text)
{
    return String::FromUtf8(text);
}

Ref<String> GmKeyed(std::string_view prefix, int32_t number)
{
    return GmText(std::string(prefix) + std::to_string(number));
}

// The screen's idle timeout: the screen kept on during play, else the system's setting.
constexpr int32_t kGmScreenNeverSleeps = -1;
constexpr int32_t kGmScreenSystemSetting = -2;

// The camera path mover's modes.
using GmArrival = CameraPathMover::ArrivalAction;
// The mover's mode is switched on as a plain integer, so the enum values are cast once here to
// serve as case labels.
constexpr int32_t kGmModeUnset = static_cast<int32_t>(GmArrival::Unset);
constexpr int32_t kGmModeBeginLevel = static_cast<int32_t>(GmArrival::BeginLevel);
constexpr int32_t kGmModeResume = static_cast<int32_t>(GmArrival::Resume);
constexpr int32_t kGmModePause = static_cast<int32_t>(GmArrival::Pause);

constexpr float kGmQuitDelay = 0.66f;
constexpr float kGmMemoryCleanupInterval = 5.0f;
constexpr float kGmPowerUpAnnouncementSize = 0.55f;
constexpr float kGmAnnouncementSecondSize = 0.45f;
// The catalogue kind whose unlocked items are announced.
constexpr int32_t kGmAnnouncedItemKind = 2;

// Development keys: time scale while held down in a frame.
constexpr int32_t kGmKeyD = 'd';
constexpr int32_t kGmKeyS = 's';
constexpr int32_t kGmKeyZ = 'z';
constexpr int32_t kGmKeyX = 'x';
constexpr int32_t kGmKeyC = 'c';

// Gives -1 without a manager, which matches none of the first-level checks and falls outside the
// tutorial range.
int32_t GmLevelIndex()
{
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    return levels ? levels->get_LevelIndex() : -1;
}

// Without a controller the answer is 0, which the level end reads as a defeat: no rewards, no
// notices.
int32_t GmLives()
{
    const Ref<LivesController> lives = LivesController::get_Instance();
    return lives ? lives->get_Lives() : 0;
}

// The notice-shown key of notice number (1 to 5).
std::string_view GmNoticeShownKey(int32_t notice)
{
    switch (notice)
    {
    case 1: return GS::kGmNoticeShown1;
    case 2: return GS::kGmNoticeShown2;
    case 3: return GS::kGmNoticeShown3;
    case 4: return GS::kGmNoticeShown4;
    default: return GS::kGmNoticeShown5;
    }
}

// The tutorial panels belong to the first three levels.
bool GmHasTutorialPanels()
{
    const int32_t level = GmLevelIndex();
    return level >= 0 && level <= 2;
}

// 0 means nothing is pending; 6 is treated the same, one past the 1 to 5 that EnterLevelComplete
// can set.
bool GmNoNotice(int32_t notice)
{
    return notice == 0 || notice == 6;
}

} // namespace

// The bag and the list exist from construction on, so Start, BeginLevel and the wave calls use
// them without a null test.
GameManager::GameManager()
    : hurtBag(managed::New<RandomIndexBag>()), waveStatistics(managed::New<StatisticsList>())
{
}

// ---- Static access ----

void GameManager::FindInstance()
{
    // The cached object is kept while it is alive; once it is destroyed the next access searches
    // by name again.
    if (IsSome(instanceObject))
        return;
    instanceObject = VelmoEngine::GameObject::Find(GmText(GS::kGmObjectName));
    if (!IsSome(instanceObject))
    {
        instanceObject = nullptr;
        instanceComponent = nullptr;
        return;
    }
    instanceComponent = instanceObject->GetComponent<GameManager>();
    if (!IsSome(instanceComponent))
    {
        instanceComponent = nullptr;
        // The object stays cached, so this is logged once and later calls return no component
        // without another search.
        Debug::LogError(GS::kGmNoComponent);
    }
}

Ref<GameManager> GameManager::get_Instance()
{
    FindInstance();
    return instanceComponent;
}

Ref<VelmoEngine::GameObject> GameManager::get_GameObject()
{
    FindInstance();
    return instanceObject;
}

// Tests the cache alone and never searches, so code that runs during teardown can ask without
// looking the object up again.
bool GameManager::get_Exists()
{
    return IsSome(instanceComponent) && IsSome(instanceObject);
}

void GameManager::DestroyInstance()
{
    if (IsSome(instanceObject))
        Object::Destroy(instanceObject);
    instanceObject = nullptr;
    instanceComponent = nullptr;
}

void GameManager::InitialiseSections()
{
    GeneralSection = GmText(GS::kGmGeneralSection);
    ItemsSection = GmText(GS::kGmItemsSection);
    AdviceSection = GmText(GS::kGmAdviceSection);
    PowerUpsSection = GmText(GS::kGmPowerUpsSection);
    SharingSection = GmText(GS::kGmSharingSection);
}

// ---- States ----

void GameManager::BuildStates()
{
    const Ref<GameManager> self(this);
    // The callable holds only a bare pointer, so the manager itself is handed over beside it as
    // the handler's object.
    auto bind = [&self](auto f) { return Handler::FromCallable([target = self.Get(), f] { (target->*f)(); }, self); };
    const Ref<Handler> none;

    // The handlers go in as enter, per-frame and exit. CountPlayTime is given to Playing and
    // Frozen alone, so pause and overlay time is not counted.
    AddState(GmText(GS::kGmStateBoot), none, none, bind(&GameManager::ExitBoot));
    AddState(GmText(GS::kGmStateMenu), bind(&GameManager::EnterMenu), none, none);
    AddState(GmText(GS::kGmStateLevelStart), bind(&GameManager::EnterLevelStart), none, none);
    AddState(GmText(GS::kGmStatePlaying), bind(&GameManager::EnterPlaying), bind(&GameManager::CountPlayTime),
             bind(&GameManager::ExitPlaying));
    AddState(GmText(GS::kGmStatePaused), bind(&GameManager::EnterPaused), none, bind(&GameManager::ExitPaused));
    AddState(GmText(GS::kGmStateOverlay), bind(&GameManager::EnterOverlay), none, bind(&GameManager::ExitOverlay));
    AddState(GmText(GS::kGmStateFrozen), bind(&GameManager::EnterFrozen), bind(&GameManager::CountPlayTime),
             bind(&GameManager::ExitFrozen));
    AddState(GmText(GS::kGmStateLevelComplete), bind(&GameManager::EnterLevelComplete), none,
             bind(&GameManager::ExitLevelComplete));

    // The last argument belongs to that one move, which lets the music change between play and
    // overlay but not on the way between overlay and pause. Frozen can be entered from Playing
    // alone, and Overlay from Playing or Paused; ToggleOverlay orders its calls by this.
    AddTransition(GmText(GS::kGmStateBoot), GmText(GS::kGmStateMenu), none);
    AddTransition(GmText(GS::kGmStateMenu), GmText(GS::kGmStateLevelStart), bind(&GameManager::SetCameraModeBeginLevel));
    AddTransition(GmText(GS::kGmStatePlaying), GmText(GS::kGmStateFrozen), none);
    AddTransition(GmText(GS::kGmStatePlaying), GmText(GS::kGmStateLevelComplete), none);
    AddTransition(GmText(GS::kGmStatePlaying), GmText(GS::kGmStatePaused), none);
    AddTransition(GmText(GS::kGmStatePlaying), GmText(GS::kGmStateOverlay), bind(&GameManager::OverlayOpenedMusic));
    AddTransition(GmText(GS::kGmStateLevelStart), GmText(GS::kGmStatePlaying), none);
    AddTransition(GmText(GS::kGmStateOverlay), GmText(GS::kGmStatePlaying), bind(&GameManager::OverlayClosedMusic));
    AddTransition(GmText(GS::kGmStateOverlay), GmText(GS::kGmStatePaused), none);
    AddTransition(GmText(GS::kGmStatePaused), GmText(GS::kGmStatePlaying), none);
    AddTransition(GmText(GS::kGmStatePaused), GmText(GS::kGmStateOverlay), none);
    AddTransition(GmText(GS::kGmStatePaused), GmText(GS::kGmStateMenu), none);
    AddTransition(GmText(GS::kGmStateFrozen), GmText(GS::kGmStatePlaying), none);
    AddTransition(GmText(GS::kGmStateLevelComplete), GmText(GS::kGmStateMenu), none);
    // An orb's tween runs on through a freeze and can take the last life while frozen: the level must still end.
    AddTransition(GmText(GS::kGmStateFrozen), GmText(GS::kGmStateLevelComplete), none);
}

void GameManager::ExitBoot()
{
    if (IsSome(adviceManager))
        adviceManager->DismissAdvice();
    VelmoEngine::Resources::UnloadUnusedAssets();
}

void GameManager::EnterMenu()
{
    playTime = 0.0f;
    if (const managed::Ref<LevelsManager> target = LevelsManager::get_Instance())
        target->SetTransitionCover(false);
}

// This state lasts as long as the camera move: OnCameraPathFinished reads the same mode when the
// mover reports its end and goes on from there.
void GameManager::EnterLevelStart()
{
    if (!IsSome(cameraPathMover))
        return;
    switch (cameraPathMover->get_Mode())
    {
    case kGmModeBeginLevel:
        cameraPathMover->MoveHome();
        if (const managed::Ref<LevelsManager> target = LevelsManager::get_Instance())
            target->FadeMusicOut(1.0f);
        break;
    case kGmModeResume:
        cameraPathMover->MoveHome();
        break;
    case kGmModePause:
        cameraPathMover->MoveToTarget();
        break;
    case kGmModeUnset:
        Debug::LogError(GS::kGmCameraModeUnset);
        break;
    default:
        break;
    }
}

void GameManager::EnterPlaying()
{
    PlayStarted.Raise();
}

void GameManager::ExitPlaying()
{
    PlayStopped.Raise();
}

void GameManager::CountPlayTime()
{
    playTime += VelmoEngine::Time::get_deltaTime();
}

void GameManager::EnterPaused()
{
    Paused.Raise();
    paused = true;
    if (GmHasTutorialPanels() && IsSome(panelController))
        panelController->HideTutorialPanels();
    VelmoEngine::Screen::set_sleepTimeout(kGmScreenSystemSetting);
}

void GameManager::ExitPaused()
{
    Resumed.Raise();
    paused = false;
    if (GmHasTutorialPanels() && IsSome(panelController))
        panelController->ShowTutorialPanels();
    VelmoEngine::Screen::set_sleepTimeout(kGmScreenNeverSleeps);
}

void GameManager::EnterOverlay()
{
    OverlayOpened.Raise();
}

void GameManager::ExitOverlay()
{
    OverlayClosed.Raise();
}

void GameManager::EnterFrozen()
{
    // PopFreeze reads this flag to tell a freeze still on from one that a level end has already
    // left.
    frozen = true;
    FreezeStarted.Raise();
}

void GameManager::ExitFrozen()
{
    frozen = false;
    FreezeEnded.Raise();
}

void GameManager::ExitLevelComplete()
{
    levelComplete = false;
    playTime = 0.0f;
}

void GameManager::SetCameraModeBeginLevel()
{
    if (IsSome(cameraPathMover))
        cameraPathMover->SetModeBeginLevel();
}

void GameManager::OverlayOpenedMusic()
{
    if (const managed::Ref<LevelsManager> target = LevelsManager::get_Instance())
        target->OnOverlayOpened();
}

void GameManager::OverlayClosedMusic()
{
    if (const managed::Ref<LevelsManager> target = LevelsManager::get_Instance())
        target->OnOverlayClosed();
}

// ---- State requests ----

void GameManager::GoToMenu()
{
    ChangeState(GmText(GS::kGmStateMenu));
}

void GameManager::StartLevel()
{
    ChangeState(GmText(GS::kGmStateLevelStart));
}

void GameManager::OpenOverlay()
{
    ChangeState(GmText(GS::kGmStateOverlay));
}

// Shared way into play: used after the camera move, by the closing overlay and by the last
// PopFreeze, not only after a pause.
void GameManager::Resume()
{
    ChangeState(GmText(GS::kGmStatePlaying));
    VelmoEngine::Screen::set_sleepTimeout(kGmScreenNeverSleeps);
}

void GameManager::Pause()
{
    if (IsSome(panelController) && panelController->IsMainPanelShowing())
        return;
    // A frozen game ignores the request without a word, since only the paused case is logged;
    // Frozen has no move to Paused.
    if (!frozen && !paused)
        ChangeState(GmText(GS::kGmStatePaused));
    else if (paused)
        Debug::Log(GS::kGmAlreadyPaused);
}

// Ends the level for a win and a defeat alike; EnterLevelComplete tells them apart by the lives
// left, so LoseLives must bring them to 0 before calling.
void GameManager::CompleteLevel()
{
    if (GmLevelIndex() == 0)
        InstallTracker::TrackEventOnce(GmText(GS::kGmTrackFirstWon), nullptr);
    ChangeState(GmText(GS::kGmStateLevelComplete));
}

void GameManager::ToggleOverlay()
{
    // The open overlay holds the turning tiles' freezes out of the count: each tile's share is taken out here and
    // counted again at the close; a tile whose freeze went already (a hint finishing it) has none to take.
    const int32_t held = GmTilesHoldingFreeze();
    if (overlayOpen)
    {
        overlayOpen = false;
        // Back to Playing first: a freeze can only be entered from there, so pushing before would
        // ask for a move that is not declared.
        Resume();
        for (int32_t i = 0; i < held; ++i)
            PushFreeze();
        return;
    }
    overlayOpen = true;
    // With two tiles holding the only two freezes, the count goes 2, 1, 0 and the last pop resumes
    // play, from where the overlay can open; Frozen itself has no move to it.
    for (int32_t i = 0; i < held; ++i)
        PopFreeze(false);
    OpenOverlay();
}

int32_t GameManager::PushFreeze()
{
    // Freezes nest: only the first changes the state, later ones just raise the count, whose new
    // value is returned.
    if (freezeCount == 0)
        ChangeState(GmText(GS::kGmStateFrozen));
    if (const managed::Ref<EnemyManager> target = EnemyManager::get_Instance())
        target->PauseEnemies();
    return ++freezeCount;
}

void GameManager::PopFreeze(bool keepFrozen)
{
    // Each pop must match one push, as the count has no lower bound here.
    --freezeCount;
    // A level can end while frozen; the pops that follow only count down.
    if (!frozen)
        return;
    if (freezeCount == 0)
        Resume();
    // While other freezes remain, true is passed whatever the caller asked; keepFrozen counts only
    // for the last pop. From a count of 2, the first pop passes true and the second passes
    // keepFrozen.
    if (const managed::Ref<EnemyManager> target = EnemyManager::get_Instance())
        target->ResumeEnemies(freezeCount != 0 ? true : keepFrozen);
}

void GameManager::QuitLevel()
{
    LevelQuit.Raise();
    levelComplete = false;
    if (const managed::Ref<SoundManager> target = SoundManager::get_Instance())
        target->StopSource(audioSource);
    GoToMenu();
    if (const managed::Ref<LevelsManager> target = LevelsManager::get_Instance())
        target->LeaveLevel();
}

void GameManager::BeginLevel()
{
    // Raised before anything else is set up; the enemy tile registry frees its records on it, so
    // they are ready when play starts.
    LevelBegun.Raise();
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    if (levels->get_LevelIndex() != 0)
        levels->StartPreWaveMusic();
    else if (IsSome(panelController))
        panelController->SetupFirstLevelHud();
    // Records of an earlier run must go, otherwise GetWaveStatistics would find them first.
    waveStatistics->Clear();
    if (const managed::Ref<LivesController> target = LivesController::get_Instance())
        target->SetLives(levels->GetStartingLives());
    VelmoEngine::Screen::set_sleepTimeout(kGmScreenNeverSleeps);
}

void GameManager::LoseLives(int32_t damage)
{
    const Ref<LivesController> lives = LivesController::get_Instance();
    // At 0 the level is already lost; without this test each further hit would play the defeat
    // clip and complete the level again.
    if (lives->get_Lives() == 0)
        return;
    // A damage of -1 takes all lives. Otherwise the result may fall below 0 and is raised to it: 3
    // lives and a damage of 5 give -2, then 0.
    lives->AddLives(damage == -1 ? -lives->get_Lives() : -damage);
    if (lives->get_Lives() < 0)
        lives->SetLives(0);

    const int32_t left = lives->get_Lives();
    const Ref<SoundManager> sound = SoundManager::get_Instance();
    if (left > 2)
    {
        // -1 from an empty bag: no clip to play.
        const int32_t index = hurtBag->Next();
        if (index >= 0 && hurtClips && index < hurtClips->GetLength())
            sound->PlayOneShot(lives->GetAudioSource(), (*hurtClips)[index]);
        lives->PlayHurtReaction(0);
    }
    else if (left > 0)
    {
        sound->PlayOneShot(lives->GetAudioSource(), lowLivesClip);
        // Two lives left play reaction 1 and one life left plays reaction 2; above that it is
        // reaction 0 with a clip from the bag.
        lives->PlayHurtReaction(left == 2 ? 1 : 2);
    }
    else
    {
        // The clip is fetched only at defeat; a missing path or asset just leaves the sound out
        // and the level still ends.
        defeatClip = defeatClipPath ? VelmoEngine::As<VelmoEngine::AudioClip>(VelmoEngine::Resources::Load(defeatClipPath))
                                    : nullptr;
        if (IsSome(defeatClip))
            sound->Play(audioSource, defeatClip);
        CompleteLevel();
    }
}

void GameManager::GrantLife()
{
    if (const managed::Ref<LivesController> target = LivesController::get_Instance())
        target->AddLives(1);
}

// ---- Level end ----

void GameManager::EnterLevelComplete()
{
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    if (GmLives() > 0)
    {
        if (IsSome(rewardGiver))
            rewardGiver->GrantRewards();
        // The won level's number, counted from 1. Every fourth one up to 20 has a notice: index 7
        // gives 8 and notice 2, index 8 gives 9 and none.
        const int32_t next = levels->get_LevelIndex() + 1;
        if (next > 0 && next <= 20 && next % 4 == 0)
        {
            const int32_t notice = next / 4;
            if (PlayerPrefs::GetInt(GmText(GmNoticeShownKey(notice)), 0) == 0)
                pendingNotice = notice;
        }
        PlayerPrefs::SetInt(GmKeyed(ScreenTexts::kLevelUnlockedPrefix, next), 1);
        PlayerPrefs::SetInt(GmText(ScreenTexts::kMapFocusKey), next);
        PlayerPrefs::Save();
        StorePendingNotice();
        UnlockLevelRewards();
    }
    levels->StopLevelMusic();
    LevelCompleted.Raise();
    levelComplete = true;
    VelmoEngine::Screen::set_sleepTimeout(kGmScreenSystemSetting);
}

void GameManager::StorePendingNotice()
{
    if (GmNoNotice(pendingNotice))
        return;
    // Written to the preferences as well, since the member is lost with the manager.
    PlayerPrefs::SetInt(GmText(ScreenTexts::kPendingNoticeKey), pendingNotice);
    PlayerPrefs::Save();
}

void GameManager::UnlockLevelRewards()
{
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    const Ref<LevelsManager::IntArray> items = levels->GetUnlockedItems();
    if (items && IsSome(itemUnlockScreen))
    {
        const Ref<ItemCatalog> catalog = ItemCatalog::get_Instance();
        for (int32_t i = 0; i < items->GetLength(); ++i)
        {
            const int32_t item = (*items)[i];
            if (catalog->GetItemState(item) == kGmAnnouncedItemKind)
                itemUnlockScreen->QueueItem(item);
        }
    }
    const Ref<LevelsManager::IntArray> powerUps = levels->GetUnlockedPowerUps();
    if (!powerUps)
        return;
    const Ref<PowerUpManager> manager = PowerUpManager::get_Instance();
    const Ref<String> unannounced = GmText(GS::kGmPowerUpGiftDefault);
    for (int32_t i = 0; i < powerUps->GetLength(); ++i)
    {
        const int32_t kind = (*powerUps)[i];
        if (!manager->IsUnlocked(kind))
            manager->Unlock(kind);
        const Ref<String> key = GmKeyed(GS::kGmPowerUpGiftPrefix, i);
        // The default comes back while the key has not been written, so the stock is given once:
        // the given marker is saved before AddStock, and the next win finds it.
        const Ref<String> marker = PlayerPrefs::GetString(key, unannounced);
        if (marker && marker->GetChars() == unannounced->GetChars())
        {
            PlayerPrefs::SetString(key, GmText(GS::kGmPowerUpGiftGiven));
            PlayerPrefs::Save();
            manager->AddStock(kind, 1);
        }
    }
}

// ---- Notice chain ----

void GameManager::ShowPendingNotice()
{
    if (GmNoNotice(pendingNotice) || !IsSome(adviceManager))
    {
        AnnounceNext();
        return;
    }
    // Cleared before the dialog opens, so coming through here again goes straight to the
    // announcements.
    pendingNotice = 0;
    adviceManager->ShowDialog(Language::GetText(GmText(GS::kGmNoticeTitleKey), GeneralSection),
                              Language::GetText(GmText(GS::kGmNoticeTextKey), GeneralSection),
                              Handler::Bind<&GameManager::AnnounceNext>(Ref<GameManager>(this)));
}

// Shows one announcement per call and hands itself on as the handler that continues the chain.
// Items come before power-ups, and only when both are used up, or there is no advice manager, does
// it leave. Two items and one new power-up take four calls: three announcements, then the exit.
void GameManager::AnnounceNext()
{
    const Ref<Handler> next = Handler::Bind<&GameManager::AnnounceNext>(Ref<GameManager>(this));
    if (IsSome(adviceManager))
    {
        if (IsSome(itemUnlockScreen) && itemUnlockScreen->HasPendingItems())
        {
            const int32_t item = itemUnlockScreen->TakeFirstItem();
            const Ref<ItemCatalog> catalog = ItemCatalog::get_Instance();
            const Ref<String> key = GmText(GS::kGmItemUnlockedKey);
            const Ref<VelmoEngine::GameObject> icon =
                IsSome(catalogScreen) ? catalogScreen->GetItemIcon(item) : nullptr;
            adviceManager->ShowAnnouncement(catalog->GetItemName(item), Language::GetText(key, GeneralSection),
                                            catalog->GetItemDescription(item), next, icon,
                                            Language::GetFloat(key, GeneralSection), kGmAnnouncementSecondSize);
            return;
        }
        const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance();
        if (powerUps->HasNewKinds())
        {
            const int32_t kind = powerUps->TakeFirstNewKind();
            adviceManager->ShowAnnouncement(Language::GetText(GmText(GS::kGmPowerUpUnlockedKey), GeneralSection),
                                            powerUps->GetPowerUpName(kind), powerUps->GetPowerUpDescription(kind),
                                            next, managed::As<VelmoEngine::GameObject>(powerUps->GetPowerUpIcon(kind)),
                                            kGmPowerUpAnnouncementSize,
                                            kGmAnnouncementSecondSize);
            return;
        }
    }
    // This flag is tested first and so outweighs continueToNextLevel, which ExitToMenu leaves as
    // it is. With neither set, as after ResumeNotices, the menu scene is loaded directly.
    if (returnToMenuAfterNotices)
    {
        if (IsSome(timer))
            timer->StartCountdown(kGmQuitDelay, Handler::Bind<&GameManager::QuitLevel>(Ref<GameManager>(this)));
    }
    else if (continueToNextLevel)
    {
        if (IsSome(resultsScreen))
            resultsScreen->Close();
        if (const managed::Ref<LevelsManager> target = LevelsManager::get_Instance())
            target->LoadNextLevel();
    }
    else if (IsSome(levelLoader))
    {
        levelLoader->LoadLevel(GmText(ScreenTexts::kMenuSceneName));
    }
}

// ---- Leaving a level ----

void GameManager::ExitToMenu()
{
    // A running countdown is taken as an exit under way; a second press must not count or start
    // another.
    if (IsSome(timer) && timer->get_IsRunning())
        return;
    ++exitCount;
    if (GmLevelIndex() == 0)
        InstallTracker::TrackEventOnce(GmText(GS::kGmTrackFirstExit), nullptr);
    overlayOpen = false;
    if (const managed::Ref<TowerManager> target = TowerManager::get_Instance())
        target->CloseTowerPopup();
    if (IsSome(resultsScreen))
        resultsScreen->Close();
    if (const managed::Ref<LevelsManager> target = LevelsManager::get_Instance())
        target->SetTransitionCover(true);
    // After a win the notices come first and AnnounceNext starts the countdown at their end; in
    // any other case it starts at once.
    if (IsInState(GmText(GS::kGmStateLevelComplete)) && GmLives() > 0)
    {
        returnToMenuAfterNotices = true;
        ShowPendingNotice();
        return;
    }
    returnToMenuAfterNotices = false;
    if (IsSome(timer))
        timer->StartCountdown(kGmQuitDelay, Handler::Bind<&GameManager::QuitLevel>(Ref<GameManager>(this)));
}

void GameManager::PlayNextLevel()
{
    if (GmLevelIndex() == 0)
        InstallTracker::TrackEventOnce(GmText(GS::kGmTrackFirstNext), nullptr);
    // Both flags are set before the chain starts, since without notices AnnounceNext acts on them
    // within this very call.
    continueToNextLevel = true;
    returnToMenuAfterNotices = false;
    ShowPendingNotice();
}

// Clears both flags, so the chain ends by loading the menu scene; with no lives left nothing
// happens beyond that.
void GameManager::ResumeNotices()
{
    continueToNextLevel = false;
    returnToMenuAfterNotices = false;
    if (GmLives() > 0)
        ShowPendingNotice();
}

// ---- Waves ----

void GameManager::OnWaveStarted(int32_t wave)
{
    // Waves count from 0: only the first starts the level music, later ones just add their record.
    waveStatistics->Add(managed::New<PlayWaveStatistics>(wave));
    if (wave == 0)
        if (const managed::Ref<LevelsManager> target = LevelsManager::get_Instance())
            target->StartLevelMusic();
}

Ref<PlayWaveStatistics> GameManager::GetWaveStatistics(int32_t wave) const
{
    for (const Ref<PlayWaveStatistics>& record : *waveStatistics)
        if (record && record->wave == wave)
            return record;
    return nullptr;
}

// ---- Engine messages ----

void GameManager::Start()
{
    const Ref<HudReferences> hud = HudReferences::get_Instance();
    if (hud)
        itemUnlockScreen = hud->GetItemUnlockScreen();
    rewardGiver = get_gameObject()->GetComponent<RewardGiver>();
    const Ref<VelmoEngine::GameObject> results = VelmoEngine::GameObject::Find(GmText(GS::kGmResultsObjectName));
    if (IsSome(results))
    {
        const Ref<ResultsScreen> screen = results->GetComponent<ResultsScreen>();
        if (IsSome(screen))
        {
            // The screen gets the reward giver even when resultsScreen was already set; the search
            // result fills that field only if it is empty.
            screen->SetRewardGiver(rewardGiver);
            if (!IsSome(resultsScreen))
                resultsScreen = screen;
        }
    }

    timer = get_gameObject()->GetComponent<CountdownTimer>();
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (IsSome(camera))
        camera->set_transparencySortMode(TouchPicker::kOrthographicSortMode);

    BuildStates();
    SetInitialState(GmText(GS::kGmStateBoot));

    // Sized after the clip array, so that an index drawn fits it; with no clips the bag is empty
    // and LoseLives plays none.
    hurtBag->Init(hurtClips ? hurtClips->GetLength() : 0);
    audioSource = get_gameObject()->GetComponent<VelmoEngine::AudioSource>();

    VelmoEngine::Resources::UnloadUnusedAssets();
    VelmoEngine::Screen::set_sleepTimeout(kGmScreenSystemSetting);
    exitCount = 0;
}

void GameManager::Update()
{
    FSM::Update();
    using VelmoEngine::Input;
    using VelmoEngine::Time;
    // D and S are tested on their own and Z, X, C as one chain, so with D and Z in one frame Z's 4
    // replaces the 50. X brings back normal speed.
    if (Input::GetKeyDown(kGmKeyD))
        Time::set_timeScale(50.0f);
    if (Input::GetKeyDown(kGmKeyS))
        Time::set_timeScale(10.0f);
    if (Input::GetKeyDown(kGmKeyZ))
        Time::set_timeScale(4.0f);
    else if (Input::GetKeyDown(kGmKeyX))
        Time::set_timeScale(1.0f);
    else if (Input::GetKeyDown(kGmKeyC))
        Time::set_timeScale(0.1f);
}

void GameManager::OnEnable()
{
    if (IsSome(cameraPathMover))
        cameraPathMover->add_MoveFinished(Handler::Bind<&GameManager::OnCameraPathFinished>(Ref<GameManager>(this)));
}

void GameManager::OnDisable()
{
    if (IsSome(cameraPathMover))
        cameraPathMover->remove_MoveFinished(
            Handler::Bind<&GameManager::OnCameraPathFinished>(Ref<GameManager>(this)));
}

void GameManager::OnApplicationPause(bool pausing)
{
    // Only play is interrupted; a paused, frozen or overlaid game and the menu are left alone when
    // the application goes to the background.
    if (pausing && IsInState(GmText(GS::kGmStatePlaying)))
        Pause();
}

void GameManager::iOSMemoryWarningReceiver()
{
    const float now = VelmoEngine::Time::get_realtimeSinceStartup();
    // 0 means no cleanup yet. After one at 12 s, a warning at 15 s is ignored and one at 17 s
    // runs. Real time is used, so the time scale keys do not stretch the interval.
    if (lastMemoryCleanup != 0.0f && now - lastMemoryCleanup < kGmMemoryCleanupInterval)
        return;
    // Collected first, so that assets held only by dead objects can go in the unload that follows.
    managed::GC::Collect();
    VelmoEngine::Resources::UnloadUnusedAssets();
    lastMemoryCleanup = now;
}

void GameManager::OnCameraPathFinished()
{
    if (!IsSome(cameraPathMover))
        return;
    switch (cameraPathMover->get_Mode())
    {
    case kGmModeBeginLevel:
        // Lives, statistics and music are set up before play is entered.
        BeginLevel();
        Resume();
        VelmoEngine::Resources::UnloadUnusedAssets();
        break;
    case kGmModeResume:
        Resume();
        break;
    case kGmModePause:
        Pause();
        break;
    case kGmModeUnset:
        Debug::LogError(GS::kGmCameraModeUnset);
        break;
    default:
        break;
    }
}

} // namespace Game
