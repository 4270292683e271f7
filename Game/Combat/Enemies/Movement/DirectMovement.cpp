#include "Game/Combat/Enemies/Movement/DirectMovement.h"

#include "Game/Combat/Enemies/BaseEnemy.h"

#include <cmath>

namespace Game {

void DirectMovement::Recalculate()
{
    // Only the last leg (into the goal) is replanned: the earlier legs are the spawn route's and stay as walked.
    if (!enemy || !enemy->alive || !waypoints || waypointIndex + 1 != waypoints->GetLength())
        return;
    target = LanePoint(waypointIndex);
    const VelmoEngine::Vector3 from = enemy->get_transform()->get_position();
    startPoint = from;
    segmentStart = from;
    direction = VelmoEngine::Vector3(target.x - from.x, target.y - from.y, target.z - from.z);
    segmentLength = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    segmentTime = speed != 0.0f ? segmentLength / speed : 0.0f;
    elapsed = 0.0f;
    if (segmentLength > 0.0f)
        direction = VelmoEngine::Vector3(direction.x / segmentLength, direction.y / segmentLength,
                                         direction.z / segmentLength);
}

} // namespace Game
