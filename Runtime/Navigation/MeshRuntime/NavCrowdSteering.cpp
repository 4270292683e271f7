/*
 * Advances a crowd of agents by one time step, as separate passes over lists of agent slots that
 * hand their results on through the agent records. Corridor corners and nearby neighbours shape
 * the desired velocity dvel, avoidance turns it into nvel, and integration moves npos and steers
 * vel toward nvel. Collision pushes then shift npos, and the corridor pulls it back onto the mesh
 * and yields fresh corners. Agents on an off-mesh link skip most of this and are moved along the
 * link instead. Several passes read other agents' npos and vel, so the order of the passes
 * matters.
 */
#include "Runtime/Navigation/MeshRuntime/NavCrowdSteering.h"

#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavNeighbourGrid.h"
#include "Runtime/Navigation/MeshRuntime/NavObstacleAvoidance.h"

#include <cmath>
#include <limits>

namespace navsteer
{
const int MaxGridIds = 64;
// OptimizeCorridors looks at no more than the first two corners, so a short search is enough
// there. After the move the whole corner buffer is filled, which gives the remaining distance a
// better chance to see the end of the path.
const int FindCornersInPasses = 3;
const int FindCornersAfterMove = kCrowdMaxCorners;
const int CollisionIterations = 4;
const int32_t ObstaclePriority = 255;

inline float Infinity()
{
    return std::numeric_limits<float>::infinity();
}

inline float DistSq2D(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    return dx * dx + dz * dz;
}

inline float Dist2D(const Vector3f& a, const Vector3f& b)
{
    return std::sqrt(DistSq2D(a, b));
}

// Hands the vector to the query as three floats, which relies on x, y and z lying next to each
// other.
inline const float* Ptr(const Vector3f& v)
{
    return &v.x;
}

// v moved toward target by at most maxDelta (on the 3D difference).
inline Vector3f MoveToward(const Vector3f& v, const Vector3f& target, float maxDelta)
{
    // From (0,0,0) toward (3,0,4) with maxDelta 1 the length is 5, so the step is scaled by 0.2 to
    // (0.6,0,0.8). A target within reach is taken exactly.
    Vector3f d = target - v;
    const float len = Magnitude(d);
    if (len > maxDelta)
        d = d * (maxDelta / len);
    return v + d;
}

// 2D unit vector, y 0; the vector as it is when its length is 0.
inline Vector3f Unit2D(const Vector3f& v)
{
    Vector3f d(v.x, 0.0f, v.z);
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len > 0.0f)
        d = d / len;
    return d;
}

// How much of the avoidance this agent takes against a neighbour of the given priority.
inline float PriorityShare(int32_t own, int32_t other, float equal, float greater)
{
    // A higher number wins. With own priority 50, a neighbour at 50 gives the equal share, one at
    // 60 the greater share, and one at 40 gives 0 because that neighbour has to make way.
    if (other == own)
        return equal;
    return other > own ? greater : 0.0f;
}

// A common copy of what the passes need from an agent or an obstacle, so that they can treat both
// alike.
struct NeighbourView
{
    Vector3f position;
    Vector3f velocity;
    Vector3f desiredVelocity;
    float radius;
    float height;
    int32_t priority;
    bool isAgent;
    int slot; // agent slot; -1 for obstacles
};

// Neighbour id → what the passes read of it. False for an id past the lists.
bool ViewNeighbour(const CrowdUpdateContext& context, int id, NeighbourView& out)
{
    // Ids are not slots: they count through the active agents first and the active obstacles after
    // them. With 10 active agents, id 3 is the agent in slot activeAgents[3] and id 12 is entry 2
    // of the obstacle list.
    if (id < 0)
        return false;
    if (id < context.activeAgentCount)
    {
        const int slot = context.activeAgents[id];
        const NavCrowdAgent& other = context.agents[slot];
        out.position = other.npos;
        out.velocity = other.vel;
        out.desiredVelocity = other.dvel;
        out.radius = other.params.radius;
        out.height = other.params.height;
        out.priority = other.params.priority;
        out.isAgent = true;
        out.slot = slot;
        return true;
    }
    const int k = id - context.activeAgentCount;
    if (k >= context.activeObstacleCount)
        return false;
    const CrowdObstacle& obstacle = context.obstacles[context.activeObstacles[k]];
    out.position = obstacle.position;
    out.velocity = obstacle.velocity;
    // An obstacle has no separate wish, so its actual velocity stands in for the desired one.
    out.desiredVelocity = obstacle.velocity;
    out.radius = obstacle.radius;
    out.height = obstacle.height;
    out.priority = ObstaclePriority;
    out.isAgent = false;
    out.slot = -1;
    return true;
}

