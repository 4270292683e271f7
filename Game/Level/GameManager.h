#pragma once
// The game's one top-level state machine, on the scene object "GameManager": menu, level start, play, pause,
// overlay, freeze and level end. It raises the game-wide events, counts freezes, takes lives, saves unlocks and
// notices at a won level's end, runs the announcements before a level is left, keeps the level's per-wave
// statistics and answers the system's memory warnings and application pauses.

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/FSM.h"
#include "Game/Core/RandomIndexBag.h"
#include "Game/Level/LevelLoader.h"
#include "Game/Level/PlayWaveStatistics.h"
#include "Game/Level/RewardGiver.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/CameraPathMover.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Menu/ResultsScreen.h"
#include "Game/Screens/Shop/CatalogList.h"
#include "Game/Screens/Shop/ItemUnlockScreen.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class GameManager : public FSM
{
    VELMO_SCRIPT("Game", GameManager, FSM)
    VELMO_STATIC_FIELDS(0, instanceComponent, instanceObject, GeneralSection, ItemsSection, AdviceSection,
                        PowerUpsSection, SharingSection)
    VELMO_STATIC_FIELDS(managed::kFieldPublic, unlockAll)
    VELMO_FIELDS(managed::kFieldPublic, levelLoader, panelController, adviceManager, catalogScreen, resultsScreen,
                 cameraPathMover, rangeIndicator, hurtClips, lowLivesClip, defeatClipPath)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, audioSource, rewardGiver, timer,
                 itemUnlockScreen, hurtBag, waveStatistics, defeatClip, LevelBegun, LevelCompleted, PlayStarted,
                 PlayStopped, LevelQuit, FreezeStarted, FreezeEnded, Paused, Resumed, OverlayOpened, OverlayClosed,
                 overlayOpen, freezeCount, continueToNextLevel, returnToMenuAfterNotices, paused, frozen,
                 levelComplete, pendingNotice, exitCount, playTime, lastMemoryCleanup)
    VELMO_EVENTS(LevelBegun, LevelCompleted, PlayStarted, PlayStopped, LevelQuit, FreezeStarted, FreezeEnded, Paused,
                 Resumed, OverlayOpened, OverlayClosed)
    VELMO_METHODS(GoToMenu, StartLevel, OpenOverlay, Resume, Pause, CompleteLevel, ToggleOverlay, PushFreeze,
                  PopFreeze, QuitLevel, BeginLevel, LoseLives, GrantLife, ExitToMenu, PlayNextLevel, ResumeNotices,
                  OnWaveStarted, GetWaveStatistics, OnCameraPathFinished, ShowPendingNotice, AnnounceNext,
                  iOSMemoryWarningReceiver)

public:
    using Handler = managed::Func<void()>;
    using StatisticsList = managed::List<managed::Ref<PlayWaveStatistics>>;
    using ClipArray = managed::Array<managed::Ref<VelmoEngine::AudioClip>>;

    GameManager();

    // ---- Static access ----
    // Caches the object named "GameManager" and its component (an error when the component is missing).
    static void FindInstance();
    static managed::Ref<GameManager> get_Instance();
    static managed::Ref<VelmoEngine::GameObject> get_GameObject();
    // Both cached, without a search.
    static bool get_Exists();
    static void DestroyInstance();

    // ---- State requests ----
    void GoToMenu();
    void StartLevel();
    void OpenOverlay();
    void Resume();
    void Pause();
    void CompleteLevel();
    void ToggleOverlay();
    int32_t PushFreeze();
    void PopFreeze(bool keepFrozen);
    void QuitLevel();
    void BeginLevel();
    // damage -1 takes all lives.
    void LoseLives(int32_t damage);
    void GrantLife();
    void ExitToMenu();
    void PlayNextLevel();
    void ResumeNotices();
    // The level controller's wave-start handler.
    void OnWaveStarted(int32_t wave);
    managed::Ref<PlayWaveStatistics> GetWaveStatistics(int32_t wave) const;

    // ---- Queries ----
    bool IsPaused() const { return paused; }
    bool IsFrozen() const { return frozen; }
    bool IsOverlayOpen() const { return overlayOpen; }
    bool IsLevelComplete() const { return levelComplete; }
    float PlayTime() const { return playTime; }
    int32_t ExitNumber() const { return exitCount + 1; }
    int32_t FreezeCount() const { return freezeCount; }
    int32_t PendingNotice() const { return pendingNotice; }
    const managed::Ref<RewardGiver>& GetRewardGiver() const { return rewardGiver; }
    const managed::Ref<VelmoEngine::GameObject>& RangeIndicator() const { return rangeIndicator; }
    const managed::Ref<StatisticsList>& GetWaveStatisticsList() const { return waveStatistics; }

    // ---- Events ----
