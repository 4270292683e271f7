/*
 * Walks an enemy along its waypoints one straight segment at a time, and moves the root so that
 * the body lands on the path. Init, SetRoute or PlaceAt chooses the waypoint and sets up the
 * segment; Step then advances time along it, reports arrival at the goal and updates the facing.
 * At the end of a route, the rotating tiles may supply the next branch, which comes back through
 * the enemy's SetRoute. Status effects act only by scaling the time step, so the segment itself
 * stays unchanged. Recalculate rebuilds the segment from the body's current place when waypoints
 * have moved.
 */
#include "Game/Combat/Enemies/BaseEnemyMovement.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Level/PathMarker.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Random.h"

#include <cmath>

namespace Game {

using managed::Ref;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

namespace MovementLocal {

// The defended target's position; the origin when the scene has none.
Vector3 MvGoalPosition()
{
    if (!LivesController::get_IsAvailable())
        return {};
    const Ref<LivesController> lives = LivesController::get_Instance();
    return VelmoEngine::IsSome(lives) ? lives->get_transform()->get_position() : Vector3();
}

Vector3 MvSub(Vector3 a, Vector3 b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

Vector3 MvAdd(Vector3 a, Vector3 b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 MvNormalised(Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Points closer than 0.00001 give a zero vector instead of a division by almost zero. A zero
    // direction moves nothing and counts as facing right, because the facing tests use x >= 0.
    return length > 1e-5f ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3();
}

float MvDistance(Vector3 a, Vector3 b)
{
    return Vector3::Distance(a, b);
}

Vector3 MvPositionOf(const Ref<VelmoEngine::GameObject>& object)
{
    return VelmoEngine::IsSome(object) ? object->get_transform()->get_position() : Vector3();
}

} // namespace MovementLocal

using namespace MovementLocal;

// ---- Engine messages ----

void BaseEnemyMovement::Awake()
{
    // Must come first, because the next line reads bodyTransform.
    TakeTransform();
    const Ref<VelmoEngine::Transform> parent = bodyTransform->get_parent();
    // Only the direct parent is searched. Without an enemy there, the body cannot be moved, since
    // PutBodyAt returns at once.
    if (VelmoEngine::IsSome(parent))
        enemy = parent->get_gameObject()->GetComponent<BaseEnemy>();
}

void BaseEnemyMovement::Start()
{
    if (EnemyManager::get_IsAvailable())
        laneSpread = EnemyManager::get_Instance()->GetLevelLaneSpread();
}

// ---- Helpers ----

Vector3 BaseEnemyMovement::BodyPosition() const
{
    return bodyTransform ? bodyTransform->get_position()
                         : const_cast<BaseEnemyMovement*>(this)->get_transform()->get_position();
}

void BaseEnemyMovement::PutBodyAt(Vector3 point)
{
    // Shifts the root by the distance the body still has to go, so the body's own offset is kept.
    // With the root at (0, 0), the body at (0, 0.5) and the point (3, 2), the root goes to (3,
    // 1.5) and the body lands on the point.
    if (!enemy)
        return;
    const Ref<VelmoEngine::Transform> root = enemy->get_transform();
    const Vector3 body = BodyPosition();
    const Vector3 at = root->get_position();
    root->set_position(Vector3(at.x + point.x - body.x, at.y + point.y - body.y, at.z + point.z - body.z));
}

Vector3 BaseEnemyMovement::LanePoint(int32_t index)
{
    // An all-zero offset means that no lane has been drawn yet. Once drawn, it is reused for later
    // waypoints, so the enemy keeps its lane instead of weaving. Init and PlaceAt zero it to get a
    // new draw. The z offset stays 0.
    if (laneOffset.x == 0.0f && laneOffset.y == 0.0f && laneOffset.z == 0.0f && randomLane)
    {
        laneOffset.x = VelmoEngine::Random::Range(-laneSpread, laneSpread);
        laneOffset.y = VelmoEngine::Random::Range(-laneSpread, laneSpread);
    }
    // An index outside the route aims at the goal, still shifted by the lane offset.
    const Vector3 p = waypoints && index >= 0 && index < waypoints->GetLength() ? MvPositionOf((*waypoints)[index])
                                                                                 : MvGoalPosition();
    return Vector3(p.x + laneOffset.x, p.y + laneOffset.y, p.z + laneOffset.z);
}

void BaseEnemyMovement::BeginSegment(Vector3 from)
{
    startPoint = from;
    segmentStart = from;
    elapsed = 0.0f;
    segmentLength = MvDistance(startPoint, target);
    // A length of 6 at speed 2 takes 3 seconds. Speed 0 gives a time of 0, which Advance treats as
    // a segment already completed.
    segmentTime = speed != 0.0f ? segmentLength / speed : 0.0f;
    direction = MvNormalised(MvSub(target, startPoint));
}

void BaseEnemyMovement::ResetWaypointRotations()
{
    for (int32_t i = 0; waypoints && i < waypoints->GetLength(); ++i)
        if (VelmoEngine::IsSome((*waypoints)[i]))
            (*waypoints)[i]->get_transform()->set_rotation(Quaternion::get_identity());
}

// ---- The walk ----

void BaseEnemyMovement::Init(Ref<Waypoints> route, float walkSpeed)
{
    waypoints = std::move(route);
    ResetWaypointRotations();
    source = nullptr;
    speed = walkSpeed;
    // The body is put on waypoint 0 below, so the first one to walk to is 1.
    waypointIndex = 1;
    chillDivisor = holdFactor = freezeFactor = slowFactor = 1.0f;
    // Has to be cleared before LanePoint is called, or the enemy would keep the lane of its
    // previous walk.
    laneOffset = Vector3();
    if (!waypoints || waypoints->GetLength() < 2)
        return;
    target = LanePoint(1);
    const Vector3 first = MvPositionOf((*waypoints)[0]);
    // The start is the exact waypoint without the lane offset, so enemies enter at one point and
    // spread out during the first segment.
    PutBodyAt(first);
    BeginSegment(first);
    facingRight = direction.x >= 0.0f;
    // Sent unconditionally, because UpdateFacing reports only changes and would stay silent if the
    // first direction matched the stored one.
    if (enemy)
        enemy->SetFacing(!facingRight);
}

void BaseEnemyMovement::Step()
{
    // The position comes first, since Advance can start a new segment and UpdateFacing must see
    // that segment's direction.
    Advance();
    UpdateFacing();
}

void BaseEnemyMovement::Advance()
{
    // Chill divides while the other three multiply. With a frame of 0.02 s, a chill divisor of 2
    // and a slow factor of 0.5, only 0.005 s counts. A hold or freeze factor of 0 stops the walk
    // without losing the progress made.
    const float step = VelmoEngine::Time::get_deltaTime() / chillDivisor * holdFactor * freezeFactor * slowFactor;
    elapsed += step;
    const float t = segmentTime > 0.0f ? elapsed / segmentTime : 1.0f;
    // The point is computed from the segment's start and not added to the last position, so
    // rounding errors do not build up. At 1.5 s of a 3 s segment of length 6, t is 0.5 and the
    // body is 3 units along. Since t is not capped, the same line carries on past the target.
    const Vector3 p = MvAdd(segmentStart, Vector3(direction.x * t * segmentLength, direction.y * t * segmentLength,
                                                  direction.z * t * segmentLength));
    const Vector3 body = BodyPosition();
    Vector3 goal = MvGoalPosition();
    // Levels out the depth, so only x and y count in the reach test.
    goal.z = body.z;
    if (MvDistance(body, goal) <= kGoalReach)
    {
        if (enemy)
            enemy->ReachGoal();
        return;
    }
    if (ReachedWaypoint(t))
    {
        waypointIndex += 1;
        if (waypoints && waypointIndex < waypoints->GetLength())
        {
            // The enemy stands still in the frame it reaches a waypoint.
            const Vector3 reached = target;
            // The next segment starts from the planned target and not from the body, so a frame
            // that overshoots does not bend the path. The extra time is dropped, as BeginSegment
            // sets elapsed to 0.
            target = LanePoint(waypointIndex);
            BeginSegment(reached);
            return;
        }
        // If no new route is found here, the enemy walks on along its old line and asks again in
        // later steps.
        OnRouteEnd();
    }
    PutBodyAt(p);
}

bool BaseEnemyMovement::ReachedWaypoint(float t)
{
    const int32_t last = waypoints ? waypoints->GetLength() - 1 : -1;
    // Without a route (an enemy placed with none) only the segment's progress counts.
    if (last < 0 || waypointIndex != last)
        return t >= 1.0f;
    const Vector3 goal = MvGoalPosition();
    // The last waypoint counts as passed once the body is at least as near to the goal as the
    // waypoint is. If the waypoint is 4 units from the goal, a body at 4.1 is still on its way and
    // one at 3.9 has passed.
    return MvDistance(BodyPosition(), goal) <= MvDistance(MvPositionOf((*waypoints)[last]), goal);
}

void BaseEnemyMovement::OnRouteEnd()
{
    if (!RotatingTileManager::get_IsAvailable() || !enemy)
        return;
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    // No source means that the enemy has not yet joined a marker's route, so it looks for the
    // nearest path on tile 1, or on tile 0 if there is no tile 1.
    if (!source)
    {
        Ref<RotatingTile> tile = tiles->GetTile(1);
        if (!VelmoEngine::IsSome(tile))
            tile = tiles->GetTile(0);
        const Ref<PathMarker> marker = VelmoEngine::IsSome(tile) ? tile->FindNearestPath(get_gameObject()) : nullptr;
        if (VelmoEngine::IsSome(marker))
            enemy->SetRoute(marker->NextBranch(), marker);
        return;
    }
    if (!VelmoEngine::IsSome(enemy->get_transform()->get_parent()))
        return;
    const Ref<RotatingTile> tile = FindTile(enemy->get_gameObject());
    // Only an enemy on a tile numbered 2 or higher transfers from here. On a lower number it keeps
    // its route and walks on.
    if (!VelmoEngine::IsSome(tile) || tile->tileNumber <= 1)
        return;
    const Ref<RotatingTile> first = tiles->GetTile(0);
    const Ref<PathMarker> marker = VelmoEngine::IsSome(first) ? first->FindNearestPath(get_gameObject()) : nullptr;
    if (VelmoEngine::IsSome(marker))
        enemy->SetRoute(marker->NextBranch(), marker);
}

void BaseEnemyMovement::SetRoute(Ref<Waypoints> route, Ref<PathMarker> from)
{
    if (!VelmoEngine::IsSome(from) || !route || route->GetLength() == 0 || !enemy)
        return;
    const Ref<RotatingTile> newTile = FindTile(from->get_gameObject());
    if (VelmoEngine::IsSome(enemy->get_transform()->get_parent()))
    {
        const Ref<RotatingTile> oldTile = source ? FindTile(source->get_gameObject()) : nullptr;
        // An enemy that already has a parent may not take the same marker again or move to a
        // higher tile number: from 2 to 1 is accepted, from 1 to 2 is refused. An enemy without a
        // parent skips these tests.
        if (source == from || !VelmoEngine::IsSome(oldTile) || !VelmoEngine::IsSome(newTile) ||
            newTile->tileNumber > oldTile->tileNumber)
            return;
    }
    waypoints = std::move(route);
    source = from;
    ResetWaypointRotations();
    // Unlike Init, the body is not moved. It walks from where it stands to waypoint 0, in the lane
    // it already has.
    waypointIndex = 0;
    target = LanePoint(0);
    BeginSegment(BodyPosition());
    // Puts the enemy under the marker's parent, so later FindTile calls from the enemy search
    // upwards from there.
    enemy->get_transform()->set_parent(from->get_transform()->get_parent());
}

void BaseEnemyMovement::PlaceAt(Vector3 position, Ref<VelmoEngine::Transform> parent, int32_t index,
                                Ref<PathMarker> from)
{
    source = std::move(from);
    PutBodyAt(position);
    if (enemy)
        enemy->get_transform()->set_parent(parent);
    const int32_t last = waypoints ? waypoints->GetLength() - 1 : -1;
    const bool pastEnd = index > last;
    waypointIndex = pastEnd ? index - 1 : index;
    laneOffset = Vector3();
    target = LanePoint(waypointIndex);
    const Vector3 body = BodyPosition();
    segmentStart = body;
    segmentLength = MvDistance(body, target);
    segmentTime = speed != 0.0f ? segmentLength / speed : 0.0f;
    direction = MvNormalised(MvSub(target, body));
    // For a place beyond the last waypoint, the direction to that waypoint points back, so it is
    // flipped to lead onwards. With 4 waypoints, index 4 becomes waypoint 3 with the direction
    // reversed.
    if (pastEnd)
        direction = Vector3(-direction.x, -direction.y, -direction.z);
    facingRight = direction.x >= 0.0f;
    if (enemy)
        enemy->SetFacing(!facingRight);
}

Ref<MovementState> BaseEnemyMovement::GetPathState() const
{
    const Ref<MovementState> state = managed::New<MovementState>();
    if (enemy)
        state->parent = enemy->get_transform()->get_parent();
    // Stores the body's position, not the root's, which is what PlaceAt expects. The route is
    // shared by reference, so later moves of its waypoints show in the state too.
    state->position = BodyPosition();
    state->waypointIndex = waypointIndex;
    state->source = source;
    state->waypoints = waypoints;
    return state;
}

void BaseEnemyMovement::Recalculate()
{
    if (!enemy || !enemy->alive || !waypoints)
        return;
    const int32_t n = waypoints->GetLength();
    const Vector3 body = BodyPosition();
    if (waypointIndex >= 0 && waypointIndex < n - 1)
    {
        target = LanePoint(waypointIndex);
        startPoint = segmentStart = body;
        segmentLength = MvDistance(body, target);
        direction = MvSub(target, segmentStart);
    }
    else if (waypointIndex == n - 1 && n >= 2)
    {
        // On the final leg the direction follows the line between the last two waypoints, while
        // the length is measured from the body. With waypoints (0, 0) and (4, 0), no lane offset
        // and the body at (1, 1), the direction is (1, 0) and the length about 3.16.
        target = LanePoint(n - 1);
        startPoint = LanePoint(n - 2);
        direction = MvSub(target, startPoint);
        segmentStart = body;
        segmentLength = MvDistance(body, target);
    }
    else if (n == 1)
    {
        target = MvAdd(MvGoalPosition(), laneOffset);
        startPoint = segmentStart = body;
        direction = MvSub(target, startPoint);
        segmentLength = MvDistance(startPoint, target);
    }
    else
    {
        // Past the end of the route there is no waypoint to aim at, so the current segment and its
        // elapsed time are left running.
        direction = MvNormalised(direction);
        return;
    }
    segmentTime = speed != 0.0f ? segmentLength / speed : 0.0f;
    // The segment now starts at the body, so keeping the old time would count the distance already
    // walked twice.
    elapsed = 0.0f;
    direction = MvNormalised(direction);
}

void BaseEnemyMovement::UpdateFacing()
{
    if (!enemy)
        return;
    const float ax = std::fabs(direction.x);
    // Needs a nearly upright direction: (0.05, 0.99) uses the vertical clip, while (0.3, 0.95) is
    // treated as walking sideways.
    if (hasVerticalClips && (ax <= 0.1f || ax >= 0.9f) && std::fabs(direction.y) >= 0.9f)
    {
        movingUp = direction.y > 0.0f;
        verticalMode = true;
        enemy->SetFacing(false);
        enemy->PlayVerticalClip(movingUp);
        return;
    }
    // Testing verticalMode as well makes this branch run when the enemy turns right after a climb
    // although facingRight is already true. Otherwise the vertical clip would go on playing.
    if ((!facingRight || verticalMode) && direction.x >= 0.0f)
    {
        facingRight = true;
        if (verticalMode)
        {
            verticalMode = false;
            enemy->PlayWalkClip();
        }
        enemy->SetFacing(false);
    }
    else if ((facingRight || verticalMode) && direction.x < 0.0f)
    {
        facingRight = false;
        if (verticalMode)
        {
            verticalMode = false;
            enemy->PlayWalkClip();
        }
        enemy->SetFacing(true);
    }
}

// ---- Queries ----

float BaseEnemyMovement::DistanceToGoal(bool penalize, int32_t towerKind) const
{
    const Vector3 goal = MvGoalPosition();
    const Vector3 body = BodyPosition();
    float d = 0.0f;
    const int32_t n = waypoints ? waypoints->GetLength() : 0;
    if (n > 0 && waypointIndex >= 0 && waypointIndex < n)
    {
        // Adds the way to the current target, the remaining legs and the last stretch to the goal,
        // for example 2 + 5 + 3 = 10. Only the first part includes the lane offset.
        d = MvDistance(body, target);
        for (int32_t i = waypointIndex; i < n - 1; ++i)
            d += MvDistance(MvPositionOf((*waypoints)[i]), MvPositionOf((*waypoints)[i + 1]));
        d += MvDistance(MvPositionOf((*waypoints)[n - 1]), goal);
    }
    else
        d = MvDistance(Vector3(body.x, goal.y, body.z), goal);
    // The penalties make enemies on no tile or on tile 2 seem farther away than their path length
    // says, except for the one exempt tower kind.
    if (penalize && towerKind != kUnpenalizedTowerKind)
    {
        const Ref<RotatingTile> tile = source ? FindTile(source->get_gameObject()) : nullptr;
        if (!VelmoEngine::IsSome(tile))
            d += kNoTilePenalty;
        else if (tile->tileNumber == 2)
            d += kTileTwoPenalty;
    }
    return d;
}

Ref<RotatingTile> BaseEnemyMovement::FindTile(Ref<VelmoEngine::GameObject> object)
{
    if (!VelmoEngine::IsSome(object))
        return nullptr;
    // The search starts at the parent, so a tile component on the object itself is not found. The
    // nearest ancestor with a tile wins.
    for (Ref<VelmoEngine::Transform> at = object->get_transform()->get_parent(); VelmoEngine::IsSome(at);
         at = at->get_parent())
        if (const Ref<RotatingTile> tile = at->get_gameObject()->GetComponent<RotatingTile>();
            VelmoEngine::IsSome(tile))
            return tile;
    return nullptr;
}

} // namespace Game