inline bool IsOnLink(const NavCrowdAgent& agent)
{
    return agent.state == CrowdAgentState::OnOffMeshLink;
}
} // namespace navsteer

// Rebuilds the agent's neighbour list, sorted by the time until the two circles touch. Separation,
// avoidance and collision all read this list, so whatever is left out here has no effect on the
// agent in any of them.
void FindAgentNeighbours(const CrowdUpdateContext& context, int slot)
{
    NavCrowdAgent& agent = context.agents[slot];
    agent.neighbourCount = 0;
    if (!context.grid)
        return;

    // The query box comes from position, velocity and radius, so it covers where the agent is
    // heading as well as where it stands.
    NeighbourGridEntry entry;
    entry.position = agent.npos;
    entry.velocity = agent.vel;
    entry.radius = agent.params.radius;
    float minX, minZ, maxX, maxZ;
    NeighbourGridSweptBox(entry, minX, minZ, maxX, maxZ);
    UInt16 ids[navsteer::MaxGridIds];
    const int idCount = context.grid->QueryItems(minX, minZ, maxX, maxZ, ids, navsteer::MaxGridIds,
                                                 NeighbourGridDirectionBits(agent.vel));

    // The nearest contacts in time, first found first among equal times.
    AgentNeighbour best[kCrowdMaxNeighbours];
    int bestCount = 0;
    for (int k = 0; k < idCount; ++k)
    {
        const int id = ids[k];
        navsteer::NeighbourView other;
        if (!navsteer::ViewNeighbour(context, id, other))
            continue;
        // Agents of lower priority are left out because they do the yielding; the same rule gives
        // them a share of 0 in PriorityShare. Obstacles are kept whatever the agent's priority.
        if (other.isAgent && (other.slot == slot || other.priority < agent.params.priority))
            continue;
        // Height ranges that do not overlap cannot touch, for example agents on different floors.
        if (other.position.y > agent.npos.y + agent.params.height || other.position.y + other.height < agent.npos.y)
            continue;

        const float d = navsteer::Dist2D(agent.npos, other.position);
        const float gap = d - agent.params.radius - other.radius;
        // Circles that already touch or overlap keep time 0 and sort to the front, whichever way
        // they move.
        float t = 0.0f;
        if (gap > 0.00001f)
        {
            // This is the distance times the closing speed, which is why the time below multiplies
            // by d. With d 5, radii of 0.5 and a closing speed of 2, gap is 4 and closing is 10,
            // so t is 5 * 4 / 10 = 2, just inside the limit.
            const float closing = (other.position.x - agent.npos.x) * (agent.vel.x - other.velocity.x) +
                                  (other.position.z - agent.npos.z) * (agent.vel.z - other.velocity.z);
            // Not closing in: no contact ahead (and no division by zero).
            if (!(closing > 0.0f))
                continue;
            t = d * gap / closing;
            if (!(t >= 0.0f && t <= 2.0f))
                continue;
        }

        // Insertion sort into a list of fixed size. The strict comparison places a later find
        // behind an equal time.
        int at = bestCount;
        while (at > 0 && best[at - 1].timeToContact > t)
            --at;
        // The list is full of contacts that come no later than this one.
        if (at >= kCrowdMaxNeighbours)
            continue;
        // When the list is full, the shift starts at its last entry, so the latest contact drops
        // out.
        const int last = bestCount < kCrowdMaxNeighbours ? bestCount : kCrowdMaxNeighbours - 1;
        for (int i = last; i > at; --i)
            best[i] = best[i - 1];
        best[at].index = id;
        best[at].timeToContact = t;
        if (bestCount < kCrowdMaxNeighbours)
            ++bestCount;
    }
    for (int i = 0; i < bestCount; ++i)
        agent.neighbours[i] = best[i];
    agent.neighbourCount = bestCount;
}