#define VELMO_GAME_MANAGER_EVENT(E)                                                                                \
    void add_##E(managed::Ref<Handler> handler) { E.Add(handler); }                                                \
    void remove_##E(managed::Ref<Handler> handler) { E.Remove(handler); }
    VELMO_GAME_MANAGER_EVENT(LevelBegun)
    VELMO_GAME_MANAGER_EVENT(LevelCompleted)
    VELMO_GAME_MANAGER_EVENT(PlayStarted)
    VELMO_GAME_MANAGER_EVENT(PlayStopped)
    VELMO_GAME_MANAGER_EVENT(LevelQuit)
    VELMO_GAME_MANAGER_EVENT(FreezeStarted)
    VELMO_GAME_MANAGER_EVENT(FreezeEnded)
    VELMO_GAME_MANAGER_EVENT(Paused)
    VELMO_GAME_MANAGER_EVENT(Resumed)
    VELMO_GAME_MANAGER_EVENT(OverlayOpened)
    VELMO_GAME_MANAGER_EVENT(OverlayClosed)
#undef VELMO_GAME_MANAGER_EVENT

    // ---- Engine messages ----
    void Start() override;
    void Update() override;
    void OnEnable();
    void OnDisable();
    void OnApplicationPause(bool pausing);
    // The system's memory warning, sent to the object by name.
    void iOSMemoryWarningReceiver();

    // The camera path mover's finished event.
    void OnCameraPathFinished();
    // The notice chain run before a level is left.
    void ShowPendingNotice();
    void AnnounceNext();

    // Localisation sections, set by the class's initialisation.
    static inline managed::Ref<managed::String> GeneralSection;
    static inline managed::Ref<managed::String> ItemsSection;
    static inline managed::Ref<managed::String> AdviceSection;
    static inline managed::Ref<managed::String> PowerUpsSection;
    static inline managed::Ref<managed::String> SharingSection;
    // Everything counts as unlocked (a development switch the catalogue screen reads).
    static inline bool unlockAll = false;
    // Sets the five sections (the image's declaration runs it).
    static void InitialiseSections();

    // Scene references.
    managed::Ref<LevelLoader> levelLoader;
    managed::Ref<PanelController> panelController;
    managed::Ref<AdviceManager> adviceManager;
    managed::Ref<CatalogList> catalogScreen;
    managed::Ref<ResultsScreen> resultsScreen;
    managed::Ref<CameraPathMover> cameraPathMover;
    managed::Ref<VelmoEngine::GameObject> rangeIndicator;
    managed::Ref<ClipArray> hurtClips;
    managed::Ref<VelmoEngine::AudioClip> lowLivesClip;
    managed::Ref<managed::String> defeatClipPath;

    // Real seconds since start-up of the last memory cleanup; 0 for never.
    float LastMemoryCleanup() const { return lastMemoryCleanup; }
    const managed::Ref<VelmoEngine::AudioSource>& GetAudioSource() const { return audioSource; }

private:
    void BuildStates();
    // The states' handlers and the transitions' callbacks.
    void ExitBoot();
    void EnterMenu();
    void EnterLevelStart();
    void EnterPlaying();
    void ExitPlaying();
    void CountPlayTime();
    void EnterPaused();
    void ExitPaused();
    void EnterOverlay();
    void ExitOverlay();
    void EnterFrozen();
    void ExitFrozen();
    void EnterLevelComplete();
    void ExitLevelComplete();
    void SetCameraModeBeginLevel();
    void OverlayOpenedMusic();
    void OverlayClosedMusic();
    // A won level's end: the pending notice saved, the level's items and power-ups unlocked.
    void StorePendingNotice();
    void UnlockLevelRewards();

    static inline managed::Ref<GameManager> instanceComponent;
    static inline managed::Ref<VelmoEngine::GameObject> instanceObject;

    managed::Ref<VelmoEngine::AudioSource> audioSource;
    managed::Ref<RewardGiver> rewardGiver;
    managed::Ref<CountdownTimer> timer;
    managed::Ref<ItemUnlockScreen> itemUnlockScreen;
    managed::Ref<RandomIndexBag> hurtBag;
    managed::Ref<StatisticsList> waveStatistics;
    managed::Ref<VelmoEngine::AudioClip> defeatClip;

    managed::EventField<void()> LevelBegun;
    managed::EventField<void()> LevelCompleted;
    managed::EventField<void()> PlayStarted;
    managed::EventField<void()> PlayStopped;
    managed::EventField<void()> LevelQuit;
    managed::EventField<void()> FreezeStarted;
    managed::EventField<void()> FreezeEnded;
    managed::EventField<void()> Paused;
    managed::EventField<void()> Resumed;
    managed::EventField<void()> OverlayOpened;
    managed::EventField<void()> OverlayClosed;

    bool overlayOpen = false;
    int32_t freezeCount = 0;
    bool continueToNextLevel = false;
    bool returnToMenuAfterNotices = false;
    bool paused = false;
    bool frozen = false;
    bool levelComplete = false;
    int32_t pendingNotice = 0;
    int32_t exitCount = 0;
    float playTime = 0.0f;
    float lastMemoryCleanup = 0.0f;
};

} // namespace Game
