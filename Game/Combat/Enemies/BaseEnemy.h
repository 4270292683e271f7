/*
 * Joins two cooperating objects into one enemy: this root component keeps what the enemy is and
 * suffers, and the movement on its child body decides where it goes. Control runs both ways,
 * because the movement calls back into SetFacing, PlayWalkClip, PlayVerticalClip, SetRoute and
 * ReachGoal, and reads alive before it recalculates a path. The short forms of TakeDamage fill in
 * defaults and end in one virtual with four parameters. Timers, tweens and effects report back
 * through plain methods found by name. Because an enemy returns to a pool, a field keeps its value
 * from the last life until something sets it again.
 */
#pragma once
// The root component of every enemy: health, armour and the damage rule, status effects (freeze, chill, slow, hold,
// damage boost, burning, the tile wait), attached effects, death with its reward, the escape through the goal with
// its orb, pause and freeze, its clips and tints, and its return to the enemy pool. Walking is the body's movement.

#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Combat/Effects/EffectController.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Level/PathMarker.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class BaseEnemy : public VelmoEngine::MonoBehaviour
{
    // Names the members for the script system, so a member renamed below must be renamed in these
    // lists too. Fields marked kFieldNotSerialized are working state, while the others are set up
    // from outside. GetPosition, the transform helpers and the protected methods are not listed,
    // so nothing should look them up by name.
    VELMO_SCRIPT("Game", BaseEnemy, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, healthBar, healthBarBack, rewardLabel, body, targetPoint, spawnSounds,
                 deathSounds)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, coinCounter, movement, rootTransform, statKey,
                 spriteRenderer, effectController, resumeClip, holdClip, waitClip, rewardTween, freezeTimer,
                 chillTimer, dotTimer, removeTimer, deathAnimTimer, vanishTimer, slowTimer, boostTimer, orbPath)
    VELMO_FIELDS(managed::kFieldPublic, enemyType, hasVerticalClips, freezeTint, vanishTime, vanishOrbFraction,
                 orbDelay, orbFlightTime, orbEaseType)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, targetPointRest, rewardLabelRest, reward,
                 restRotation, speed, alive, paused, frozen, frozenTimed, freezing, freezeHeld, burning, waiting,
                 facingRight, dead, finished, stopped, maxTintDrop, freezeTweenTime, freezeDuration, restColor,
                 burnDamagePerSecond, damageMultiplier, armour, lastDamageSource, reachedGoal, healthBarScaleX,
                 health, maxHealth, baseScaleX, slowFx, boostFx, frostFx, orbTrailFx, goalFx, chillFx, chillBurstFx,
                 iceFx, vanishFx, hasColour)
    VELMO_METHODS(OnReachedGoal, Deactivate, StopAttachedEffects, StopTweens, StopTimers, PlayGoalEffect, SetFacing,
                  Spawn, SetRoute, EndFreeze, Freeze, Chill, TakeContinuousDamage, StartBurning, ApplyDamage,
                  OnDeathAnimationFinished, AreAttachedEffectsFinished, Die, ReachGoal, EndHold, Hold,
                  RestoreWalkAnimation, ResumeAfterFreeze, EndFreezeStayPaused, PauseForFreeze,
                  ResumeTweensAndEffects, PauseTweensAndEffects, EndTileWait, StartTileWait, Move, Update, Awake)
    VELMO_OVERLOADS(TakeDamage, void(float, bool, bool, int32_t), void(float, int32_t), void(float, bool, int32_t))
    VELMO_METHODS(Heal, Slow, BoostDamage, SpawnPlaced, GetTargetPosition, GetCurrentTile, IsOnTurningTile,
                  PlayWalkClip, PlayVerticalClip, UpdateHealthBar, SetAlpha, ResetFreezeFactor, EndBoost, EndSlow,
                  EndChill, Thaw, FreezeUpdate, ThawUpdate, OnFreezeTweenComplete, ResetRewardLabel, OnRemoveTimer,
                  OnVanishTimer, LaunchOrb, OnOrbArrived, OnAttachedEffectFinished, EndBurning)
    VELMO_GETTERS(Health, IsAlive, IsDead, IsWaiting, IsFrozen, IsFreezing, IsChilled, IsHeld, Movement)