void UpdateNeighboursAndBoundaries(CrowdUpdateContext& context, const CrowdAgentGroup& group, dtNavMeshQuery* query)
{
    for (int i = 0; i < group.count; ++i)
    {
        const int slot = group.indices[i];
        NavCrowdAgent& agent = group.agents[slot];
        // An empty list also switches off separation and collision pushes for this agent, since
        // those passes walk the same neighbours.
        if (navsteer::IsOnLink(agent) || (agent.params.updateFlags & CrowdUpdateFlags::AvoidObstacles) == 0)
        {
            agent.neighbourCount = 0;
            continue;
        }
        FindAgentNeighbours(context, slot);

        const NavCorridor& corridor = agent.corridor;
        // When the next corner is already the goal or a link entrance, or the path stays within
        // one polygon, the walls are dropped so that they don't steer the agent away from it.
        const bool nearEnd = agent.cornerCount > 0 &&
                             (agent.cornerFlags[0] & (NavStraightEnd | NavStraightOffMeshLink)) != 0;
        if (corridor.GetPathCount() == 0 || corridor.GetFirstPoly() == corridor.GetLastPoly() || nearEnd)
        {
            agent.boundary.Reset();
            continue;
        }
        // The walls are collected again only after the agent has moved a quarter of the range from
        // their centre. With radius 0.5 and speed 3 the range is 6.5, so a refresh comes after
        // 1.625.
        const float range = agent.params.radius + 2.0f * Magnitude(agent.vel);
        if (navsteer::Dist2D(agent.boundary.GetCentre(), agent.npos) >= range * 0.25f)
            agent.boundary.Update(corridor.GetFirstPoly(), agent.npos, range, query, &context.filters[slot]);
    }
}

// Refreshes the corners of walking agents, tries to shorten their corridors, then checks every
// corridor in the group. The check uses the first corner's polygon, so it has to come after the
// corner search.
void OptimizeCorridors(CrowdUpdateContext& context, const CrowdAgentGroup& group, dtNavMeshQuery* query)
{
    for (int i = 0; i < group.count; ++i)
    {
        const int slot = group.indices[i];
        NavCrowdAgent& agent = group.agents[slot];
        const dtQueryFilter* filter = &context.filters[slot];
        if (agent.state == CrowdAgentState::Walking)
        {
            NavCorridor& corridor = agent.corridor;
            const NavStatus status = corridor.FindCorners(agent.cornerPoints, agent.cornerFlags, agent.cornerPolys,
                                                          agent.cornerCount, navsteer::FindCornersInPasses, query);
            const Vector3f& position = corridor.GetPosition();
            if (agent.cornerCount == 1)
            {
                // A partial result with just one corner marks the corridor invalid instead of
                // optimizing toward it.
                if (NavStatusDetail(status, NavPartialResult))
                    corridor.SetValid(false);
                else if (navsteer::DistSq2D(position, agent.cornerPoints[0]) >= 0.0001f)
                    corridor.OptimizeVisibility(agent.cornerPoints[0], query, filter);
            }
            else if (agent.cornerCount >= 2 && navsteer::DistSq2D(position, agent.cornerPoints[1]) >= 0.0001f)
            {
                // A straight line to the second corner replaces the first one when it is cheaper.
                float t = 0.0f, costDirect = 0.0f, costFirst = 0.0f, costSecond = 0.0f;
                uint32_t lastFlags = 0;
                const NavStatus direct =
                    query->castCostRay(corridor.GetFirstPoly(), navsteer::Ptr(position),
                                       navsteer::Ptr(agent.cornerPoints[1]), filter, &t, nullptr, &lastFlags,
                                       &costDirect, nullptr);
                // The costs are compared only if the ray reports the full length to the second
                // corner, t exactly 1.
                if (NavStatusSucceeded(direct) && t == 1.0f)
                {
                    const NavStatus first =
                        query->castCostRay(corridor.GetFirstPoly(), navsteer::Ptr(position),
                                           navsteer::Ptr(agent.cornerPoints[0]), filter, &t, nullptr, &lastFlags,
                                           &costFirst, nullptr);
                    const NavStatus second =
                        query->castCostRay(agent.cornerPolys[0], navsteer::Ptr(agent.cornerPoints[0]),
                                           navsteer::Ptr(agent.cornerPoints[1]), filter, &t, nullptr, &lastFlags,
                                           &costSecond, nullptr);
                    // Costs come from the filter, so the shorter line is not always cheaper. A
                    // direct cost of 10 against legs of 4 and 5 keeps the corner; against 4 and 7
                    // the direct line is used.
                    if (NavStatusSucceeded(first) && NavStatusSucceeded(second) && costDirect < costFirst + costSecond)
                        corridor.OptimizeVisibility(agent.cornerPoints[1], query, filter);
                }
            }
        }
        CheckCorridorValidity(agent, query, filter);
    }
}

