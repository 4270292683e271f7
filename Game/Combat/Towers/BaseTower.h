#pragma once
// A tower standing on a build slot. Made ahead by the tower manager and parked inactive in its kind's pool; the
// build slot places it and calls Build. Built, it aims at the enemy in range nearest to the goal and launches
// projectiles from a pool of its own; upgrades change its range, textures and size; it pauses and freezes with
// the game and leaves play when it is sold, returned or destroyed by an enemy.

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/RandomIndexBag.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace Game {

class BuildSlot;
class BaseEnemy;
class Projectile;
class EffectController;
class TowerPopupMenu;
class CoinsCounter;
class RotatingTile;

class BaseTower : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BaseTower, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, projectileKey, bodyObject, upgradeMarker, rangeIndicator, rangeTextures,
                 levelScales, shotSounds, upgradeSound, upgradeReadySound, anchor, kind, level, fadeTime,
                 shrinkFactor, pulseCount, pulseFraction)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, buildSlot, bodyTextures, markerTextures,
                 wallet, projectilePool, projectilesInFlight, target, shotSoundBag, displayTimer, model,
                 effectPrefix, effects, popupMenu, actionTimer, audioSource, invested, range, fireRate,
                 projectileSpeed, nextProjectile, fireTimer, showingRange, displayDuration, pulsePeriod, pulsesDone,
                 displayModelScale, paused, built, powerUpDisabled, searchEveryFrame, boostedByPowerUp, restScale,
                 restModelScale, restRotation, destroySoundInstance, stunTimer)
    VELMO_METHODS(Awake, Start, OnEnable, OnDisable, Update, Build, Upgrade, SetLevel, RefreshLevel, UpdateTargeting, Shoot,
                  Pause, Resume, Freeze, Unfreeze, Remove, RemoveNow, DestroyByEnemy, FinishDestroyByEnemy,
                  ReturnProjectile, ShowRange, FindTile, SellValue, Stun, EndStun, OnPowerUpStarted,
                  OnTilePowerUpStarted, OnPowerUpEnded, OnWalletChanged, OnRangeFadedIn, PulseRange, FadeOutRange,
                  HideRange, SetRangeAlpha, SetRangePulse, IsLinkedTo, AddLink, RemoveLink)
    VELMO_PROPERTIES(InvestedCoins, IsBoosted, Slot, BuildSlot, BoostedByPowerUp)
    VELMO_GETTERS(Kind, Level, IsBuilt, Built, Range, ProjectilesInFlight, Wallet, TowerAudio)

