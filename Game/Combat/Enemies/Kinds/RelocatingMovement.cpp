/*
 * Moves an enemy onto another start path while keeping its remaining distance to the goal.
 * Relocate measures that distance on the current walk, then adds up the new path's segments
 * backwards from the goal until they cover it. It then overwrites the inherited segment state
 * (waypoints, target, start point, elapsed time, direction), so the base walk carries on from the
 * new place. The helpers in RelocatingLocal turn a missing goal or waypoint into the zero vector
 * instead of failing.
 */
#include "Game/Combat/Enemies/Kinds/RelocatingMovement.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Level/PathMarker.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Core/Debug.h"

#include <cmath>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

namespace RelocatingLocal {

Vector3 RlGoal()
{
    if (!LivesController::get_IsAvailable())
        return {};
    const Ref<LivesController> lives = LivesController::get_Instance();
    return VelmoEngine::IsSome(lives) ? lives->get_transform()->get_position() : Vector3();
}

Vector3 RlAt(const Ref<BaseEnemyMovement::Waypoints>& path, int32_t i)
{
    const Ref<VelmoEngine::GameObject>& point = (*path)[i];
    return VelmoEngine::IsSome(point) ? point->get_transform()->get_position() : Vector3();
}

// Lengths of 1e-5 or less give the exact zero vector, which lets Relocate detect a missing
// direction by comparing with 0.
Vector3 RlNormalised(Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-5f ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3();
}

} // namespace RelocatingLocal

using namespace RelocatingLocal;

void RelocatingMovement::Start()
{
    BaseEnemyMovement::Start();
    // Set after the base Start so that it holds whatever that call leaves in the field.
    randomLane = false;
}

void RelocatingMovement::Relocate(Ref<StepList> steps, int32_t stepIndex, float extraDistance)
{
    if (!steps || stepIndex < 0 || stepIndex >= steps->GetCount() || !(*steps)[stepIndex])
        return;
    // Measured before waypoints and the segment fields are replaced below, while they still
    // describe the old walk.
    const float d = DistanceToGoal() + extraDistance;
    const Ref<PathMarker> marker = EnemyManager::get_IsAvailable()
                                       ? EnemyManager::get_Instance()->GetType12Marker((*steps)[stepIndex]->gate)
                                       : nullptr;
    // The distances are measured on the branch it will walk: a marker with two branches hands out either.
    const Ref<Waypoints> path = VelmoEngine::IsSome(marker) ? marker->NextBranch() : nullptr;
    const int32_t n = path ? path->GetLength() : 0;
    if (n < 2)
    {
        VelmoEngine::Debug::LogError(std::string(CombatStrings::kRelocateNoPath) + std::to_string(stepIndex));
        return;
    }
    const float tail = Vector3::Distance(RlAt(path, n - 1), RlGoal());
    int32_t index = n;
    float f = 0.0f;
    // If even the last waypoint is farther from the goal than d, index stays n and the route
    // counts as finished.
    if (tail <= d)
    {
        index = 0;
        float acc = tail;
        for (int32_t i = n - 1; i >= 1; --i)
        {
            const float prev = acc;
            acc += Vector3::Distance(RlAt(path, i - 1), RlAt(path, i));
            // d is at least prev here, so d < acc also means the segment has a length and the
            // division is sound. Example: with tail 2, a last segment of 4 and d 3, prev is 2 and
            // acc is 6, so f = 1 - 1/4 = 0.75, which is 1 before the waypoint and 3 from the goal.
            if (d < acc)
            {
                index = i;
                f = 1.0f - (d - prev) / (acc - prev);
                break;
            }
        }
    }
    // The exits for bad input are above this line, so a failed call leaves the old walk untouched.
    waypoints = path;
    source = marker;
    ResetWaypointRotations();
    laneOffset = Vector3();
    if (index == n)
    {
        // Nearer the goal than the path's end: the route is over; it walks on straight from its last waypoint,
        // one segment length per segment time, so the base step never divides by zero.
        waypointIndex = n;
        target = LanePoint(n - 1);
        startPoint = LanePoint(n - 2);
        direction = RlNormalised(Vector3(target.x - startPoint.x, target.y - startPoint.y, target.z - startPoint.z));
        // The last two waypoints coincide, so they give no heading; it aims at the goal instead,
        // in x and y only.
        if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
        {
            const Vector3 goal = RlGoal();
            direction = RlNormalised(Vector3(goal.x - target.x, goal.y - target.y, 0.0f));
        }
        PutBodyAt(target);
        segmentStart = target;
        segmentLength = speed > 0.0f ? 1.0f : 0.0f;
        segmentTime = speed > 0.0f ? segmentLength / speed : 0.0f;
        elapsed = 0.0f;
        OnRouteEnd();
        return;
    }
    if (index == 0)
    {
        // The whole path is shorter than d, so it begins at the first waypoint with no progress.
        waypointIndex = 1;
        f = 0.0f;
    }
    else
        waypointIndex = index;
    target = LanePoint(waypointIndex);
    startPoint = LanePoint(waypointIndex - 1);
    segmentLength = Vector3::Distance(startPoint, target);
    segmentTime = speed > 0.0f ? segmentLength / speed : 0.0f;
    // Time already spent on the segment, to match the place the body is put at: length 4 at speed
    // 2 takes 2 seconds, so f 0.75 gives 1.5.
    elapsed = f * segmentTime;
    // The walk measures a segment's progress from its start point.
    segmentStart = startPoint;
    direction = RlNormalised(Vector3(target.x - startPoint.x, target.y - startPoint.y, target.z - startPoint.z));
    PutBodyAt(Vector3(startPoint.x + (target.x - startPoint.x) * f, startPoint.y + (target.y - startPoint.y) * f,
                      startPoint.z + (target.z - startPoint.z) * f));
}

} // namespace Game
