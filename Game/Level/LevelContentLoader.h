#pragma once
// Runs the level's bonus flyers: tappable objects crossing the playfield that pay their kind's coins. The kinds
// (speed, coins) are read once at start, the level's schedule when the level is left for play; ten pooled flyers
// per kind are launched on a countdown, picked by a ray under the pointer, and collected on a release over them.

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Singleton.h"
#include "Game/Level/BonusFlyer.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string>

namespace Game {

// One kind of flyer: its prefab (scene data) and, once read, its speed and coins; its ten instances.
class FlyerKind final : public managed::Object
{
    VELMO_MEMBERS(FlyerKind)
    VELMO_FIELDS(managed::kFieldPublic, prefabName)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pool, nextIndex, speed, coinValue)
    VELMO_METHODS(CreatePool, Take, ReturnAll)

public:
    using FlyerList = managed::List<managed::Ref<BonusFlyer>>;

    static constexpr int32_t kPoolSize = 10;

    // Ten instances of the prefab under parent, each initialised and inactive. A kind without a prefab name, a
    // prefab that does not load or has no flyer: one error, no instances.
    void CreatePool(managed::Ref<VelmoEngine::Transform> parent);
    // The next instance in turn, activated (in flight or not); none for a kind without instances.
    managed::Ref<BonusFlyer> Take();
    // Every active instance despawned; the turn starts again at the first.
    void ReturnAll();

    managed::Ref<managed::String> prefabName;
    managed::Ref<FlyerList> pool;
    int32_t nextIndex = 0;
    float speed = 0.0f;
    int32_t coinValue = 0;
};

// One entry of a level's flyer schedule.
class FlyerWave final : public managed::Object
{
    VELMO_MEMBERS(FlyerWave)
    VELMO_FIELDS(managed::kFieldPublic, delay, window, kindIndex, count, remainingWindow, special)

public:
    float delay = 0.0f;
    float window = 0.0f;
    int32_t kindIndex = 0;
    int32_t count = 0;
    float remainingWindow = 0.0f;
    bool special = false;
};

class LevelContentLoader : public Singleton<LevelContentLoader>
{
    VELMO_SCRIPT("Game", LevelContentLoader, Singleton<LevelContentLoader>)
    VELMO_FIELDS(managed::kFieldPublic, kinds, spawnClip, collectClip, collectLoopClip, popupText, popup, planePoint,
                 hudCamera, bandStart, bandEnd)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, schedule, activeFlyers, layerMask, timer,
                 audioSource, coinCounter, hudPlane, scheduleAsset, FlyerCollected, running, paused, held,
                 overlayOpen, tutorialPending, hintShown, tutorialCountdown, entryIndex, spawnedInEntry, pressedFlyer,
                 kindsRead)
    VELMO_EVENTS(FlyerCollected)
    VELMO_METHODS(Hold, Release, TotalValue, ReturnFlyer, OnLevelBegun, OnLevelEnded, OnLevelLeft, OnGamePaused,
                  OnGameResumed, OnOverlayOpened, OnOverlayClosed, SpawnTick)
    // The tween kit's callbacks, by name.
    VELMO_METHODS(SetPopupAlpha, FadePopup, HidePopup)