public:
    using TextureArray = managed::Array<managed::Ref<VelmoEngine::Texture2D>>;
    using ScaleArray = managed::Array<float>;
    using ClipArray = managed::Array<managed::Ref<VelmoEngine::AudioClip>>;
    // The projectiles and the target are kept as their engine base (the projectile's and the enemy's headers
    // hold the tower's); the accessors below cast.
    using ProjectileList = managed::List<managed::Ref<VelmoEngine::MonoBehaviour>>;
    using EnemyList = managed::List<managed::Ref<BaseEnemy>>;

    // Upgrades stop at this level.
    static constexpr int32_t kMaxLevel = 2;
    // Projectiles made per tower; kinds 4, 7 and 8 make none.
    static constexpr int32_t kProjectileCount = 15;
    // Effect kind of the destruction by an enemy.
    static constexpr int32_t kDestroyEffectKind = 68;
    // Tiles of this type disable their towers while power-up kind 4 runs.
    static constexpr int32_t kTowerFreeTileType = 2;

    virtual ~BaseTower() = default;

    // ---- Engine messages ----
    // The rest pose: a pooled tower can be taken and built before its first Start.
    void Awake();
    virtual void Start();
    void OnEnable();
    void OnDisable();
    virtual void Update();

    // ---- Play ----
    // Brings a tower placed on its slot into play at level -1 with the slot's two texture lists (either may be
    // none).
    virtual void Build(managed::Ref<TextureArray> bodies, managed::Ref<TextureArray> markers);
    // One level up (not past kMaxLevel); the price joins the coins put in.
    virtual void Upgrade(int32_t price);
    // The level directly; the coins put in become the level costs 0 to level (the build cost not among them).
    void SetLevel(int32_t newLevel);
    // The level's range, effect frame, textures, scale and sound.
    virtual void RefreshLevel();
    // One step of the fire logic.
    virtual void UpdateTargeting();
    // Launches the next pool projectile at target.
    virtual void Shoot();

    virtual void Pause();
    virtual void Resume();
    virtual void Freeze();
    virtual void Unfreeze();
    // Out of play and parked under the tower manager; with true the projectiles come back first.
    virtual void Remove(bool returnProjectiles);
    virtual void RemoveNow();
    // The destruction clip, then the slot freed and the tower removed; nothing without an animation.
    void DestroyByEnemy();
    void FinishDestroyByEnemy();
    // The tower stops firing for that long.
    void Stun(float seconds);
    void EndStun();

    // ---- Links (the kinds that link to neighbours keep the list; the others have none) ----
    virtual bool IsLinkedTo(managed::Ref<BaseTower> /*other*/) const { return false; }
    virtual void AddLink(managed::Ref<BaseTower> /*other*/) {}
    virtual void RemoveLink(managed::Ref<BaseTower> /*other*/) {}

    // A projectile back from its flight.
    void ReturnProjectile(managed::Ref<VelmoEngine::MonoBehaviour> projectile);
    // The range circle shown for that many seconds (fade in, wait, pulses, fade out).
    void ShowRange(float duration);
    // The nearest ancestor carrying a rotating tile; none (logged) without one.
    managed::Ref<RotatingTile> FindTile();
    // Invested coins × 0.75, truncated.
    int32_t SellValue() const;

    // ---- Handlers ----
    void OnPowerUpStarted() { powerUpDisabled = true; }
    void OnTilePowerUpStarted();
    void OnPowerUpEnded() { powerUpDisabled = false; }
    void OnWalletChanged() { RefreshUpgradeOffer(true); }
    void OnRangeFadedIn();
    void PulseRange();
    void FadeOutRange();
    void HideRange();
    void SetRangeAlpha(float alpha);
    void SetRangePulse(float t);

    // ---- Accessors ----
    int32_t get_Kind() const { return kind; }
    int32_t get_Level() const { return level; }
    bool get_Built() const { return built; }
    bool get_IsBuilt() const { return built; }
    float get_Range() const { return range; }
    const managed::Ref<ProjectileList>& get_ProjectilesInFlight() const { return projectilesInFlight; }
    bool get_BoostedByPowerUp() const { return boostedByPowerUp; }
    void set_BoostedByPowerUp(bool boosted) { boostedByPowerUp = boosted; }
    bool get_IsBoosted() const { return boostedByPowerUp; }
    void set_IsBoosted(bool boosted) { boostedByPowerUp = boosted; }
    // The coins put in, truncated.
    int32_t get_InvestedCoins() const;
    void set_InvestedCoins(int32_t coins) { invested = static_cast<float>(coins); }
    // The build slot the tower stands on (the slot's header holds the tower's, so the field is the base type).
    managed::Ref<BuildSlot> get_BuildSlot() const;
    void set_BuildSlot(managed::Ref<BuildSlot> standsOn);
    // Out of line: an includer that never sees the slot's class must not build its references here.
    managed::Ref<BuildSlot> get_Slot() const;
    void set_Slot(managed::Ref<BuildSlot> standsOn);
    managed::Ref<CoinsCounter> get_Wallet();
    managed::Ref<VelmoEngine::AudioSource> get_TowerAudio();
    // The enemy chosen by the last targeting pass; none when nobody was found.
    managed::Ref<BaseEnemy> GetTarget() const;
    // The pool's projectile at index; none past the pool.
    managed::Ref<Projectile> GetPoolProjectile(int32_t index) const;
    int32_t GetPoolCount() const { return projectilePool ? projectilePool->GetCount() : 0; }
    // Enemy kinds measured without the tile penalties.
    static bool MeasuredWithoutPenalty(int32_t enemyKind);
    bool IsPaused() const { return paused; }
    bool IsPowerUpDisabled() const { return powerUpDisabled; }
    bool IsShowingRange() const { return showingRange; }

    // ---- Scene data ----
    managed::Ref<managed::String> projectileKey;
    managed::Ref<VelmoEngine::GameObject> bodyObject;
    managed::Ref<VelmoEngine::GameObject> upgradeMarker;
    managed::Ref<VelmoEngine::GameObject> rangeIndicator;
    managed::Ref<TextureArray> rangeTextures;
    managed::Ref<ScaleArray> levelScales;
    managed::Ref<ClipArray> shotSounds;
    managed::Ref<VelmoEngine::AudioClip> upgradeSound;
    managed::Ref<VelmoEngine::AudioClip> upgradeReadySound;
    managed::Ref<VelmoEngine::GameObject> anchor;
    int32_t kind = 0;
    int32_t level = -1;
    float fadeTime = 0.5f;
    float shrinkFactor = 0.75f;
    int32_t pulseCount = 3;
    float pulseFraction = 0.3f;

    // ---- State ----
    managed::Ref<VelmoEngine::MonoBehaviour> buildSlot;
    managed::Ref<TextureArray> bodyTextures;
    managed::Ref<TextureArray> markerTextures;
    managed::Ref<CoinsCounter> wallet;
    managed::Ref<ProjectileList> projectilePool;
    managed::Ref<ProjectileList> projectilesInFlight;
    managed::Ref<VelmoEngine::MonoBehaviour> target;
    managed::Ref<RandomIndexBag> shotSoundBag;
    managed::Ref<CountdownTimer> displayTimer;
    managed::Ref<VelmoEngine::GameObject> model;
    managed::Ref<managed::String> effectPrefix;
    managed::Ref<EffectController> effects;
    managed::Ref<TowerPopupMenu> popupMenu;
    managed::Ref<CountdownTimer> actionTimer;
    managed::Ref<VelmoEngine::AudioSource> audioSource;
    float invested = 0.0f;
    float range = 0.0f;
    float fireRate = 3.0f;
    float projectileSpeed = 0.0f;
    int32_t nextProjectile = 0;
    float fireTimer = 0.0f;
    bool showingRange = false;
    float displayDuration = 0.0f;
    float pulsePeriod = 0.0f;
    int32_t pulsesDone = 0;
    VelmoEngine::Vector3 displayModelScale;
    bool paused = false;
    bool built = false;
    bool powerUpDisabled = false;
    bool searchEveryFrame = true;
    bool boostedByPowerUp = false;
    VelmoEngine::Vector3 restScale;
    VelmoEngine::Vector3 restModelScale;
    VelmoEngine::Quaternion restRotation;
    int32_t destroySoundInstance = -1;
    // Runs while a stun holds the tower.
    managed::Ref<CountdownTimer> stunTimer;

