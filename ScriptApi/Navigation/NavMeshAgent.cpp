/*
 * Forwards each agent operation to an engine call with this as the first argument. No state is
 * kept here, so every getter asks the engine again.
 */
#include "ScriptApi/Navigation/NavMeshAgent.h"
#include "ScriptApi/Navigation/NavigationCalls.h"

namespace VelmoEngine {

namespace ec = EngineCall;

// The engine receives the address of the by-value parameter, which is valid only until this method
// returns.
bool NavMeshAgent::SetDestination(Vector3 target) { return ec::NavMeshAgent_INTERNAL_CALL_SetDestination(this, &target); }
float NavMeshAgent::get_remainingDistance() { return ec::NavMeshAgent_get_remainingDistance(this); }
float NavMeshAgent::get_stoppingDistance() { return ec::NavMeshAgent_get_stoppingDistance(this); }
// Passed on unchanged; the engine does the adjusting, so the getter may return another value.
void NavMeshAgent::set_stoppingDistance(float value) { ec::NavMeshAgent_set_stoppingDistance(this, value); }
bool NavMeshAgent::get_isOnOffMeshLink() { return ec::NavMeshAgent_get_isOnOffMeshLink(this); }
bool NavMeshAgent::get_isPathValid() { return ec::NavMeshAgent_get_isPathValid(this); }
bool NavMeshAgent::get_isPathPartial() { return ec::NavMeshAgent_get_isPathPartial(this); }
bool NavMeshAgent::get_isPathStale() { return ec::NavMeshAgent_get_isPathStale(this); }
bool NavMeshAgent::get_isMovingOnPath() { return ec::NavMeshAgent_get_isMovingOnPath(this); }

} // namespace VelmoEngine