// Moves agents through the link states: walking, at the link, on the link. Agents are taken in
// list order, and one that starts crossing adds its link to the occupancy set, so a later agent in
// the same pass already finds it taken.
void TriggerOffMeshLinks(CrowdUpdateContext& context, const CrowdAgentGroup& all, dtNavMeshQuery* query)
{
    for (int i = 0; i < all.count; ++i)
    {
        const int slot = all.indices[i];
        NavCrowdAgent& agent = all.agents[slot];
        if (navsteer::IsOnLink(agent))
            continue;
        const int last = agent.cornerCount - 1;
        // Only the last corner is tested for the link. With radius 0.4 the agent counts as arrived
        // within 0.9, measured without height.
        const bool atLink = last >= 0 && (agent.cornerFlags[last] & NavStraightOffMeshLink) != 0 &&
                            navsteer::Dist2D(agent.npos, agent.cornerPoints[last]) < 2.25f * agent.params.radius;
        if (!atLink)
        {
            // The agent drifted out of reach or its corners changed, so it walks on instead of
            // waiting.
            if (agent.state == CrowdAgentState::AtOffMeshLink)
                agent.state = CrowdAgentState::Walking;
            continue;
        }
        agent.state = CrowdAgentState::AtOffMeshLink;
        const NavPolyRef connection = agent.cornerPolys[last];
        // Taken by another agent: wait where we are.
        if (context.linkOccupancy && context.linkOccupancy->Contains(connection))
            continue;
        OffMeshTraversal& traversal = all.traversals[slot];
        Vector3f start, end;
        if (!agent.corridor.MoveOverOffMeshLink(connection, start, end, query))
        {
            agent.corridor.SetValid(false);
            continue;
        }
        // Added only after the corridor has moved over the link, so a failed attempt does not
        // leave it occupied.
        if (context.linkOccupancy)
            context.linkOccupancy->Add(connection);
        // The agent is usually still a little away from the entrance. This position lets
        // AnimateOffMeshTraversal blend it to the start without a jump.
        traversal.initialPosition = agent.npos;
        traversal.start = start;
        traversal.end = end;
        traversal.link = connection;
        traversal.distance = 0.0f;
        traversal.length = navsteer::Dist2D(start, end);
        agent.state = CrowdAgentState::OnOffMeshLink;
        // These corners and neighbours belong to the ground before the link and must not steer the
        // agent during the crossing.
        agent.cornerCount = 0;
        agent.neighbourCount = 0;
    }
}

// Straight distance to the goal, capped at range. If the last known corner is not the end of the
// path, the result is range itself, which callers read as not close yet.
float DistanceToGoal(const NavCrowdAgent& agent, float range)
{
    float d = range;
    if (agent.cornerCount == 0)
        d = navsteer::Dist2D(agent.npos, agent.corridor.GetTarget());
    else if (agent.cornerFlags[agent.cornerCount - 1] & NavStraightEnd)
        d = navsteer::Dist2D(agent.npos, agent.cornerPoints[agent.cornerCount - 1]);
    return d < range ? d : range;
}

