#pragma once
// A lobbed shell that aims ahead of its target along the target's route, rides a tween along an arc to the ground
// there, and burns the ground for the tower's area duration: every enemy inside takes damage per second.

#include "Game/Combat/Projectiles/Projectile.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class CountdownTimer;

class AreaEffectProjectile : public Projectile
{
    VELMO_SCRIPT("Game", AreaEffectProjectile, Projectile)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, path, effectParent, timer)
    VELMO_FIELDS(managed::kFieldPublic, leadDistance)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, landed, radius, effectIndex, inArea)
    VELMO_METHODS(BuildPath, PredictLandingPoint, OnLanded, OnAreaTimeUp)
    VELMO_GETTERS(IsLanded, EffectIndex, Radius)

public:
    using PathArray = managed::Array<VelmoEngine::Vector3>;
    using EnemyList = managed::List<managed::Ref<BaseEnemy>>;

    // The marker PredictLandingPoint starts from; no route leads there.
    static constexpr float kNotFound = -200.0f;
    // Layer 9, the ground the area lies on.
    static constexpr int32_t kGroundMask = 512;

    AreaEffectProjectile();
    ~AreaEffectProjectile() override;

    void Awake() override;
    // Only a landed shell acts, and only unpaused: its flight is the tween's, whatever the target or tower does.
    void Update() override;
    // Onto the arc towards the predicted landing point, parented to the ground found below it.
    void Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at, VelmoEngine::Vector3 start,
                float flightSpeed) override;
    // One frame of the area's damage, to every enemy inside but the large and the tile-bound kinds.
    void HitTarget() override;
    void ReturnToTower() override;
    void Pause() override;
    void Resume() override;
    void OnFreezeStarted() override;
    void OnFreezeEnded() override;

    // The five points of the arc, from the tower to the landing point.
    void BuildPath();
    // Where the target stands after leadDistance more units along its waypoints (beyond the last one, along its
    // present direction), z nudged towards the ground.
    VelmoEngine::Vector3 PredictLandingPoint();
    // The tween's end: the area starts burning and its effect plays, sized to it.
    void OnLanded();
    // The area's time is up: its effect stops emitting and, once finished, sends the shell home.
    void OnAreaTimeUp();

    bool get_IsLanded() const { return landed; }
    int32_t get_EffectIndex() const { return effectIndex; }
    float get_Radius() const { return radius; }

    managed::Ref<PathArray> path;
    managed::Ref<VelmoEngine::Transform> effectParent;
    managed::Ref<CountdownTimer> timer;
    float leadDistance = 0.0f;
    bool landed = false;
    float radius = 0.0f;
    int32_t effectIndex = -1;
    // The range query's list, reused every frame.
    managed::Ref<EnemyList> inArea;

private:
    void SetPausedEffects(bool pause);
    // The area's effect and countdown, ended without a call back.
    void ReleaseArea();
};

} // namespace Game
