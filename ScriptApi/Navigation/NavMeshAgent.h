#pragma once

// The navigation agent's script side (rows: NavigationCalls.h): a destination to walk to, the distance left on
// the path, the stopping distance and the agent's path state, all the engine's. An agent that is not on a mesh
// (not in the crowd) answers false to every state query; SetDestination and remainingDistance log the engine's
// error then and answer false and +infinity.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class NavMeshAgent : public Behaviour
{
    VELMO_MEMBERS(NavMeshAgent)
    VELMO_METHODS(SetDestination)
    VELMO_GETTERS(remainingDistance)
    VELMO_PROPERTIES(stoppingDistance)
    VELMO_GETTERS(isOnOffMeshLink, isPathValid, isPathPartial, isPathStale, isMovingOnPath)

public:
    // Asks the crowd for a path to the mesh point nearest target; false when the agent is off the crowd or no
    // polygon is near the point.
    bool SetDestination(Vector3 target);
    float get_remainingDistance();
    float get_stoppingDistance();
    // The engine keeps the value consistent (anything not above 0 becomes 0).
    void set_stoppingDistance(float value);
    // Crossing an off-mesh link.
    bool get_isOnOffMeshLink();
    bool get_isPathValid();
    bool get_isPathPartial();
    bool get_isPathStale();
    // A destination exists and the agent walks toward it, crosses a link or waits at one.
    bool get_isMovingOnPath();
};

} // namespace VelmoEngine