// Works out speed and direction from corners, braking and separation. It writes dvel but leaves
// npos and vel alone, because other agents still read them; arrivals are only marked here.
void ComputeDesiredVelocities(CrowdUpdateContext& context, const CrowdAgentGroup& group)
{
    const float dt = context.deltaTime;
    for (int i = 0; i < group.count; ++i)
    {
        const int slot = group.indices[i];
        NavCrowdAgent& agent = group.agents[slot];
        agent.braking = 0;
        if (agent.state == CrowdAgentState::Idle || agent.state == CrowdAgentState::OnOffMeshLink)
        {
            agent.desiredSpeed = 0.0f;
            agent.dvel = Vector3f(0.0f, 0.0f, 0.0f);
            continue;
        }

        Vector3f direction(0.0f, 0.0f, 0.0f);
        // An agent waiting at a link keeps a zero direction and faces no corner.
        if (agent.state == CrowdAgentState::Walking)
        {
            if (agent.cornerCount > 0)
                direction = navsteer::Unit2D(agent.cornerPoints[0] - agent.npos);
            else if (agent.corridor.GetPathCount() > 0)
                direction = navsteer::Unit2D(agent.corridor.GetTarget() - agent.npos);
        }
        const float maxSpeed = agent.params.maxSpeed;
        float speed = (agent.stopped || agent.state == CrowdAgentState::AtOffMeshLink) ? 0.0f : maxSpeed;

        if (agent.params.updateFlags & CrowdUpdateFlags::AutoBrake)
        {
            const float r = 2.0f * agent.params.radius;
            const float s = Magnitude(agent.vel);
            const float step = s * dt;
            const float dist = DistanceToGoal(agent, r);
            // Arrival means that this step would reach the goal. With r 1, speed 3 and dt 0.1,
            // step is 0.3 and a goal at 0.25 counts. The second test covers steps longer than r:
            // with dt 0.5, step is 1.5, and a goal at 1.2 is found only with the wider range.
            if ((dist < step + 0.0001f && dist < r) || (r < step && DistanceToGoal(agent, step) < step))
            {
                // npos and vel are read by other groups' separation: they change in ApplyArrivals.
                speed = 0.0f;
                agent.corridor.SnapToTarget();
                agent.boundary.Reset();
                agent.braking = CrowdArrivalPending;
            }
            else if (dist < r && dist * maxSpeed < r * s)
            {
                // Constant deceleration that would stop the agent at the goal, s² / (2 * dist).
                // With s 3, dist 0.9 and dt 0.1 the speed falls by 0.5 to 2.5. The arrival test
                // above has already caught distances near 0, so the division holds.
                speed = s - SqrMagnitude(agent.vel) * dt / (2.0f * dist);
                agent.boundary.Reset();
                agent.braking = CrowdBrakingApplied;
            }
        }
        agent.desiredSpeed = speed;
        Vector3f dvel(direction.x * speed, 0.0f, direction.z * speed);

        const float separation = 2.5f * agent.params.radius;
        const float separationSq = separation * separation;
        Vector3f displacement(0.0f, 0.0f, 0.0f);
        float count = 0.0f;
        for (int n = 0; n < agent.neighbourCount; ++n)
        {
            const int id = agent.neighbours[n].index;
            // Separation works between agents only; ids past the agents are obstacles, which
            // avoidance and collision handle.
            if (id < 0 || id >= context.activeAgentCount)
                continue;
            const NavCrowdAgent& other = context.agents[context.activeAgents[id]];
            const float dSq = navsteer::DistSq2D(agent.npos, other.npos);
            // Agents on the same spot give no direction to push in, and d would be about 0 in the
            // division below.
            if (dSq <= 0.00001f || dSq >= separationSq)
                continue;
            const float d = std::sqrt(dSq);
            // The push fades from full at contact to 0 at the separation distance. With radius 0.4
            // that distance is 1, so an equal neighbour at 0.5 weighs (1 - 0.25) * 0.7 = 0.525,
            // and one of higher priority twice that.
            const float weight = (1.0f - dSq / separationSq) * 0.7f *
                                 navsteer::PriorityShare(agent.params.priority, other.params.priority, 1.0f, 2.0f);
            displacement.x += (agent.npos.x - other.npos.x) * weight / d;
            displacement.z += (agent.npos.z - other.npos.z) * weight / d;
            count += 1.0f;
        }
        if (count > 0.0001f)
        {
            dvel = dvel + displacement / count;
            const float lenSq = SqrMagnitude(dvel);
            // Separation may turn the agent but not raise it above its speed. At speed 0 the
            // factor is 0, so an agent that is stopped, waiting or arriving is not pushed along.
            if (lenSq > speed * speed)
                dvel = dvel * (speed * speed / lenSq);
        }
        agent.dvel = dvel;
    }
}

// Second half of an arrival: puts the agent where SnapToTarget left the corridor and stops it. It
// must run after ComputeDesiredVelocities has finished for all groups, or separation would see
// some agents already moved and others not.
void ApplyArrivals(CrowdUpdateContext&, const CrowdAgentGroup& group)
{
    for (int i = 0; i < group.count; ++i)
    {
        NavCrowdAgent& agent = group.agents[group.indices[i]];
        if (agent.braking != CrowdArrivalPending)
            continue;
        agent.npos = agent.corridor.GetPosition();
        agent.vel = Vector3f(0.0f, 0.0f, 0.0f);
        agent.braking = CrowdBrakingApplied;
    }
}

