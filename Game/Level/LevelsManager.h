#pragma once
// Knows the level being played and owns what belongs to it as a whole: loads its content, reads its JSON data
// (waves, starting values, slot schedules, items on offer, what winning unlocks), raises LevelLeft whenever the
// level is reset, plays the intro movie before the first level and runs the level's music (LevelMusic.cpp).

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Singleton.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/LevelLoader.h"
#include "Game/Screens/Advice/AdviceManager.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioEchoFilter.h"
#include "ScriptApi/Audio/AudioHighPassFilter.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"
#include "Platform/Plugins/VideoTexture.h"

#include "ScriptApi/Rendering/Texture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Game {

class LevelsManager : public Singleton<LevelsManager>
{
    VELMO_SCRIPT("Game", LevelsManager, Singleton<LevelsManager>)
    VELMO_FIELDS(managed::kFieldPublic, levelNames, adviceManager, transitionCover, levelLoader, menuMusic,
                 preWaveMusic, finalWaveSting, musicSources, echoFilter, highPassFilter, ambienceSource, movieScreen,
                 movieSoundPath, movieStartClip, startLevelIndex, musicFadeTime, overlayFadeTime, overlayVolume)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, levelIndex, levelData, levelText,
                 nextLevelText, unlockedItems, unlockedPowerUps, levelObject, movieSound, levelRunning, dataReloaded,
                 timer, worldColors, LevelLeft, preWavePaused, rampTime, rampingUp, rampingDown, moviePlayer)
    VELMO_EVENTS(LevelLeft)
    VELMO_METHODS(LoadLevel, LeaveLevel, EnterLevelMenu, LoadNextLevel, LoadMenuScene, SetTransitionCover,
                  LoadStartLevel, OnLevelContentLoaded, OnMovieReady, OnMovieFinished, OnMovieFrame,
                  PlayIntroFullScreenMovie, ReloadLevelData, ReloadUnlocks, PlayMovieStartClip)
    // The music's tween targets and handlers, called by name.
    VELMO_METHODS(SetMusicVolume, SetAmbienceVolume, StopLevelMusic, PauseMusic, StopAmbience,
                  SwitchToFinalWaveMusic, StopSting, OnPaused, OnResumed, OnFreezeStarted, OnFreezeEnded,
                  OnOverlayOpened, OnOverlayClosed)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, ambienceStopped)