protected:
    // The enemy's remaining path to the goal (smaller is nearer), with or without the tile penalties.
    float TargetMeasure(const managed::Ref<BaseEnemy>& enemy, bool penalize) const;
    // The enemies strictly within range, in the enemy manager's order; none without a manager.
    managed::Ref<EnemyList> EnemiesInRange();
    // The first smallest measure among the candidates (penalties as the base form applies them).
    managed::Ref<BaseEnemy> ChooseNearestToGoal(const managed::Ref<EnemyList>& candidates) const;
    // searchEveryFrame from the query's result, the target, the shot and the timer's reset.
    void FinishTargeting(const managed::Ref<EnemyList>& found, managed::Ref<BaseEnemy> chosen);
    void CreateProjectiles();
    void ReturnAllProjectiles();
    bool IsStunned() const;
    void ScaleModel(VelmoEngine::Vector3 scale);
    void TweenRangeValue(float from, float to, float time, std::string_view onStep, std::string_view onFinish);
    // The shared gate of the targeting forms: false while the period has not run out and the last pass found
    // someone.
    bool TargetingDue();
    // The projectile launch of Shoot (the pool, the flight list, the index), without sound or effect.
    bool LaunchNext();
    void PlayShotSound();
    void PlayLevelEffect();
    void RefreshUpgradeOffer(bool playSound);
    // The four pause forms: the flag, the projectiles, the timers, the effect, the audio and the model's tweens.
    void HoldAll(bool hold, bool freeze);
    void SetTexture(const managed::Ref<VelmoEngine::GameObject>& object,
                    const managed::Ref<TextureArray>& textures, int32_t index);
    void SetRangeColour(float alpha);
};

} // namespace Game
