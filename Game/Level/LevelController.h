#pragma once
// Runs the waves of the level being played: counts down to each wave, spawns its entries one after the other at
// the spawn gates, has the gates warn ahead of their spawns, shows the next-wave indicator and the call button,
// pays a bonus for an early call, plays the wave sounds, shows the banner when the last wave starts and completes
// the level a second after the last enemy is gone. Suspended while the game is paused, frozen, in the overlay or
// held by a tutorial hint.

#include "Game/Combat/Effects/EffectController.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Singleton.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/SpawnGate.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Hud/PanelController.h"

#include "Tween/TweenerEvent.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

// One wave of the current level as it runs.
class WaveRun final : public managed::Object
{
    VELMO_MEMBERS(WaveRun)
    VELMO_FIELDS(managed::kFieldPublic, data, tag, nextSpawn, countdown, waveIndex, enemyKind, gate, spawning,
                 special)

public:
    managed::Ref<WaveData> data;
    managed::Ref<managed::String> tag;  // of the next spawn
    int32_t nextSpawn = 0;
    float countdown = 0.0f;
    int32_t waveIndex = 0;
    int32_t enemyKind = 0;
    int32_t gate = 0;
    bool spawning = false;
    bool special = false;
};

class LevelController : public Singleton<LevelController>
{
    VELMO_SCRIPT("Game", LevelController, Singleton<LevelController>)
    VELMO_FIELDS(managed::kFieldPublic, nextWaveIndicator, gameScreen, panelController, banner, waveClips, lookAhead,
                 bannerTurnTime, glowInTime, glowOutTime, glowInDelay, glowOutDelay, warningTime,
                 firstWaveLookAhead, bannerTurnEaseIn, bannerTurnEaseOut, glowInEase, glowOutEase)
    VELMO_FIELDS(managed::kFieldPublic, tutorialSoldEffect, tutorialSoldTweens)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, effectIndex, waves, levelTimer, bannerTimer,
                 audioSource, bannerGlow, gates, WaveStarted, WaveSpawned, NextWaveCalled, suspended, held,
                 hintHiddenByFreeze, earlyCallInHintMode, running, bannerShowing, lastWaveStarted, currentWave,
                 firstWarningsPending, timeToNextWave, indicatorThreshold, callButtonThreshold, indicatorObject,
                 indicatorMaterial)
    VELMO_EVENTS(WaveStarted, WaveSpawned, NextWaveCalled)
    VELMO_METHODS(RegisterGate, GetGate, CallNextWave, OnEnemiesCleared, Hold, Release, StartWaves, OnLevelLeft,
                  OnLevelEnded, OnLevelBegun, PlayWaveSound, Suspend, Unsuspend, OnGamePaused, OnGameResumed,
                  OnOverlayOpened, OnOverlayClosed, CompleteLevelNow, HideBanner, OnTutorialTowerSold)
    // The tween kit's callbacks, by name.
    VELMO_METHODS(SetBannerAngle, TurnBannerBack, FinishBanner, SetGlowAlpha)

