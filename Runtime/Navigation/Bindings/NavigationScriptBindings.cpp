/*
 * Carries script calls on a navigation agent over to the engine's agent. Each bound function
 * receives the managed receiver, turns it into the native agent through Agent, and then forwards
 * to one agent method or touches the stopping distance field. The functions hold no state, so what
 * a script reads is whatever the agent reports at that moment. The script side can reach them once
 * RegisterNavigationScriptBindings has bound them.
 */
#include "Runtime/Navigation/Bindings/NavigationScriptBindings.h"

#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "ScriptApi/Navigation/NavigationCalls.h"

namespace navigationbindings
{
::NavMeshAgent& Agent(managed::Object* self)
{
    // A receiver that was destroyed or never bound raises NullReferenceException here, so callers
    // use the reference without a check of their own.
    return ScriptingObjectToObjectChecked<::NavMeshAgent>(self);
}

bool NavMeshAgent_INTERNAL_CALL_SetDestination(managed::Object* self, const VelmoEngine::Vector3* target)
{
    ::NavMeshAgent& agent = Agent(self);
    // Must come before the dereference below; a dead receiver has already raised by now, so it is
    // reported ahead of a null target.
    CheckNotNull(target);
    return agent.SetDestination(Vector3f(target->x, target->y, target->z));
}

// For an agent out of the crowd this logs an error and gives +infinity.
float NavMeshAgent_get_remainingDistance(managed::Object* self) { return Agent(self).GetRemainingDistance(); }
float NavMeshAgent_get_stoppingDistance(managed::Object* self) { return Agent(self).m_StoppingDistance; }

void NavMeshAgent_set_stoppingDistance(managed::Object* self, float value)
{
    // As a loaded value: made consistent, then handed to the crowd.
    ::NavMeshAgent& agent = Agent(self);
    // The raw value is stored first because the update works on the field: -1 or NaN reads back as
    // 0, while 2.5 stays 2.5.
    agent.m_StoppingDistance = value;
    agent.UpdateCrowdParameters();
}

bool NavMeshAgent_get_isOnOffMeshLink(managed::Object* self) { return Agent(self).IsOnOffMeshLink(); }
bool NavMeshAgent_get_isPathValid(managed::Object* self) { return Agent(self).IsPathValid(); }
bool NavMeshAgent_get_isPathPartial(managed::Object* self) { return Agent(self).IsPathPartial(); }
bool NavMeshAgent_get_isPathStale(managed::Object* self) { return Agent(self).IsPathStale(); }
bool NavMeshAgent_get_isMovingOnPath(managed::Object* self) { return Agent(self).IsMovingOnPath(); }
} // namespace navigationbindings

void RegisterNavigationScriptBindings()
{
    using namespace navigationbindings;
    VELMO_BIND(NavMeshAgent, INTERNAL_CALL_SetDestination, &NavMeshAgent_INTERNAL_CALL_SetDestination);
    VELMO_BIND(NavMeshAgent, get_remainingDistance, &NavMeshAgent_get_remainingDistance);
    VELMO_BIND(NavMeshAgent, get_stoppingDistance, &NavMeshAgent_get_stoppingDistance);
    VELMO_BIND(NavMeshAgent, set_stoppingDistance, &NavMeshAgent_set_stoppingDistance);
    VELMO_BIND(NavMeshAgent, get_isOnOffMeshLink, &NavMeshAgent_get_isOnOffMeshLink);
    VELMO_BIND(NavMeshAgent, get_isPathValid, &NavMeshAgent_get_isPathValid);
    VELMO_BIND(NavMeshAgent, get_isPathPartial, &NavMeshAgent_get_isPathPartial);
    VELMO_BIND(NavMeshAgent, get_isPathStale, &NavMeshAgent_get_isPathStale);
    VELMO_BIND(NavMeshAgent, get_isMovingOnPath, &NavMeshAgent_get_isMovingOnPath);
}
