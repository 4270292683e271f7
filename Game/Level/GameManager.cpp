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

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/GC.h"

#include <string>
#include <string_view>

namespace Game {

using managed::Ref;
using managed::String;
using VelmoEngine::Debug;
using VelmoEngine::Object;
using VelmoEngine::PlayerPrefs;
namespace GS = GameStrings;

namespace {

Ref<String> S(std::string_view text)
{
    return String::FromUtf8(text);
}

Ref<String> Keyed(std::string_view prefix, int32_t number)
{
    return S(std::string(prefix) + std::to_string(number));
}

// The screen's idle timeout: the screen kept on during play, else the system's setting.
constexpr int32_t kScreenNeverSleeps = -1;
constexpr int32_t kScreenSystemSetting = -2;
constexpr int32_t kSortOrthographic = 1;

// The camera path mover's modes.
using Arrival = CameraPathMover::ArrivalAction;
constexpr int32_t kModeUnset = static_cast<int32_t>(Arrival::Unset);
constexpr int32_t kModeBeginLevel = static_cast<int32_t>(Arrival::BeginLevel);
constexpr int32_t kModeResume = static_cast<int32_t>(Arrival::Resume);
constexpr int32_t kModePause = static_cast<int32_t>(Arrival::Pause);

constexpr float kQuitDelay = 0.66f;
constexpr float kMemoryCleanupInterval = 5.0f;
constexpr float kPowerUpAnnouncementSize = 0.55f;
constexpr float kAnnouncementSecondSize = 0.45f;
// The catalogue kind whose unlocked items are announced.
constexpr int32_t kAnnouncedItemKind = 2;

// Development keys: time scale while held down in a frame.
constexpr int32_t kKeyD = 'd';
constexpr int32_t kKeyS = 's';
constexpr int32_t kKeyZ = 'z';
constexpr int32_t kKeyX = 'x';
constexpr int32_t kKeyC = 'c';

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

int32_t CurrentLevelIndex()
{
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    return levels ? levels->get_LevelIndex() : -1;
}

int32_t CurrentLives()
{
    const Ref<LivesController> lives = LivesController::get_Instance();
    return lives ? lives->get_Lives() : 0;
}

// The notice-shown key of notice number (1 to 5).
std::string_view NoticeShownKey(int32_t notice)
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
bool HasTutorialPanels()
{
    const int32_t level = CurrentLevelIndex();
    return level >= 0 && level <= 2;
}

bool IsNoNotice(int32_t notice)
{
    return notice == 0 || notice == 6;
}

// The sound manager's play members (interim: straight on the source).
void PlayOnce(const Ref<VelmoEngine::AudioSource>& source, const Ref<VelmoEngine::AudioClip>& clip)
{
    if (Alive(source.Get()) && Alive(clip.Get()))
        source->PlayOneShot(clip);
}
void PlayClip(const Ref<VelmoEngine::AudioSource>& source, const Ref<VelmoEngine::AudioClip>& clip)
{
    if (Alive(source.Get()) && !source->get_isPlaying())
    {
        source->set_clip(clip);
        source->Play();
    }
}
void StopSource(const Ref<VelmoEngine::AudioSource>& source)
{
    if (Alive(source.Get()))
        source->Stop();
}

} // namespace

GameManager::GameManager()
    : hurtBag(managed::New<RandomIndexBag>()), waveStatistics(managed::New<StatisticsList>())
{
}

// ---- Static access ----

void GameManager::FindInstance()
{
    if (Alive(instanceObject.Get()))
        return;
    instanceObject = VelmoEngine::GameObject::Find(S(GS::kGmObjectName));
    if (!Alive(instanceObject.Get()))
    {
        instanceObject = nullptr;
        instanceComponent = nullptr;
        return;
    }
    instanceComponent = instanceObject->GetComponent<GameManager>();
    if (!Alive(instanceComponent.Get()))
    {
        instanceComponent = nullptr;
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

bool GameManager::get_Exists()
{
    return Alive(instanceComponent.Get()) && Alive(instanceObject.Get());
}

void GameManager::DestroyInstance()
{
    if (Alive(instanceObject.Get()))
        Object::Destroy(instanceObject);
    instanceObject = nullptr;
    instanceComponent = nullptr;
}

void GameManager::InitialiseSections()
{
    GeneralSection = S(GS::kGmGeneralSection);
    ItemsSection = S(GS::kGmItemsSection);
    AdviceSection = S(GS::kGmAdviceSection);
    PowerUpsSection = S(GS::kGmPowerUpsSection);
    SharingSection = S(GS::kGmSharingSection);
}

// ---- States ----

void GameManager::BuildStates()
{
    const Ref<GameManager> self(this);
    auto bind = [&self](auto f) { return Handler::FromCallable([target = self.Get(), f] { (target->*f)(); }, self); };
    const Ref<Handler> none;

    AddState(S(GS::kGmStateBoot), none, none, bind(&GameManager::ExitBoot));
    AddState(S(GS::kGmStateMenu), bind(&GameManager::EnterMenu), none, none);
    AddState(S(GS::kGmStateLevelStart), bind(&GameManager::EnterLevelStart), none, none);
    AddState(S(GS::kGmStatePlaying), bind(&GameManager::EnterPlaying), bind(&GameManager::CountPlayTime),
             bind(&GameManager::ExitPlaying));
    AddState(S(GS::kGmStatePaused), bind(&GameManager::EnterPaused), none, bind(&GameManager::ExitPaused));
    AddState(S(GS::kGmStateOverlay), bind(&GameManager::EnterOverlay), none, bind(&GameManager::ExitOverlay));
    AddState(S(GS::kGmStateFrozen), bind(&GameManager::EnterFrozen), bind(&GameManager::CountPlayTime),
             bind(&GameManager::ExitFrozen));
    AddState(S(GS::kGmStateLevelComplete), bind(&GameManager::EnterLevelComplete), none,
             bind(&GameManager::ExitLevelComplete));

    AddTransition(S(GS::kGmStateBoot), S(GS::kGmStateMenu), none);
    AddTransition(S(GS::kGmStateMenu), S(GS::kGmStateLevelStart), bind(&GameManager::SetCameraModeBeginLevel));
    AddTransition(S(GS::kGmStatePlaying), S(GS::kGmStateFrozen), none);
    AddTransition(S(GS::kGmStatePlaying), S(GS::kGmStateLevelComplete), none);
    AddTransition(S(GS::kGmStatePlaying), S(GS::kGmStatePaused), none);
    AddTransition(S(GS::kGmStatePlaying), S(GS::kGmStateOverlay), bind(&GameManager::OverlayOpenedMusic));
    AddTransition(S(GS::kGmStateLevelStart), S(GS::kGmStatePlaying), none);
    AddTransition(S(GS::kGmStateOverlay), S(GS::kGmStatePlaying), bind(&GameManager::OverlayClosedMusic));
    AddTransition(S(GS::kGmStateOverlay), S(GS::kGmStatePaused), none);
    AddTransition(S(GS::kGmStatePaused), S(GS::kGmStatePlaying), none);
    AddTransition(S(GS::kGmStatePaused), S(GS::kGmStateOverlay), none);
    AddTransition(S(GS::kGmStatePaused), S(GS::kGmStateMenu), none);
    AddTransition(S(GS::kGmStateFrozen), S(GS::kGmStatePlaying), none);
    AddTransition(S(GS::kGmStateLevelComplete), S(GS::kGmStateMenu), none);
    // An orb's tween runs on through a freeze and can take the last life while frozen: the level must still end.
    AddTransition(S(GS::kGmStateFrozen), S(GS::kGmStateLevelComplete), none);
}

void GameManager::ExitBoot()
{
    if (Alive(adviceManager.Get()))
        adviceManager->DismissAdvice();
    VelmoEngine::Resources::UnloadUnusedAssets();
}

void GameManager::EnterMenu()
{
    playTime = 0.0f;
    LevelsManager::get_Instance()->SetTransitionCover(false);
}

void GameManager::EnterLevelStart()
{
    if (!Alive(cameraPathMover.Get()))
        return;
    switch (cameraPathMover->get_Mode())
    {
    case kModeBeginLevel:
        cameraPathMover->MoveHome();
        LevelsManager::get_Instance()->FadeMusicOut(1.0f);
        break;
    case kModeResume:
        cameraPathMover->MoveHome();
        break;
    case kModePause:
        cameraPathMover->MoveToTarget();
        break;
    case kModeUnset:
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
    if (HasTutorialPanels() && Alive(panelController.Get()))
        panelController->HideTutorialPanels();
    VelmoEngine::Screen::set_sleepTimeout(kScreenSystemSetting);
}

void GameManager::ExitPaused()
{
    Resumed.Raise();
    paused = false;
    if (HasTutorialPanels() && Alive(panelController.Get()))
        panelController->ShowTutorialPanels();
    VelmoEngine::Screen::set_sleepTimeout(kScreenNeverSleeps);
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
    if (Alive(cameraPathMover.Get()))
        cameraPathMover->SetModeBeginLevel();
}

void GameManager::OverlayOpenedMusic()
{
    LevelsManager::get_Instance()->OnOverlayOpened();
}

void GameManager::OverlayClosedMusic()
{
    LevelsManager::get_Instance()->OnOverlayClosed();
}

// ---- State requests ----

void GameManager::GoToMenu()
{
    ChangeState(S(GS::kGmStateMenu));
}

void GameManager::StartLevel()
{
    ChangeState(S(GS::kGmStateLevelStart));
}

void GameManager::OpenOverlay()
{
    ChangeState(S(GS::kGmStateOverlay));
}

void GameManager::Resume()
{
    ChangeState(S(GS::kGmStatePlaying));
    VelmoEngine::Screen::set_sleepTimeout(kScreenNeverSleeps);
}

void GameManager::Pause()
{
    if (Alive(panelController.Get()) && panelController->IsMainPanelShowing())
        return;
    if (!frozen && !paused)
        ChangeState(S(GS::kGmStatePaused));
    else if (paused)
        Debug::Log(GS::kGmAlreadyPaused);
}

void GameManager::CompleteLevel()
{
    if (CurrentLevelIndex() == 0)
        InstallTracker::TrackEvent(S(GS::kGmTrackFirstWon));
    ChangeState(S(GS::kGmStateLevelComplete));
}

void GameManager::ToggleOverlay()
{
    const bool turning = RotatingTileManager::get_Instance()->IsAnyTileTurning();
    if (overlayOpen)
    {
        overlayOpen = false;
        Resume();
        if (RotatingTileManager::get_Instance()->IsAnyTileTurning())
            PushFreeze();
        return;
    }
    overlayOpen = true;
    if (turning)
        PopFreeze(false);
    OpenOverlay();
}

int32_t GameManager::PushFreeze()
{
    if (freezeCount == 0)
        ChangeState(S(GS::kGmStateFrozen));
    EnemyManager::get_Instance()->PauseAllEnemies();
    return ++freezeCount;
}

void GameManager::PopFreeze(bool keepFrozen)
{
    --freezeCount;
    if (freezeCount == 0)
        Resume();
    EnemyManager::get_Instance()->ResumeEnemies(freezeCount != 0 ? true : keepFrozen);
}

void GameManager::QuitLevel()
{
    LevelQuit.Raise();
    levelComplete = false;
    StopSource(audioSource);
    GoToMenu();
    LevelsManager::get_Instance()->LeaveLevel();
}

void GameManager::BeginLevel()
{
    LevelBegun.Raise();
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    if (levels->get_LevelIndex() != 0)
        levels->StartPreWaveMusic();
    else if (Alive(panelController.Get()))
        panelController->SetupFirstLevelHud();
    waveStatistics->Clear();
    LivesController::get_Instance()->SetLives(levels->GetStartingLives());
    VelmoEngine::Screen::set_sleepTimeout(kScreenNeverSleeps);
}

void GameManager::LoseLives(int32_t damage)
{
    const Ref<LivesController> lives = LivesController::get_Instance();
    if (lives->get_Lives() == 0)
        return;
    lives->AddLives(damage == -1 ? -lives->get_Lives() : -damage);
    if (lives->get_Lives() < 0)
        lives->SetLives(0);

    const int32_t left = lives->get_Lives();
    if (left > 2)
    {
        // -1 from an empty bag: no clip to play.
        const int32_t index = hurtBag->Next();
        if (index >= 0 && hurtClips && index < hurtClips->GetLength())
            PlayOnce(lives->GetAudioSource(), (*hurtClips)[index]);
        lives->PlayHurtReaction(0);
    }
    else if (left > 0)
    {
        PlayOnce(lives->GetAudioSource(), lowLivesClip);
        lives->PlayHurtReaction(left == 2 ? 1 : 2);
    }
    else
    {
        defeatClip = defeatClipPath ? VelmoEngine::As<VelmoEngine::AudioClip>(VelmoEngine::Resources::Load(defeatClipPath))
                                    : nullptr;
        if (Alive(defeatClip.Get()))
            PlayClip(audioSource, defeatClip);
        CompleteLevel();
    }
}

void GameManager::GrantLife()
{
    LivesController::get_Instance()->AddLives(1);
}

// ---- Level end ----

void GameManager::EnterLevelComplete()
{
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    if (CurrentLives() > 0)
    {
        if (Alive(rewardGiver.Get()))
            rewardGiver->GrantRewards();
        const int32_t next = levels->get_LevelIndex() + 1;
        if (next > 0 && next <= 20 && next % 4 == 0)
        {
            const int32_t notice = next / 4;
            if (PlayerPrefs::GetInt(S(NoticeShownKey(notice)), 0) == 0)
                pendingNotice = notice;
        }
        PlayerPrefs::SetInt(Keyed(GS::kGmLevelUnlockPrefix, next), 1);
        PlayerPrefs::SetInt(S(ScreenTexts::kMapFocusKey), next);
        PlayerPrefs::Save();
        StorePendingNotice();
        UnlockLevelRewards();
    }
    levels->StopLevelMusic();
    LevelCompleted.Raise();
    levelComplete = true;
    VelmoEngine::Screen::set_sleepTimeout(kScreenSystemSetting);
}

void GameManager::StorePendingNotice()
{
    if (IsNoNotice(pendingNotice))
        return;
    PlayerPrefs::SetInt(S(ScreenTexts::kPendingNoticeKey), pendingNotice);
    PlayerPrefs::Save();
}

void GameManager::UnlockLevelRewards()
{
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    const Ref<LevelsManager::IntArray> items = levels->GetUnlockedItems();
    if (items && Alive(itemUnlockScreen.Get()))
    {
        const Ref<ItemCatalog> catalog = ItemCatalog::get_Instance();
        for (int32_t i = 0; i < items->GetLength(); ++i)
        {
            const int32_t item = (*items)[i];
            if (catalog->GetItemKind(item) == kAnnouncedItemKind)
                itemUnlockScreen->QueueItem(item);
        }
    }
    const Ref<LevelsManager::IntArray> powerUps = levels->GetUnlockedPowerUps();
    if (!powerUps)
        return;
    const Ref<PowerUpManager> manager = PowerUpManager::get_Instance();
    const Ref<String> unannounced = S(GS::kGmPowerUpGiftDefault);
    for (int32_t i = 0; i < powerUps->GetLength(); ++i)
    {
        const int32_t kind = (*powerUps)[i];
        if (!manager->IsUnlocked(kind))
            manager->Unlock(kind);
        const Ref<String> key = Keyed(GS::kGmPowerUpGiftPrefix, i);
        const Ref<String> marker = PlayerPrefs::GetString(key, unannounced);
        if (marker && marker->GetChars() == unannounced->GetChars())
        {
            PlayerPrefs::SetString(key, S(GS::kGmPowerUpGiftGiven));
            PlayerPrefs::Save();
            manager->AddStock(kind, 1);
        }
    }
}

// ---- Notice chain ----

void GameManager::ShowPendingNotice()
{
    if (IsNoNotice(pendingNotice) || !Alive(adviceManager.Get()))
    {
        AnnounceNext();
        return;
    }
    pendingNotice = 0;
    adviceManager->ShowDialog(Language::GetText(S(GS::kGmNoticeTitleKey), GeneralSection),
                              Language::GetText(S(GS::kGmNoticeTextKey), GeneralSection),
                              Handler::Bind<&GameManager::AnnounceNext>(Ref<GameManager>(this)));
}

void GameManager::AnnounceNext()
{
    const Ref<Handler> next = Handler::Bind<&GameManager::AnnounceNext>(Ref<GameManager>(this));
    if (Alive(adviceManager.Get()))
    {
        if (Alive(itemUnlockScreen.Get()) && itemUnlockScreen->HasPendingItems())
        {
            const int32_t item = itemUnlockScreen->TakeFirstItem();
            const Ref<ItemCatalog> catalog = ItemCatalog::get_Instance();
            const Ref<String> key = S(GS::kGmItemUnlockedKey);
            const Ref<VelmoEngine::GameObject> icon =
                Alive(catalogScreen.Get()) ? catalogScreen->GetItemIcon(item) : nullptr;
            adviceManager->ShowAnnouncement(catalog->GetItemName(item), Language::GetText(key, GeneralSection),
                                            catalog->GetItemDescription(item), next, icon,
                                            Language::GetFloat(key, GeneralSection), kAnnouncementSecondSize);
            return;
        }
        const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance();
        if (powerUps->HasNewKinds())
        {
            const int32_t kind = powerUps->TakeFirstNewKind();
            adviceManager->ShowAnnouncement(Language::GetText(S(GS::kGmPowerUpUnlockedKey), GeneralSection),
                                            powerUps->GetPowerUpName(kind), powerUps->GetPowerUpDescription(kind),
                                            next, powerUps->GetPowerUpIcon(kind), kPowerUpAnnouncementSize,
                                            kAnnouncementSecondSize);
            return;
        }
    }
    if (returnToMenuAfterNotices)
    {
        if (Alive(timer.Get()))
            timer->StartCountdown(kQuitDelay, Handler::Bind<&GameManager::QuitLevel>(Ref<GameManager>(this)));
    }
    else if (continueToNextLevel)
    {
        if (Alive(resultsScreen.Get()))
            resultsScreen->Close();
        LevelsManager::get_Instance()->LoadNextLevel();
    }
    else if (Alive(levelLoader.Get()))
    {
        levelLoader->LoadLevel(S(ScreenTexts::kMenuSceneName));
    }
}

// ---- Leaving a level ----

void GameManager::ExitToMenu()
{
    if (Alive(timer.Get()) && timer->get_IsRunning())
        return;
    ++exitCount;
    if (CurrentLevelIndex() == 0)
        InstallTracker::TrackEvent(S(GS::kGmTrackFirstExit));
    overlayOpen = false;
    TowerManager::get_Instance()->CloseTowerPopup();
    if (Alive(resultsScreen.Get()))
        resultsScreen->Close();
    LevelsManager::get_Instance()->SetTransitionCover(true);
    if (IsInState(S(GS::kGmStateLevelComplete)) && CurrentLives() > 0)
    {
        returnToMenuAfterNotices = true;
        ShowPendingNotice();
        return;
    }
    returnToMenuAfterNotices = false;
    if (Alive(timer.Get()))
        timer->StartCountdown(kQuitDelay, Handler::Bind<&GameManager::QuitLevel>(Ref<GameManager>(this)));
}

void GameManager::PlayNextLevel()
{
    if (CurrentLevelIndex() == 0)
        InstallTracker::TrackEvent(S(GS::kGmTrackFirstNext));
    continueToNextLevel = true;
    returnToMenuAfterNotices = false;
    ShowPendingNotice();
}

void GameManager::ResumeNotices()
{
    continueToNextLevel = false;
    returnToMenuAfterNotices = false;
    if (CurrentLives() > 0)
        ShowPendingNotice();
}

// ---- Waves ----

void GameManager::OnWaveStarted(int32_t wave)
{
    waveStatistics->Add(managed::New<PlayWaveStatistics>(wave));
    if (wave == 0)
        LevelsManager::get_Instance()->StartLevelMusic();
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
    const Ref<VelmoEngine::GameObject> results = VelmoEngine::GameObject::Find(S(GS::kGmResultsObjectName));
    if (Alive(results.Get()))
    {
        const Ref<ResultsScreen> screen = results->GetComponent<ResultsScreen>();
        if (Alive(screen.Get()))
        {
            screen->SetRewardGiver(rewardGiver);
            if (!Alive(resultsScreen.Get()))
                resultsScreen = screen;
        }
    }

    timer = get_gameObject()->GetComponent<CountdownTimer>();
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (Alive(camera.Get()))
        camera->set_transparencySortMode(kSortOrthographic);

    BuildStates();
    SetInitialState(S(GS::kGmStateBoot));

    hurtBag->Init(hurtClips ? hurtClips->GetLength() : 0);
    audioSource = get_gameObject()->GetComponent<VelmoEngine::AudioSource>();

    VelmoEngine::Resources::UnloadUnusedAssets();
    VelmoEngine::Screen::set_sleepTimeout(kScreenSystemSetting);
    exitCount = 0;
}

void GameManager::Update()
{
    FSM::Update();
    using VelmoEngine::Input;
    using VelmoEngine::Time;
    if (Input::GetKeyDown(kKeyD))
        Time::set_timeScale(50.0f);
    if (Input::GetKeyDown(kKeyS))
        Time::set_timeScale(10.0f);
    if (Input::GetKeyDown(kKeyZ))
        Time::set_timeScale(4.0f);
    else if (Input::GetKeyDown(kKeyX))
        Time::set_timeScale(1.0f);
    else if (Input::GetKeyDown(kKeyC))
        Time::set_timeScale(0.1f);
}

void GameManager::OnEnable()
{
    if (Alive(cameraPathMover.Get()))
        cameraPathMover->add_MoveFinished(Handler::Bind<&GameManager::OnCameraPathFinished>(Ref<GameManager>(this)));
}

void GameManager::OnDisable()
{
    if (Alive(cameraPathMover.Get()))
        cameraPathMover->remove_MoveFinished(
            Handler::Bind<&GameManager::OnCameraPathFinished>(Ref<GameManager>(this)));
}

void GameManager::OnApplicationPause(bool pausing)
{
    if (pausing && IsInState(S(GS::kGmStatePlaying)))
        Pause();
}

void GameManager::iOSMemoryWarningReceiver()
{
    const float now = VelmoEngine::Time::get_realtimeSinceStartup();
    if (lastMemoryCleanup != 0.0f && now - lastMemoryCleanup < kMemoryCleanupInterval)
        return;
    managed::GC::Collect();
    VelmoEngine::Resources::UnloadUnusedAssets();
    lastMemoryCleanup = now;
}

void GameManager::OnCameraPathFinished()
{
    if (!Alive(cameraPathMover.Get()))
        return;
    switch (cameraPathMover->get_Mode())
    {
    case kModeBeginLevel:
        BeginLevel();
        Resume();
        VelmoEngine::Resources::UnloadUnusedAssets();
        break;
    case kModeResume:
        Resume();
        break;
    case kModePause:
        Pause();
        break;
    case kModeUnset:
        Debug::LogError(GS::kGmCameraModeUnset);
        break;
    default:
        break;
    }
}

} // namespace Game