public:
    using Handler = managed::Func<void()>;
    using NameArray = managed::Array<managed::Ref<managed::String>>;
    using SourceArray = managed::Array<managed::Ref<VelmoEngine::AudioSource>>;
    using IntArray = managed::Array<int32_t>;
    using ColorArray = managed::Array<VelmoEngine::Color>;

    LevelsManager();

    // ---- Level flow ----
    void Start();
    void LoadStartLevel();
    void LoadLevel(int32_t index);
    void OnLevelContentLoaded();
    void LeaveLevel();
    void EnterLevelMenu();
    void LoadNextLevel();
    void LoadMenuScene();
    void SetTransitionCover(bool visible);
    int32_t get_LevelIndex() const { return levelIndex; }
    managed::Ref<managed::String> GetLevelName() const;
    bool IsNoticeLevel() const;
    void add_LevelLeft(managed::Ref<Handler> handler) { LevelLeft.Add(handler); }
    void remove_LevelLeft(managed::Ref<Handler> handler) { LevelLeft.Remove(handler); }

    // Reads json as the level's data (false and one error on bad input: the previous data stays), then prepares
    // the tiles, towers and enemies and starts the intro or the menu.
    bool ReadLevelData(managed::Ref<managed::String> json);
    // The next level's unlocks: its items and the power-ups whose unlock level it is.
    bool ReadUnlocks(managed::Ref<managed::String> nextJson);
    void StartIntroOrMenu();

    // ---- Intro movie ----
    void OnMovieReady();
    void OnMovieFinished();
    void OnMovieFrame();
    void PlayIntroFullScreenMovie();
    // The full-screen path's countdown: the start clip once on the sound manager's own source.
    void PlayMovieStartClip();
    // The intro movie's player while it plays (none before and after); its texture is on movieScreen.
    plugins::VideoTexture* GetMoviePlayer() const { return plugins::VideoTexture::Find(moviePlayer); }

    // ---- Remote level data (nothing starts these) ----
    managed::Ref<managed::IEnumerator> LoadRemoteLevelData();
    managed::Ref<managed::IEnumerator> LoadRemoteUnlocks();
    void ReloadLevelData();
    void ReloadUnlocks();

    // ---- Level data queries ----
    const managed::Ref<LevelData>& GetLevelData() const { return levelData; }
    managed::Ref<WaveData> GetWave(int32_t i) const;
    int32_t GetWaveCount() const;
    int32_t GetSpawnCount(int32_t wave) const;
    managed::Ref<managed::Array<float>> GetSpawnDelays(int32_t wave) const;
    managed::Ref<LevelData::IntList> GetAvailableItems() const;
    int32_t GetAvailableItemCount() const;
    int32_t GetAvailableItem(int32_t i) const;
    int32_t GetStartingLives() const;
    int32_t GetTileSetting() const;
    int32_t GetStartingCoins() const;
    int32_t GetEarlyCallBonus() const;
    int32_t GetExtraItemSlots() const;
    managed::Ref<LevelData::IntList> GetEnemyKindsUsed() const;
    bool IsSlotOpen(int32_t tile, managed::Ref<managed::String> slotName, int32_t waveNumber) const;
    int32_t CountScheduledSlots() const;
    managed::Ref<IntArray> GetUnlockedItems() const;
    managed::Ref<IntArray> GetUnlockedPowerUps() const;
    VelmoEngine::Color GetWorldColor() const;

    // ---- Music (LevelMusic.cpp) ----
    void PlayMenuMusic();
    void StartPreWaveMusic();
    void StopPreWaveMusic();
    void PausePreWaveMusic();
    void ResumePreWaveMusic();
    void StartLevelMusic();
    void StopLevelMusic();
    void PlayFinalWaveSting();
    void StopSting();
    void SwitchToFinalWaveMusic();
    void FadeMusicOut(float v);
    void FadeMusicIn(float v);
    void FadeMusicOutAndPause(float v);
    void FadeAmbienceOutAndStop(float v);
    void FadeAmbienceIn(float v);
    void FadeMusicTo(float volume, float time);
    void FadeAmbienceTo(float volume, float time);
    void FadeMusicBack(float volume, float time);
    void FadeAmbienceBack(float volume, float time);
    void SetMusicVolume(float volume);
    void SetAmbienceVolume(float volume);
    void PauseMusic();
    void StopAmbience();
    void RampFilterUp();
    void RampFilterDown();
    bool IsLevelRunning() const { return levelRunning; }

    // ---- Handlers ----
    void OnPaused();
    void OnResumed();
    void OnFreezeStarted();
    void OnFreezeEnded();
    // The game-state manager's transition callbacks into and out of the overlay.
    void OnOverlayOpened();
    void OnOverlayClosed();

    // ---- Engine messages ----
    void Update();
    void OnEnable();
    void OnDisable();

    // Scene references.
    managed::Ref<NameArray> levelNames;
    managed::Ref<AdviceManager> adviceManager;
    managed::Ref<VelmoEngine::GameObject> transitionCover;
    managed::Ref<LevelLoader> levelLoader;
    managed::Ref<VelmoEngine::AudioClip> menuMusic;
    managed::Ref<VelmoEngine::AudioClip> preWaveMusic;
    managed::Ref<VelmoEngine::AudioClip> finalWaveSting;
    managed::Ref<SourceArray> musicSources;  // [0] menu and level music, [1] pre-wave music and the sting
    managed::Ref<VelmoEngine::AudioEchoFilter> echoFilter;
    managed::Ref<VelmoEngine::AudioHighPassFilter> highPassFilter;
    managed::Ref<VelmoEngine::AudioSource> ambienceSource;
    managed::Ref<VelmoEngine::GameObject> movieScreen;
    managed::Ref<managed::String> movieSoundPath;
    managed::Ref<VelmoEngine::AudioClip> movieStartClip;
    int32_t startLevelIndex = -1;
    float musicFadeTime = 1.0f;
    float overlayFadeTime = 0.5f;
    float overlayVolume = 0.3f;

    // The freeze effect's ramp.
    static constexpr float kCutoffMax = 1200.0f;
    static constexpr float kHighPassRampTime = 1.0f;
    static constexpr float kEchoRampTime = 1.5f;

    // Run-time state (tests read and set it).
    int32_t levelIndex = -1;
    managed::Ref<LevelData> levelData;
    managed::Ref<VelmoEngine::TextAsset> levelText;
    managed::Ref<VelmoEngine::TextAsset> nextLevelText;
    managed::Ref<LevelData::IntList> unlockedItems;
    managed::Ref<LevelData::IntList> unlockedPowerUps;
    managed::Ref<VelmoEngine::GameObject> levelObject;
    managed::Ref<VelmoEngine::AudioClip> movieSound;
    bool levelRunning = false;
    bool dataReloaded = false;
    managed::Ref<CountdownTimer> timer;
    managed::Ref<ColorArray> worldColors;
    managed::EventField<void()> LevelLeft;
    bool preWavePaused = false;
    float rampTime = 0.0f;
    bool rampingUp = false;
    bool rampingDown = false;
    // Set when a pause's fade stopped the ambience: the next fade in plays it again.
    bool ambienceStopped = false;
    // The intro movie: the plug-in's handle of its player (driven each frame by RunMovie; 0 for none) and the
    // texture it plays into.
    int32_t moviePlayer = 0;
    managed::Ref<VelmoEngine::Texture2D> movieTexture;

private:
    managed::Ref<CountdownTimer> GetTimer();
    managed::Ref<managed::IEnumerator> RunMovie();
    bool IsMovieShowing();
    void ReleaseMovie();
    // Each reads into the records only when the whole text reads; else one error, and false.
    bool ReadLevelText(const managed::Ref<managed::String>& json, const std::string& assetName);
    bool ReadUnlockText(const managed::Ref<managed::String>& json, const std::string& assetName);
    std::string LevelAssetName(int32_t index) const;
    managed::Ref<managed::String> RemoteAddress(const std::string& levelName) const;
};

} // namespace Game