// Chooses nvel for each agent from its neighbours, walls and desired velocity. It writes nvel
// alone, so the result for one agent does not depend on which agents were handled before it.
void ComputeAvoidedVelocities(CrowdUpdateContext& context, const CrowdAgentGroup& group, AvoidanceSampler& sampler)
{
    for (int i = 0; i < group.count; ++i)
    {
        const int slot = group.indices[i];
        NavCrowdAgent& agent = group.agents[slot];
        if (navsteer::IsOnLink(agent))
            continue;
        if ((agent.params.updateFlags & CrowdUpdateFlags::AvoidObstacles) == 0)
        {
            agent.nvel = agent.dvel;
            continue;
        }
        // The sampler is shared by the whole group and must be emptied before each agent's circles
        // and walls go in.
        sampler.Reset();
        for (int n = 0; n < agent.neighbourCount; ++n)
        {
            navsteer::NeighbourView other;
            if (!navsteer::ViewNeighbour(context, agent.neighbours[n].index, other))
                continue;
            // Two agents of equal priority each take half of the avoidance; against a higher
            // priority or an obstacle this agent takes all of it.
            const float weight =
                other.isAgent ? navsteer::PriorityShare(agent.params.priority, other.priority, 0.5f, 1.0f) : 1.0f;
            sampler.AddCircle(other.position, other.radius, weight, other.velocity, other.desiredVelocity);
        }
        const Vector3f& p = agent.npos;
        for (int s = 0; s < agent.boundary.GetSegmentCount(); ++s)
        {
            const NavWallSegment& segment = agent.boundary.GetSegment(s);
            const Vector3f& a = segment.start;
            const Vector3f& b = segment.end;
            // Walls the agent stands behind do not hold it.
            if ((b.x - p.x) * (a.z - p.z) - (a.x - p.x) * (b.z - p.z) < 0.0f)
                continue;
            sampler.AddSegment(a, b);
        }
        // The crowd clamps the type where parameters enter; a stray byte still never reads past the five.
        const int type = agent.params.avoidanceType < kAvoidancePresetCount ? agent.params.avoidanceType
                                                                            : kAvoidancePresetCount - 1;
        const AvoidanceParams preset = context.presets ? context.presets[type] : AvoidancePreset(type);
        Vector3f nvel;
        sampler.SampleVelocity(agent.npos, agent.params.radius, agent.desiredSpeed, agent.vel, agent.dvel, preset,
                               nvel);
        agent.nvel = nvel;
    }
}

void IntegrateAgents(CrowdUpdateContext& context, const CrowdAgentGroup& group)
{
    const float dt = context.deltaTime;
    for (int i = 0; i < group.count; ++i)
    {
        NavCrowdAgent& agent = group.agents[group.indices[i]];
        // Holds the old position for now. MoveAgentsOnMesh subtracts it and turns the field into a
        // velocity, so nothing should read it as one in between.
        agent.actualVelocity = agent.npos;
        // Moves with the velocity from before this pass; the new one takes effect in the next
        // step.
        if (!navsteer::IsOnLink(agent))
            agent.npos = agent.npos + agent.vel * dt;
        const float maxDelta = agent.params.maxAcceleration * dt;
        if (agent.braking == 0)
        {
            agent.vel = navsteer::MoveToward(agent.vel, agent.nvel, maxDelta);
            continue;
        }
        // While braking, a lower speed is taken at once, since the acceleration limit could carry
        // the agent past its goal. Speeding up still obeys the limit.
        const Vector3f v = SqrMagnitude(agent.dvel) > SqrMagnitude(agent.vel)
                               ? navsteer::MoveToward(agent.vel, agent.dvel, maxDelta)
                               : agent.dvel;
        agent.vel = v;
        // All three velocities are kept equal, so passes that read dvel or nvel of this agent see
        // the braked value.
        agent.dvel = v;
        agent.nvel = v;
    }
}

