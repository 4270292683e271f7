#pragma once
// An enemy carrying a spinning ring: whenever built towers of the kinds it targets stand within its radius it
// stops, strikes, knocks them out and recovers; while striking it stands and ignores ordinary hits. It follows the
// tower manager's taken and returned towers to keep its list of targets.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Core/CountdownTimer.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class RangeStunnerEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", RangeStunnerEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, aura, stunSound, radius, stunDelay, recoverDelay, showAura)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, towers, towersInRange, targetKinds, savedClip,
                 stunTimer, auraFx, recoverFx, strikeFx, spinAngle, striking, subscribed)
    VELMO_METHODS(Deactivate, StopAttachedEffects, StopTimers, Spawn, TakeContinuousDamage,
                  AreAttachedEffectsFinished, EndHold, Hold, ResumeAfterFreeze, PauseForFreeze,
                  ResumeTweensAndEffects, PauseTweensAndEffects, EndTileWait, StartTileWait, Move, Update, Awake,
                  OnEnable, OnDisable, OnDestroy, OnTowerBuilt, OnTowerRemoved, CheckTowers, OnStrikeClipFinished,
                  StunTowers, Recover, EndStrike, HideAura, ShowAura)

public:
    using TowerList = managed::List<managed::Ref<BaseTower>>;
    using KindList = managed::List<int32_t>;

    static constexpr int32_t kAuraEffect = 64;
    static constexpr int32_t kRecoverEffect = 65;
    static constexpr int32_t kStrikeEffect = 69;
    // Degrees per second of the ring.
    static constexpr float kSpinSpeed = 36.0f;

    RangeStunnerEnemy();

    void Deactivate() override;
    void StopAttachedEffects() override;
    void StopTimers() override;
    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void TakeContinuousDamage(float damagePerSecond) override;
    void TakeDamage(float amount, bool ignoreArmour, bool ignoreMultiplier, int32_t source) override;
    using BaseEnemy::TakeDamage;
    bool AreAttachedEffectsFinished() override;
    void EndHold() override;
    void Hold(float factor) override;
    void ResumeAfterFreeze() override;
    void PauseForFreeze() override;
    void ResumeTweensAndEffects(bool selfOnly) override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void EndTileWait() override;
    void StartTileWait() override;
    void Move() override;
    void Update() override;
    void Awake() override;

    // ---- Engine messages ----
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // ---- Tower manager events ----
    // Kept only when the kind is one this enemy targets.
    void OnTowerBuilt(managed::Ref<BaseTower> tower);
    void OnTowerRemoved(managed::Ref<BaseTower> tower);

    // ---- Strike cycle ----
    void CheckTowers();
    void OnStrikeClipFinished();
    void StunTowers();
    void Recover();
    void EndStrike();
    void HideAura();
    void ShowAura();

    bool IsStriking() const { return striking; }
    // The tower kinds the stunning kinds target: the item-unlock screen's list, none without the HUD.
    static managed::Ref<KindList> TargetedTowerKinds();

    managed::Ref<VelmoEngine::GameObject> aura;
    managed::Ref<VelmoEngine::AudioClip> stunSound;
    float radius = 0.5f;
    float stunDelay = 0.5f;
    float recoverDelay = 0.5f;
    bool showAura = false;

    managed::Ref<TowerList> towers;
    managed::Ref<TowerList> towersInRange;
    managed::Ref<KindList> targetKinds;
    managed::Ref<managed::String> savedClip;
    managed::Ref<CountdownTimer> stunTimer;
    int32_t auraFx = -1;
    int32_t recoverFx = -1;
    int32_t strikeFx = -1;
    float spinAngle = 0.0f;
    bool striking = false;
    // The tower manager's events are followed.
    bool subscribed = false;

private:
    void Follow(bool add);
    bool Targets(int32_t towerKind) const;
    VelmoEngine::Vector3 RingPosition();
};

} // namespace Game
