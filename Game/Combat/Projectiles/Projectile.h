#pragma once
// What a tower fires: launched at one enemy, it flies straight at constant speed, hits when its flight time is up
// and the enemy is near, and parks under its tower to be fired again. Kinds override the flight or the hit.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class BaseEnemy;
class BaseTower;

class Projectile : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", Projectile, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, tower, target, direction)
    VELMO_FIELDS(managed::kFieldPublic, speed)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, timeLeft, paused)
    VELMO_FIELDS(managed::kFieldPublic, scale)
    VELMO_METHODS(Launch, HitTarget, Advance, ReturnToTower, OnFreezeEnded, OnFreezeStarted, Resume, Pause, Update,
                  Awake)
    VELMO_GETTERS(Tower, Target, IsPaused, TimeLeft)

public:
    Projectile();
    ~Projectile() override;

    // The hit test's reach at the end of a straight flight.
    static constexpr float kHitDistance = 10.4f;

    // The tower's shot, after it activated the projectile: off the tower's hierarchy, at start, aimed at the
    // target's aim point; the flight lasts the distance over speed (speed must be above 0).
    virtual void Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at, VelmoEngine::Vector3 start,
                        float flightSpeed);
    // The tower's damage to the target (reduced by its armour; the tower kind is the damage source).
    virtual void HitTarget();
    // One frame of flight; at time-out the hit test, then parked under the tower (still on its in-flight list).
    virtual void Advance();
    // Back under the tower at its origin, off its in-flight list, target dropped, inactive.
    virtual void ReturnToTower();
    virtual void OnFreezeEnded();
    virtual void OnFreezeStarted();
    virtual void Resume();
    virtual void Pause();
    // A dead target or an unbuilt tower sends it back; else it advances unless paused.
    virtual void Update();
    virtual void Awake() {}

    // The tower's one hit on the enemy, before the enemy's armour: its damage for the enemy's type at its level.
    static float HitDamage(const managed::Ref<BaseTower>& from, const managed::Ref<BaseEnemy>& enemy);

    const managed::Ref<BaseTower>& get_Tower() const;
    const managed::Ref<BaseEnemy>& get_Target() const;
    bool get_IsPaused() const { return paused; }
    float get_TimeLeft() const { return timeLeft; }

    managed::Ref<BaseTower> tower;
    managed::Ref<BaseEnemy> target;
    VelmoEngine::Vector3 direction;
    float speed = 2.0f;
    float timeLeft = 0.0f;
    bool paused = false;
    float scale = 5.0f;
};

} // namespace Game