public:
    using Waypoints = BaseEnemyMovement::Waypoints;
    using ClipArray = managed::Array<managed::Ref<VelmoEngine::AudioClip>>;
    using PathPoints = managed::Array<VelmoEngine::Vector3>;

    static constexpr int32_t kTypeCount = 26;
    // Every source of a hit until the first one.
    static constexpr int32_t kNoDamageSource = 9;

    BaseEnemy();

    // ---- Overridable operations, in slot order ----
    virtual void OnReachedGoal();
    virtual void Deactivate();
    virtual void StopAttachedEffects();
    virtual void StopTweens();
    virtual void StopTimers();
    virtual void PlayGoalEffect();
    // The parameter is the opposite of the movement's facingRight flag, so the movement passes its
    // negation. While the enemy walks straight up or down with vertical clips, it passes false on
    // every step, so repeated calls with the same value must be harmless.
    virtual void SetFacing(bool movingLeft);
    virtual void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag);
    // The movement calls this when a route runs out, passing the next branch and the marker it
    // came from. It goes through the enemy and not straight to its own SetRoute, so an override
    // here takes part in the change of route.
    virtual void SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from);
    virtual void EndFreeze();
    virtual void Freeze(float duration, float tweenTime, bool gradual);
    virtual void Chill(float factor, float duration);
    virtual void TakeContinuousDamage(float damagePerSecond);
    virtual void StartBurning(float damagePerSecond, float duration);
    virtual void ApplyDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source, bool extra);
    // The shorter overloads end here, so overriding this one covers them all. A subclass that
    // overrides it hides the shorter forms by C++ name lookup and needs a using declaration to
    // keep them callable on its own type.
    virtual void TakeDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source);
    // An empty hook, so a subclass that overrides it has no base behaviour to call.
    virtual void OnDeathAnimationFinished() {}
    virtual bool AreAttachedEffectsFinished();
    virtual void Die(bool animate);
    // Called from inside the movement's step as soon as the body is close enough to the goal. The
    // step does not move the body afterwards, but it still updates the facing, so SetFacing or a
    // clip change can follow this call in the same frame.
    virtual void ReachGoal();
    virtual void EndHold();
    virtual void Hold(float factor);
    virtual void RestoreWalkAnimation();
    virtual void ResumeAfterFreeze();
    virtual void EndFreezeStayPaused();
    virtual void PauseForFreeze();
    virtual void ResumeTweensAndEffects(bool selfOnly);
    virtual void PauseTweensAndEffects(bool selfOnly);
    virtual void EndTileWait();
    virtual void StartTileWait();
    virtual void Move();
    virtual void Update();
    virtual void Awake();

    // ---- Damage and status ----
    void TakeDamage(float amount, int32_t source) { TakeDamage(amount, false, source); }
    // The second argument decides the overload. TakeDamage(5, true) has two arguments and
    // therefore picks the form with a source, turning true into source 1 and leaving the armour in
    // force. To ignore armour, pass the source as well.
    void TakeDamage(float amount, bool ignoreArmour, int32_t source)
    {
        TakeDamage(amount, ignoreArmour, false, source);
    }
    void Heal(float amount);
    void Slow(float factor, float duration);
    void BoostDamage(float multiplier, float duration);
    void SpawnPlaced(VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent, int32_t index,
                     managed::Ref<PathMarker> from, managed::Ref<Waypoints> route, managed::Ref<managed::String> key,
                     int32_t waveTag);
    // Where projectiles and towers aim.
    VelmoEngine::Vector3 GetTargetPosition() const;
    managed::Ref<RotatingTile> GetCurrentTile() const;
    bool IsOnTurningTile() const;
    // The movement calls this once when the enemy leaves vertical walking, just before it sets the
    // new facing.
    void PlayWalkClip();
    // Called on every step of a vertical stretch, not only at its start, so it must cope with
    // being asked for the clip that is already playing.
    void PlayVerticalClip(bool up);
    void UpdateHealthBar();
    void SetAlpha(float alpha);
    void ResetFreezeFactor();

    // ---- Countdown, tween and effect callbacks (by name) ----
    void EndBoost();
    void EndSlow();
    void EndChill();
    // Clears only the flag. The last burnDamagePerSecond stays stored, so burning, not that rate,
    // tells whether the enemy burns.
    void EndBurning() { burning = false; }
    void Thaw();
    void FreezeUpdate(float value);
    void ThawUpdate(float value);
    void OnFreezeTweenComplete();
    void ResetRewardLabel();
    void OnRemoveTimer();
    void OnVanishTimer();
    void LaunchOrb();
    void OnOrbArrived();
    // An attached effect left to finish by itself has ended: its slot back to -1.
    void OnAttachedEffectFinished(int32_t kind, int32_t& slot);

    float get_Health() const { return health; }
    bool get_IsAlive() const { return alive; }
    bool get_IsDead() const { return dead; }
    bool get_IsWaiting() const { return waiting; }
    // Frozen and freezing are separate flags, so a caller that cares about both stages has to ask
    // both getters.
    bool get_IsFrozen() const { return frozen; }
    bool get_IsFreezing() const { return freezing; }
    bool get_IsChilled() const;
    bool get_IsHeld() const;
    // Hands out a reference to the field itself. A caller that must keep the movement beyond a
    // change of this field needs its own copy of the Ref.
    const managed::Ref<BaseEnemyMovement>& get_Movement() const { return movement; }
    // The manager's queries read this for every live enemy: the transform kept while active saves the engine's
    // component look-up each time; a parked or never activated enemy asks for it.
    VelmoEngine::Vector3 GetPosition()
    {
        // This is the position of the root, while the movement measures waypoints and the goal
        // from the body. The two differ by the body's local offset, so do not mix them in one
        // distance.
        return rootTransform ? rootTransform->get_position() : get_transform()->get_position();
    }
    // Keeps (at activation) and drops (at park) the transforms of the enemy and its body.
    void TakeTransforms();
    void DropTransforms();
    // The large group freezes only quickly and its clip speed does not follow the freeze.
    static bool IsLargeType(int32_t type);

    managed::Ref<VelmoEngine::GameObject> healthBar;
    managed::Ref<VelmoEngine::GameObject> healthBarBack;
    managed::Ref<MeshTextSprite> rewardLabel;
    managed::Ref<VelmoEngine::GameObject> body;
    managed::Ref<VelmoEngine::GameObject> targetPoint;
    managed::Ref<ClipArray> spawnSounds;
    managed::Ref<ClipArray> deathSounds;
    managed::Ref<CoinsCounter> coinCounter;
    // The link back is made separately: the movement finds this component on the parent of its own
    // transform, so the body must stay a direct child of the enemy.
    managed::Ref<BaseEnemyMovement> movement;
    managed::Ref<VelmoEngine::Transform> rootTransform;
    managed::Ref<managed::String> statKey;
    managed::Ref<VelmoEngine::Renderer> spriteRenderer;
    managed::Ref<EffectController> effectController;
    managed::Ref<managed::String> resumeClip;
    managed::Ref<managed::String> holdClip;
    managed::Ref<managed::String> waitClip;
    managed::Ref<managed::Hashtable> rewardTween;
    managed::Ref<CountdownTimer> freezeTimer;
    managed::Ref<CountdownTimer> chillTimer;
    managed::Ref<CountdownTimer> dotTimer;
    managed::Ref<CountdownTimer> removeTimer;
    managed::Ref<CountdownTimer> deathAnimTimer;
    managed::Ref<CountdownTimer> vanishTimer;
    managed::Ref<CountdownTimer> slowTimer;
    managed::Ref<CountdownTimer> boostTimer;
    managed::Ref<PathPoints> orbPath;
    int32_t enemyType = 0;
    // The movement tests its own flag of the same name when it chooses between vertical and
    // sideways clips, so changing this one alone does not alter that choice.
    bool hasVerticalClips = false;
    VelmoEngine::Color freezeTint{0.0f, 0.0f, 1.0f, 1.0f};
    float vanishTime = 1.0f;
    float vanishOrbFraction = 0.8f;
    float orbDelay = 0.2f;
    float orbFlightTime = 1.0f;
    int32_t orbEaseType = 21;
    VelmoEngine::Vector3 targetPointRest;
    VelmoEngine::Vector3 rewardLabelRest;
    int32_t reward = 0;
    VelmoEngine::Quaternion restRotation;
    // The movement walks by its own speed, given to its Init, and never reads this field. Changing
    // it alone does not affect a walk in progress.
    float speed = 0.0f;
    // The movement's Recalculate does nothing while this is false, so set it before asking for a
    // path to be recalculated.
    bool alive = false;
    bool paused = false;
    bool frozen = false;
    bool frozenTimed = false;
    bool freezing = false;
    bool freezeHeld = false;
    bool burning = false;
    bool waiting = false;
    // Separate from the movement's facingRight, which is what triggers the SetFacing calls.
    bool facingRight = false;
    // A fresh component starts dead and not alive, with health at 0, so it does not pass for a
    // live enemy before it is set up. Since dead and alive are two fields, a change of state has
    // to keep both in step.
    bool dead = true;
    bool finished = false;
    bool stopped = false;
    float maxTintDrop = 0.0f;
    float freezeTweenTime = 0.0f;
    float freezeDuration = 0.0f;
    VelmoEngine::Color restColor{1.0f, 1.0f, 1.0f, 1.0f};
    float burnDamagePerSecond = 0.0f;
    float damageMultiplier = 1.0f;
    float armour = 0.0f;
    int32_t lastDamageSource = kNoDamageSource;
    bool reachedGoal = false;
    float healthBarScaleX = 1.0f;
    float health = 0.0f;
    float maxHealth = 100.0f;
    float baseScaleX = 0.0f;
    // From here to vanishFx each field is the slot of one attached effect. They start at -1, the
    // value a finished effect also puts back, so -1 means that nothing is attached.
    int32_t slowFx = -1;
    int32_t boostFx = -1;
    int32_t frostFx = -1;
    int32_t orbTrailFx = -1;
    int32_t goalFx = -1;
    int32_t chillFx = -1;
    int32_t chillBurstFx = -1;
    int32_t iceFx = -1;
    int32_t vanishFx = -1;
    // The sprite's material has the colour property (every tint step needs it).
    bool hasColour = false;

protected:
    void StartFreezeTween(bool quick);
    void StopChillFx(bool releaseNow);
    void ShowReward();
    void TrySpawnDrop();
    void Vanish();
    void BuildOrbPath();
    void Park();
    void SetColour(VelmoEngine::Color colour);
    int32_t ChillKind() const;
    // An effect left to finish by itself: its slot goes back to -1 when it is released.
    void WatchSlot(int32_t kind, int32_t& slot);
};

} // namespace Game