public:
    using WaveHandler = managed::Func<void(int32_t)>;
    using Handler = managed::Func<void()>;
    using WaveList = managed::List<managed::Ref<WaveRun>>;
    using GateArray = managed::Array<managed::Ref<SpawnGate>>;
    using ClipArray = managed::Array<managed::Ref<VelmoEngine::AudioClip>>;
    using TweenEventArray = managed::Array<managed::Ref<Tween::TweenerEvent>>;

    LevelController();

    // ---- Engine messages ----
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();

    // ---- Called by other parts ----
    void RegisterGate(managed::Ref<SpawnGate> gate, int32_t index);
    managed::Ref<SpawnGate> GetGate(int32_t index) const;
    void CallNextWave();
    // The enemy manager's live list became empty.
    void OnEnemiesCleared();
    void Hold();
    void Release();
    void StartWaves(int32_t firstWave);
    void OnLevelLeft();
    void OnLevelEnded();
    void OnLevelBegun();
    void PlayWaveSound(bool special);
    managed::Ref<SpawnGate> NearestGate(managed::Ref<VelmoEngine::GameObject> object) const;
    // The tutorial's tower was sold: its effect and tweens, set in the scene.
    void OnTutorialTowerSold();

    // ---- Queries ----
    int32_t WaveCount() const;
    int32_t CurrentWave() const { return currentWave; }
    bool IsLastWave() const { return WaveCount() == currentWave + 1; }
    float TimeToNextWave() const { return timeToNextWave; }
    bool IsBannerShowing() const { return bannerShowing; }
    bool IsLastWaveStarted() const { return lastWaveStarted; }
    float WarningTime() const { return warningTime; }
    bool IsRunning() const { return running; }
    bool IsSuspended() const { return suspended; }
    bool IsHeld() const { return held; }
    const managed::Ref<WaveList>& GetWaves() const { return waves; }

    // ---- Events ----
    void add_WaveStarted(managed::Ref<WaveHandler> handler) { WaveStarted.Add(handler); }
    void remove_WaveStarted(managed::Ref<WaveHandler> handler) { WaveStarted.Remove(handler); }
    void add_WaveSpawned(managed::Ref<WaveHandler> handler) { WaveSpawned.Add(handler); }
    void remove_WaveSpawned(managed::Ref<WaveHandler> handler) { WaveSpawned.Remove(handler); }
    void add_NextWaveCalled(managed::Ref<Handler> handler) { NextWaveCalled.Add(handler); }
    void remove_NextWaveCalled(managed::Ref<Handler> handler) { NextWaveCalled.Remove(handler); }

    // ---- Suspension ----
    void Suspend();
    void Unsuspend();
    void OnGamePaused();
    void OnGameResumed();
    void OnOverlayOpened();
    void OnOverlayClosed();

    // ---- Banner ----
    void SetBannerAngle(float angle);
    void TurnBannerBack();
    void FinishBanner();
    void HideBanner();
    void SetGlowAlpha(float alpha);
    // The level timer's callback: the game-state manager completes the level.
    void CompleteLevelNow();

    // True when an entry of data has the raw kind identifier 19, 20 or 21.
    static bool HasSpecialKind(const managed::Ref<WaveData>& data);

    // Scene references and settings.
    managed::Ref<VelmoEngine::Component> nextWaveIndicator;
    managed::Ref<GameScreen> gameScreen;
    managed::Ref<PanelController> panelController;
    managed::Ref<VelmoEngine::GameObject> banner;
    managed::Ref<ClipArray> waveClips;
    float lookAhead = 3.0f;
    float bannerTurnTime = 1.0f;
    float glowInTime = 0.5f;
    float glowOutTime = 0.5f;
    float glowInDelay = 0.0f;
    float glowOutDelay = 0.0f;
    float warningTime = 3.0f;
    float firstWaveLookAhead = 3.0f;
    int32_t bannerTurnEaseIn = 21;
    int32_t bannerTurnEaseOut = 21;
    int32_t glowInEase = 21;
    int32_t glowOutEase = 21;
    // What the sale of the tutorial's tower plays (scene settings; either may be missing).
    managed::Ref<EffectController> tutorialSoldEffect;
    managed::Ref<TweenEventArray> tutorialSoldTweens;

private:
    // The two countdowns of the controller's object, taken once.
    void TakeTimers();
    void Tick(float frameTime);
    void SpawnNext(WaveRun& run);
    void StartNextWave();
    void BeginWave();
    void ShowLastWaveBanner();
    // The indicator after a change of the wait: shown and filled while within its threshold, else hidden.
    void RefreshIndicator();
    void SetIndicatorActive(bool active);
    void WarnUpcoming(float frameTime);
    void WarnFirstWave();
    void WarnCurrentWave();
    // Warns entry index of wave (and the entries right after it with no delay).
    void WarnFrom(const WaveRun& wave, int32_t index, float duration, bool resetFirst);
    void WarnEntry(const SpawnEntry& entry, float duration, bool resetFirst, bool special);
    bool IsWarnedKind(int32_t kind) const;
    // The registered gate at index, or none (an index outside the array, an empty entry).
    SpawnGate* GateAt(int32_t index) const;
    void TweenBanner(float from, float to, int32_t ease, const char* onFinish);
    void TweenGlow(float from, float to, float time, float delay, int32_t ease);

    int32_t effectIndex = -1;
    managed::Ref<WaveList> waves;
    managed::Ref<CountdownTimer> levelTimer;
    managed::Ref<CountdownTimer> bannerTimer;
    managed::Ref<VelmoEngine::AudioSource> audioSource;
    managed::Ref<VelmoEngine::GameObject> bannerGlow;
    managed::Ref<GateArray> gates;
    managed::EventField<void(int32_t)> WaveStarted;
    managed::EventField<void(int32_t)> WaveSpawned;
    managed::EventField<void()> NextWaveCalled;
    bool suspended = false;
    bool held = false;
    bool hintHiddenByFreeze = false;
    bool earlyCallInHintMode = false;
    bool running = false;
    bool bannerShowing = false;
    bool lastWaveStarted = false;
    int32_t currentWave = -1;
    bool firstWarningsPending = false;
    float timeToNextWave = 0.0f;
    float indicatorThreshold = 0.0f;
    float callButtonThreshold = 0.0f;
    // The indicator's object and material, taken once: the per-frame fill makes no handles.
    managed::Ref<VelmoEngine::GameObject> indicatorObject;
    managed::Ref<VelmoEngine::Material> indicatorMaterial;
};

} // namespace Game
