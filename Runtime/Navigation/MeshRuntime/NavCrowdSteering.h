#pragma once
// The steering and movement passes of one crowd frame. Per-group passes touch
// only their group's agents and read neighbours as the previous pass left them,
// so a frame's result does not depend on how the agents were cut into groups:
// arrivals found by ComputeDesiredVelocities apply in ApplyArrivals after every
// group ran, and ComputeAvoidedVelocities runs for all groups before any
// IntegrateAgents.
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"

#include <cstdint>

class AvoidanceSampler;
class dtNavMeshQuery;
struct dtQueryFilter;

// NavCrowdAgent::braking: set by braking, or by an arrival not yet applied.
const uint8_t CrowdBrakingApplied = 1;
const uint8_t CrowdArrivalPending = 2;

// Per group: neighbours from the grid and the wall boundary.
void UpdateNeighboursAndBoundaries(CrowdUpdateContext& context, const CrowdAgentGroup& group, dtNavMeshQuery* query);
// Per group: corners, visibility shortcuts, the corridor check.
void OptimizeCorridors(CrowdUpdateContext& context, const CrowdAgentGroup& group, dtNavMeshQuery* query);
// All agents, calling thread: starts link crossings (the only writer of the link occupancy).
void TriggerOffMeshLinks(CrowdUpdateContext& context, const CrowdAgentGroup& all, dtNavMeshQuery* query);
// Per group: desired velocities, braking and separation.
void ComputeDesiredVelocities(CrowdUpdateContext& context, const CrowdAgentGroup& group);
// Per group, after every group's desired velocities: arrivals take their place.
void ApplyArrivals(CrowdUpdateContext& context, const CrowdAgentGroup& group);
// Per group: the avoided velocity of each agent (one sampler per job).
void ComputeAvoidedVelocities(CrowdUpdateContext& context, const CrowdAgentGroup& group, AvoidanceSampler& sampler);
// Per group, after every group sampled: one step of position and velocity.
void IntegrateAgents(CrowdUpdateContext& context, const CrowdAgentGroup& group);
// All agents, calling thread: pushes overlapping agents apart.
void ResolveCollisions(CrowdUpdateContext& context, const CrowdAgentGroup& all);
// All agents, calling thread: moves crossing agents along their links.
void AnimateOffMeshTraversal(CrowdUpdateContext& context, const CrowdAgentGroup& all);
// Per group: actual velocities, corridors pulled to the agents, remaining distances.
void MoveAgentsOnMesh(CrowdUpdateContext& context, const CrowdAgentGroup& group, dtNavMeshQuery* query);

// The neighbours of one agent (slot) from the context's grid.
void FindAgentNeighbours(const CrowdUpdateContext& context, int slot);
// The 2D distance to the goal, at most range.
float DistanceToGoal(const NavCrowdAgent& agent, float range);
// Along the corners (or to the target of a one-polygon corridor); +infinity when unknown.
float RemainingPathDistance(const NavCrowdAgent& agent);
float RemainingPathDistance(const NavCrowdAgent& agent, const Vector3f* points, const uint8_t* flags, int count);
// Clears the corridor's valid flag when a polygon up to the look-ahead one no
// longer passes the filter, or a dynamic link cannot be entered.
void CheckCorridorValidity(NavCrowdAgent& agent, const dtNavMeshQuery* query, const dtQueryFilter* filter);
