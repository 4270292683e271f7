#pragma once
// Walks an enemy along its route, segment by segment, at its speed scaled by four status factors, on a lane of its
// own. The spawn route first, then the tiles' routes by falling tile number; past the last waypoint it walks
// straight on until it is within kGoalReach of the defended target in the x-y plane.

#include "Game/Board/RotatingTile.h"
#include "Game/Level/PathMarker.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace Game {

class BaseEnemy;

// Where an enemy walks: another enemy may continue from it.
class MovementState final : public managed::Object
{
    VELMO_MEMBERS(MovementState)
    VELMO_FIELDS(managed::kFieldPublic, parent, position, waypointIndex, source, waypoints)

public:
    using Waypoints = managed::Array<managed::Ref<VelmoEngine::GameObject>>;

    managed::Ref<VelmoEngine::Transform> parent;
    VelmoEngine::Vector3 position;
    int32_t waypointIndex = 0;
    managed::Ref<PathMarker> source;
    managed::Ref<Waypoints> waypoints;
};

class BaseEnemyMovement : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BaseEnemyMovement, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, enemy, waypoints, source, waypointIndex,
                 segmentTime, segmentStart, elapsed, segmentLength, chillDivisor, holdFactor, freezeFactor,
                 slowFactor, direction, speed, facingRight, movingUp, verticalMode, hasVerticalClips, target,
                 startPoint, laneOffset, bodyTransform)
    VELMO_FIELDS(managed::kFieldPublic, randomLane, laneSpread)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, held)
    VELMO_METHODS(Recalculate, OnRouteEnd, ReachedWaypoint, Awake, Start, Init, Step, SetRoute, PlaceAt,
                  GetPathState, FindTile, SetSlowFactor, SetFreezeFactor, SetChillDivisor, SetHold, ClearHold,
                  IsHeld, SetHasVerticalClips, ResetWaypointRotations)
    VELMO_OVERLOADS(DistanceToGoal, float() const, float(bool, int32_t) const)
    VELMO_GETTERS(Speed, Target, StartPoint, Direction)

public:
    using Waypoints = MovementState::Waypoints;

    // Within this distance of the defended target (x-y plane) the enemy has reached the goal.
    static constexpr float kGoalReach = 0.4f;
    // Ranking penalties: an enemy on tile 2, one without a tile; the tower kind that ignores them.
    static constexpr float kTileTwoPenalty = 50.0f;
    static constexpr float kNoTilePenalty = 100.0f;
    static constexpr int32_t kUnpenalizedTowerKind = 6;

    // ---- Overridable steps ----
    // Rebuilds the current segment from where the body stands (a tile under it may have turned).
    virtual void Recalculate();
    // The route has ended: the next tile's route, if any.
    virtual void OnRouteEnd();
    virtual bool ReachedWaypoint(float t);
    virtual void Awake();
    virtual void Start();

    // ---- The enemy's calls ----
    // A route of at least two waypoints.
    void Init(managed::Ref<Waypoints> route, float walkSpeed);
    void Step();
    void SetRoute(managed::Ref<Waypoints> route, managed::Ref<PathMarker> from);
    void PlaceAt(VelmoEngine::Vector3 position, managed::Ref<VelmoEngine::Transform> parent, int32_t index,
                 managed::Ref<PathMarker> from);
    managed::Ref<MovementState> GetPathState() const;

    // The rest of the way to the goal; with penalize (for a tower kind other than 6) tile 2 and no tile count more.
    float DistanceToGoal() const { return DistanceToGoal(false, 0); }
    float DistanceToGoal(bool penalize, int32_t towerKind) const;
    // Walking up from the object's parent, the first ancestor with a tile; none when the chain ends.
    static managed::Ref<RotatingTile> FindTile(managed::Ref<VelmoEngine::GameObject> object);

    void SetSlowFactor(float factor) { slowFactor = factor; }
    void SetFreezeFactor(float factor) { freezeFactor = factor; }
    void SetChillDivisor(float divisor) { chillDivisor = divisor; }
    void SetHold(float factor) { held = true, holdFactor = factor; }
    void ClearHold() { held = false, holdFactor = 1.0f; }
    bool IsHeld() const { return held; }
    void SetHasVerticalClips(bool has) { hasVerticalClips = has; }
    // The body's transform, kept while the enemy is active (the ranking reads it per enemy per tower).
    void TakeTransform() { bodyTransform = get_transform(); }
    void DropTransform() { bodyTransform = nullptr; }
    float get_Speed() const { return speed; }
    VelmoEngine::Vector3 get_Target() const { return target; }
    VelmoEngine::Vector3 get_StartPoint() const { return startPoint; }
    VelmoEngine::Vector3 get_Direction() const { return direction; }
    // Every waypoint object gets the identity world rotation.
    void ResetWaypointRotations();

    managed::Ref<BaseEnemy> enemy;
    managed::Ref<Waypoints> waypoints;
    managed::Ref<PathMarker> source;
    int32_t waypointIndex = 0;
    float segmentTime = 0.0f;
    VelmoEngine::Vector3 segmentStart;
    float elapsed = 0.0f;
    float segmentLength = 0.0f;
    float chillDivisor = 1.0f;
    float holdFactor = 1.0f;
    float freezeFactor = 1.0f;
    float slowFactor = 1.0f;
    VelmoEngine::Vector3 direction;
    float speed = 1.0f;
    bool facingRight = false;
    bool movingUp = false;
    bool verticalMode = false;
    bool hasVerticalClips = false;
    VelmoEngine::Vector3 target;
    VelmoEngine::Vector3 startPoint;
    VelmoEngine::Vector3 laneOffset;
    managed::Ref<VelmoEngine::Transform> bodyTransform;
    bool randomLane = true;
    float laneSpread = 0.05f;
    bool held = false;

protected:
    void Advance();
    void UpdateFacing();
    // The waypoint's position plus the walk's lane (drawn on first use).
    VelmoEngine::Vector3 LanePoint(int32_t index);
    VelmoEngine::Vector3 BodyPosition() const;
    // Moves the enemy so that the body stands on the point.
    void PutBodyAt(VelmoEngine::Vector3 point);
    void BeginSegment(VelmoEngine::Vector3 from);
};

} // namespace Game