// Pushes overlapping agents apart in four rounds. Each round first computes all displacements from
// unchanged positions and then applies them, so the order of the agents does not matter.
void ResolveCollisions(CrowdUpdateContext& context, const CrowdAgentGroup& all)
{
    for (int iteration = 0; iteration < navsteer::CollisionIterations; ++iteration)
    {
        for (int i = 0; i < all.count; ++i)
        {
            const int slot = all.indices[i];
            NavCrowdAgent& agent = all.agents[slot];
            if (navsteer::IsOnLink(agent))
                continue;
            Vector3f disp(0.0f, 0.0f, 0.0f);
            float w = 0.0f;
            for (int n = 0; n < agent.neighbourCount; ++n)
            {
                navsteer::NeighbourView other;
                if (!navsteer::ViewNeighbour(context, agent.neighbours[n].index, other))
                    continue;
                const float R = agent.params.radius + other.radius;
                const float d = navsteer::Dist2D(agent.npos, other.position);
                if (d > R)
                    continue;
                if (d < 0.0001f)
                {
                    // On top of each other: sideways, opposite ways for the two.
                    const int otherIndex = other.isAgent ? other.slot : context.activeAgentCount;
                    if (otherIndex < slot)
                        disp = disp + Vector3f(-agent.dvel.z, 0.0f, agent.dvel.x) * 0.01f;
                    else
                        disp = disp + Vector3f(agent.dvel.z, 0.0f, -agent.dvel.x) * 0.01f;
                }
                else
                {
                    const float f = navsteer::PriorityShare(agent.params.priority, other.priority, 0.5f, 1.0f);
                    // With radii summing to 1 and d 0.8, an equal share gives k = 0.2 * 0.5 * 0.7
                    // / 0.8 = 0.0875, a push of 0.07 for each agent. A lone pair closes 70 percent
                    // of its overlap per round, so 0.2 shrinks to 0.06 and is about 0.0016 after
                    // four.
                    const float k = (R - d) * f * 0.7f / d;
                    disp.x += (agent.npos.x - other.position.x) * k;
                    disp.z += (agent.npos.z - other.position.z) * k;
                }
                w += 1.0f;
            }
            // Averaged over the contacts, so a crowded agent is not thrown out by the sum of many
            // pushes.
            if (w > 0.0001f)
                disp = disp / w;
            agent.disp = disp;
        }
        for (int i = 0; i < all.count; ++i)
        {
            NavCrowdAgent& agent = all.agents[all.indices[i]];
            if (!navsteer::IsOnLink(agent))
                agent.npos = agent.npos + agent.disp;
        }
    }
}

void AnimateOffMeshTraversal(CrowdUpdateContext& context, const CrowdAgentGroup& all)
{
    const float dt = context.deltaTime;
    for (int i = 0; i < all.count; ++i)
    {
        const int slot = all.indices[i];
        NavCrowdAgent& agent = all.agents[slot];
        OffMeshTraversal& record = all.traversals[slot];
        // A stopped agent, or one not allowed to animate links, keeps its place and its progress.
        // Link 0 means there is no crossing to move.
        if (agent.stopped || record.link == 0 || (agent.params.updateFlags & CrowdUpdateFlags::TraverseOffMeshLinks) == 0)
            continue;
        const float maxSpeed = agent.params.maxSpeed;
        record.distance += dt * 2.0f * maxSpeed;
        // Completing clears the record: this step still moves with the values it had.
        const OffMeshTraversal crossing = record;
        if (crossing.distance > crossing.length && context.crowd)
            context.crowd->CompleteOffMeshLink(slot);

        // Length of the lead-in from where the agent stood to the start of the link. With radius
        // 0.4 and length 4 it is min(0.9, 0.6) = 0.6. At distance 2.3 the agent is (2.3 - 0.6) /
        // 3.4 = 0.5 of the way over. A length of 0 gives 0 and skips the first branch, so nothing
        // is divided by it.
        const float ta = std::fmin(2.25f * agent.params.radius, 0.15f * crossing.length);
        Vector3f direction;
        if (crossing.distance < ta)
        {
            const float u = crossing.distance / ta;
            agent.npos = crossing.initialPosition + (crossing.start - crossing.initialPosition) * u;
            direction = crossing.start - crossing.initialPosition;
        }
        else
        {
            const float along = crossing.length - ta;
            // A link without horizontal length (a ladder) has no way to go along: its end.
            if (along > 0.0f)
                agent.npos = crossing.start + (crossing.end - crossing.start) * ((crossing.distance - ta) / along);
            else
                agent.npos = crossing.end;
            direction = crossing.end - crossing.start;
        }
        agent.vel = navsteer::Unit2D(direction) * maxSpeed;
        agent.vel.y = 0.0f;
    }
}

