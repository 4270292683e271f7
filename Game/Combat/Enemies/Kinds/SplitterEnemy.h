#pragma once
// An enemy that, when it dies, splits into two enemies that jump along an arc to two target places on two tiles
// and walk on from there.

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Level/EnemyTileRegistry.h"
#include "Game/Level/PathMarker.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class SplitterEnemy : public BaseEnemy
{
    VELMO_SCRIPT("Game", SplitterEnemy, BaseEnemy)
    VELMO_FIELDS(managed::kFieldPublic, jumpDuration, splitSound, landSound)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, registry, timer, markers, targets,
                 jumpElapsed, jumpStart, jumpTarget, savedParent, jumping, splitting, jumpPaused, waveTag,
                 trailEffect, burstEffect, chargeEffect, savedClip)
    VELMO_METHODS(Awake, Spawn, Die, Update, PauseForFreeze, ResumeAfterFreeze, PauseTweensAndEffects,
                  ResumeTweensAndEffects, StopTimers, StopAttachedEffects, AreAttachedEffectsFinished, PlayBurst,
                  Split, PrepareJump, JumpStep, BuildJumpPath, EndJump)

public:
    using MarkerArray = managed::Array<managed::Ref<PathMarker>>;
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;
    using PathPoints = managed::Array<VelmoEngine::Vector3>;

    static constexpr int32_t kTrailEffect = 15;
    static constexpr int32_t kBurstEffect = 14;
    static constexpr int32_t kChargeEffect = 13;
    static constexpr float kBurstDelay = 0.5f;
    // The children's identifiers a split accepts.
    static constexpr int32_t kFirstChildId = 9;
    static constexpr int32_t kLastChildId = 13;

    void Awake() override;
    void Spawn(managed::Ref<Waypoints> route, managed::Ref<managed::String> key, int32_t waveTag) override;
    void Die(bool animate) override;
    void Update() override;
    void PauseForFreeze() override;
    void ResumeAfterFreeze() override;
    void PauseTweensAndEffects(bool selfOnly) override;
    void ResumeTweensAndEffects(bool selfOnly) override;
    void StopTimers() override;
    void StopAttachedEffects() override;
    bool AreAttachedEffectsFinished() override;

    void PlayBurst();
    void Split();
    // A child about to jump: off its parent's path into the air.
    void PrepareJump();
    void JumpStep();
    // From jumpStart to jumpTarget: four points, the inner two 4 above the ends and 0.1 nearer.
    managed::Ref<PathPoints> BuildJumpPath() const;
    void EndJump();

    float jumpDuration = 1.0f;
    managed::Ref<VelmoEngine::AudioClip> splitSound;
    managed::Ref<VelmoEngine::AudioClip> landSound;
    managed::Ref<EnemyTileRegistry> registry;
    managed::Ref<CountdownTimer> timer;
    managed::Ref<MarkerArray> markers;
    managed::Ref<ObjectArray> targets;
    float jumpElapsed = 0.0f;
    VelmoEngine::Vector3 jumpStart;
    managed::Ref<VelmoEngine::GameObject> jumpTarget;
    managed::Ref<VelmoEngine::Transform> savedParent;
    bool jumping = false;
    bool splitting = false;
    bool jumpPaused = false;
    int32_t waveTag = 0;
    int32_t trailEffect = -1;
    int32_t burstEffect = -1;
    int32_t chargeEffect = -1;
    managed::Ref<managed::String> savedClip;

private:
    // The one child kind of a split; none (logged) when the references are not one identifier from 9 to 13.
    managed::Ref<EnemySpawnRef> SplitChild() const;
};

} // namespace Game