public:
    using Handler = managed::Func<void()>;
    using KindArray = managed::Array<managed::Ref<FlyerKind>>;
    using WaveList = managed::List<managed::Ref<FlyerWave>>;
    using FlyerList = FlyerKind::FlyerList;

    // Taps are picked this far along the camera's ray.
    static constexpr float kPickDistance = 100.0f;
    // From a special flyer's launch to its hint.
    static constexpr float kTutorialDelay = 3.2f;
    // A released flyer flees this many times faster, its clip too.
    static constexpr float kFleeFactor = 5.0f;

    LevelContentLoader();

    // ---- Engine messages ----
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();

    // ---- Called by other parts ----
    void Hold();
    void Release();
    // The coin values of the schedule's entries' kinds, once per entry.
    int32_t TotalValue() const;
    void add_FlyerCollected(managed::Ref<Handler> handler) { FlyerCollected.Add(handler); }
    void remove_FlyerCollected(managed::Ref<Handler> handler) { FlyerCollected.Remove(handler); }
    // A flyer that left the screen: back under the loader, out of the active list, the loader's sound stopped.
    void ReturnFlyer(managed::Ref<BonusFlyer> flyer);

    // ---- Content ----
    // The kinds text's speeds and coins into kinds (nothing kept when any of it does not read); false then.
    bool ParseKinds(const std::string& text, const std::string& assetName);
    // The schedule text's entries, all or none (an error names the asset); true also for a text without entries.
    bool ParseSchedule(const std::string& text, const std::string& assetName);
    void LoadKinds();
    void LoadSchedule();
    // The schedule's resource name for the current level ("" when the level has no data name).
    static std::string ScheduleResourceName();
    // The flyer under a screen point: the first hit of the camera's ray, if it is a flyer.
    managed::Ref<BonusFlyer> PickFlyer(VelmoEngine::Vector3 screenPoint) const;

    // ---- Event handlers ----
    void OnLevelBegun();
    void OnLevelEnded();
    void OnLevelLeft();
    void OnGamePaused();
    void OnGameResumed();
    void OnOverlayOpened();
    void OnOverlayClosed();
    // The timer's callback: one launch, then the next wait or the next entry.
    void SpawnTick();

    // ---- Coin popup ----
    void SetPopupAlpha(float alpha);
    void FadePopup();
    void HidePopup();

    bool IsRunning() const { return running; }
    bool IsHintShown() const { return hintShown; }
    bool IsTutorialPending() const { return tutorialPending; }
    const managed::Ref<WaveList>& GetSchedule() const { return schedule; }
    const managed::Ref<FlyerList>& GetActiveFlyers() const { return activeFlyers; }
    const managed::Ref<CountdownTimer>& GetTimer() const { return timer; }

    // Scene references and settings.
    managed::Ref<KindArray> kinds;
    managed::Ref<VelmoEngine::AudioClip> spawnClip;
    managed::Ref<VelmoEngine::AudioClip> collectClip;
    managed::Ref<VelmoEngine::AudioClip> collectLoopClip;
    managed::Ref<MeshTextSprite> popupText;
    managed::Ref<VelmoEngine::GameObject> popup;
    managed::Ref<VelmoEngine::GameObject> planePoint;
    managed::Ref<VelmoEngine::Camera> hudCamera;
    float bandStart = 0.25f;
    float bandEnd = 0.5f;

    managed::Ref<WaveList> schedule;
    managed::Ref<FlyerList> activeFlyers;
    int32_t layerMask = -1;
    managed::Ref<CountdownTimer> timer;
    managed::Ref<VelmoEngine::AudioSource> audioSource;
    managed::Ref<CoinsCounter> coinCounter;
    VelmoEngine::Plane hudPlane;
    managed::Ref<VelmoEngine::TextAsset> scheduleAsset;
    managed::EventField<void()> FlyerCollected;
    bool running = false;
    bool paused = false;
    bool held = false;
    bool overlayOpen = false;
    bool tutorialPending = false;
    bool hintShown = false;
    float tutorialCountdown = 0.0f;
    int32_t entryIndex = 0;
    int32_t spawnedInEntry = 0;
    managed::Ref<BonusFlyer> pressedFlyer;
    // The kinds text read whole: without it no pool is made and no flyer flies.
    bool kindsRead = false;

private:
    void TakeTimer();
    void StartEntry();
    void Launch(const FlyerWave& entry);
    void TickTutorial();
    void Collect();
    void PlacePopup(VelmoEngine::Vector3 point);
    void PauseSchedule();
    void ResumeHint();
    void PlayAgainFromWhereItWas();
    FlyerKind* KindAt(int32_t index) const;
};

} // namespace Game