// Sums the legs from the agent over the corners, height included, so a first corner 3 away and a
// second 4 further give 7. The sum counts only if the last corner is the end of the path;
// otherwise the rest is unknown and the result is infinity. Without corners a distance exists only
// inside a single polygon.
float RemainingPathDistance(const NavCrowdAgent& agent, const Vector3f* points, const uint8_t* flags, int count)
{
    if (count > 0)
    {
        if ((flags[count - 1] & NavStraightEnd) == 0)
            return navsteer::Infinity();
        float sum = Magnitude(points[0] - agent.npos);
        for (int i = 1; i < count; ++i)
            sum += Magnitude(points[i] - points[i - 1]);
        return sum;
    }
    if (agent.corridor.GetPathCount() != 1)
        return navsteer::Infinity();
    return Magnitude(agent.corridor.GetTarget() - agent.npos);
}

float RemainingPathDistance(const NavCrowdAgent& agent)
{
    return RemainingPathDistance(agent, agent.cornerPoints, agent.cornerFlags, agent.cornerCount);
}

// Closes the step: measures the real velocity, ties npos to the mesh and refreshes the corners.
// IntegrateAgents must have run before it, since actualVelocity still holds the old position.
void MoveAgentsOnMesh(CrowdUpdateContext& context, const CrowdAgentGroup& group, dtNavMeshQuery* query)
{
    const float dt = context.deltaTime;
    const float invDt = dt != 0.0f ? 1.0f / dt : 0.0f;
    for (int i = 0; i < group.count; ++i)
    {
        const int slot = group.indices[i];
        NavCrowdAgent& agent = group.agents[slot];
        // Taken before npos is replaced below, so it covers integration and collision pushes but
        // not the correction onto the mesh. A dt of 0 gives a zero velocity.
        agent.actualVelocity = (agent.npos - agent.actualVelocity) * invDt;
        if (navsteer::IsOnLink(agent))
        {
            agent.remainingDistance = navsteer::Infinity();
            continue;
        }
        agent.corridor.MovePosition(agent.npos, query, &context.filters[slot]);
        // Read back because the corridor may have stopped the move short; agent and corridor must
        // agree on the position.
        agent.npos = agent.corridor.GetPosition();
        agent.corridor.FindCorners(agent.cornerPoints, agent.cornerFlags, agent.cornerPolys, agent.cornerCount,
                                   navsteer::FindCornersAfterMove, query);
        agent.remainingDistance = RemainingPathDistance(agent);
    }
}

// Checks only the stretch of path up to the polygon the agent is heading for. It can turn a valid
// corridor invalid but not the other way round, so an invalid one stays so until other code sets
// it.
void CheckCorridorValidity(NavCrowdAgent& agent, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    NavCorridor& corridor = agent.corridor;
    if (!corridor.IsValid() || !query)
        return;
    const NavPolyRef* path = corridor.GetPath();
    const int count = corridor.GetPathCount();
    NavPolyRef lookAhead = 0;
    // Picks the next polygon that matters: that of the first corner, else the second in the path,
    // else the first.
    if (agent.cornerCount > 0 && agent.cornerPolys[0] != 0)
        lookAhead = agent.cornerPolys[0];
    else if (count >= 2)
        lookAhead = path[1];
    else
        lookAhead = corridor.GetFirstPoly();
    if (!lookAhead)
        return;
    for (int k = 0; k < count; ++k)
    {
        // For path A B C D with look-ahead C, the filter is tested on A, B and C, then the link
        // from B to C; D is not examined. If the look-ahead is not in the path, every polygon is
        // tested against the filter and no link is.
        if (!query->passesFilter(path[k], filter))
        {
            corridor.SetValid(false);
            return;
        }
        if (path[k] == lookAhead)
        {
            // At index 0 there is no polygon before the look-ahead, so there is no link to test.
            if (k > 0 && query->mesh())
                corridor.SetValid(query->mesh()->polygonReachesLink(path[k - 1], lookAhead));
            return;
        }
    }
}
