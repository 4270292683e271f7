/*
 * Owns the agents, obstacles and queries of a crowd and advances them all by one time step per
 * Update. Initialize comes first, since it clears everything, and then SetNavMesh, without which
 * no agent can be added. Each Update lists the active slots, serves path requests, fills the
 * neighbour grid and then runs the simulation passes. Agents are split into groups that run as
 * parallel jobs, and each pass ends before the next begins, so one pass can rely on what another
 * wrote. Steps that touch all agents or shared tables run once, on the calling thread, between the
 * parallel passes.
 */
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowdSteering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Core/Jobs/JobScheduler.h"

namespace navcrowd
{
// The answer of GetRemainingDistance when no distance can be given.
const float kInfinity = std::numeric_limits<float>::infinity();

// Resizes bytewise, without constructors, so T must survive being moved as raw memory, and the
// caller must set up new elements. On failure the pointer is left unchanged and the caller keeps
// its old capacity.
template<class T> bool Reallocate(T*& array, int n)
{
    void* p = NavRealloc(array, sizeof(T) * static_cast<size_t>(n));
    if (p == nullptr)
        return false;
    array = static_cast<T*>(p);
    return true;
}

// A link of 0 is what marks a slot as not crossing anything.
void ClearTraversal(OffMeshTraversal& traversal)
{
    traversal.initialPosition = traversal.start = traversal.end = Vector3f();
    traversal.link = 0;
    traversal.distance = 0.0f;
    traversal.length = 0.0f;
}

// Types past the end become the last preset: with five presets, 9 turns into 4.
uint8_t ClampAvoidanceType(uint8_t type)
{
    return type < kAvoidancePresetCount ? type : static_cast<uint8_t>(kAvoidancePresetCount - 1);
}

} // namespace navcrowd

// ---------------------------------------------------------------------------
// Link occupancy

LinkOccupancy::~LinkOccupancy()
{
    Release();
}

void LinkOccupancy::Release()
{
    NavFree(m_Links);
    m_Links = nullptr;
    m_Capacity = 0;
    m_Count = 0;
}

// Empties the table but keeps its buffer, which only ever grows here. If growing fails, the
// smaller buffer stays usable and Add drops links beyond it.
bool LinkOccupancy::Reset(int n)
{
    m_Count = 0;
    if (n <= m_Capacity)
        return true;
    if (!navcrowd::Reallocate(m_Links, n))
        return false;
    m_Capacity = n;
    return true;
}

// Each link is stored once, so a single Remove frees it, however often it was added.
void LinkOccupancy::Add(NavPolyRef link)
{
    if (m_Count >= m_Capacity || Contains(link))
        return;
    m_Links[m_Count++] = link;
}

bool LinkOccupancy::Contains(NavPolyRef link) const
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Links[i] == link)
            return true;
    return false;
}

void LinkOccupancy::Remove(NavPolyRef link)
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Links[i] == link)
        {
            // The last link fills the gap, so order is not kept: removing a from a, b, c leaves c,
            // b.
            m_Links[i] = m_Links[--m_Count];
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Job split

int CrowdJobCount(int activeCount, int workerCount)
{
    // The agent check also ensures that the division below gives at least 1.
    if (workerCount <= 0 || activeCount < kCrowdAgentsPerJob)
        return 1;
    const int byAgents = activeCount / kCrowdAgentsPerJob;
    // Allows several jobs per worker so that uneven groups can balance out: 2 workers give at most
    // 4 * 2 + 4 = 12 jobs.
    const int byWorkers = 4 * workerCount + 4;
    return std::min(std::min(byAgents, byWorkers), static_cast<int>(kCrowdMaxJobs));
}

int CrowdJobCount(int activeCount)
{
    const JobScheduler* scheduler = GetJobScheduler();
    // Without a scheduler the worker count is 0, which leads to a single job.
    return CrowdJobCount(activeCount, scheduler != nullptr ? scheduler->GetWorkerCount() : 0);
}

// Cuts the index list into consecutive runs without copying it, so all.indices must outlive the
// groups. The groups array needs room for the clamped job count.
void SplitAgentGroups(const CrowdAgentGroup& all, int jobCount, CrowdAgentGroup* groups)
{
    const int jobs = std::max(1, std::min(jobCount, static_cast<int>(kCrowdMaxJobs)));
    int start = 0;
    for (int k = 0; k < jobs; ++k)
    {
        const int remaining = all.count - start;
        // Dividing what is left by the jobs left spreads the remainder: 10 agents over 3 jobs give
        // 10/3 = 3, 7/2 = 3 and 4/1 = 4. The last job takes everything remaining.
        const int size = remaining / (jobs - k);
        groups[k] = all;
        groups[k].indices = all.indices + start;
        groups[k].count = size;
        start += size;
    }
}

// ---------------------------------------------------------------------------
// Creation and mesh

NavCrowd::NavCrowd()
{
    for (int i = 0; i < kAvoidancePresetCount; ++i)
        m_Presets[i] = DefaultAvoidanceParams();
}

NavCrowd::~NavCrowd()
{
    Purge();
}

void NavCrowd::ReleaseWorkerQueries()
{
    for (dtNavMeshQuery*& query : m_WorkerQueries)
    {
        freeNavMeshQuery(query);
        query = nullptr;
    }
}

// Returns the crowd to its empty state. The avoidance presets and the iteration count are not
// touched.
void NavCrowd::Purge()
{
    // Corridor buffers are separate allocations reached only through the agents, so they go before
    // the agent array.
    for (int i = 0; i < m_AgentCapacity; ++i)
        m_Agents[i].corridor.Release();
    NavFree(m_Agents);
    NavFree(m_Traversals);
    NavFree(m_Filters);
    NavFree(m_Requests);
    NavFree(m_ActiveAgents);
    NavFree(m_ActiveObstacles);
    NavFree(m_ObstacleUsed);
    NavFree(m_Obstacles);
    NavFree(m_PathScratch);
    NavFree(m_GridEntries);
    m_GridEntryCapacity = 0;
    m_Agents = nullptr;
    m_Traversals = nullptr;
    m_Filters = nullptr;
    m_Requests = nullptr;
    m_ActiveAgents = nullptr;
    m_ActiveObstacles = nullptr;
    m_ObstacleUsed = nullptr;
    m_Obstacles = nullptr;
    m_PathScratch = nullptr;
    m_GridEntries = nullptr;
    // The grid was built by placement new, so its destructor is called by hand before its memory
    // is freed.
    if (m_Grid != nullptr)
    {
        m_Grid->~NeighbourGrid();
        NavFree(m_Grid);
        m_Grid = nullptr;
    }
    m_LinkOccupancy.Release();
    m_PathQueue.Release();
    freeNavMeshQuery(m_Query);
    m_Query = nullptr;
    ReleaseWorkerQueries();
    m_Mesh = nullptr;
    // Only the pointers to the mesh and the height query are dropped; the crowd owns neither.
    m_HeightMeshQuery = nullptr;
    m_AgentCapacity = 0;
    // A free head equal to the capacity means no slot is free.
    m_FreeHead = 0;
    m_ObstacleCapacity = 0;
    m_ObstacleCount = 0;
    m_ActiveAgentCount = 0;
    m_ActiveObstacleCount = 0;
    m_RequestCount = 0;
}

// Sizes agents and obstacles alike. Purge also drops the mesh and its queries, so SetNavMesh has
// to follow each call.
bool NavCrowd::Initialize(int agentCapacity, int pathIterations)
{
    Purge();
    m_PathIterations = pathIterations;
    for (int i = 0; i < kAvoidancePresetCount; ++i)
        m_Presets[i] = DefaultAvoidanceParams();
    if (!GrowAgents(agentCapacity) || !GrowObstacles(agentCapacity))
        return false;
    m_PathScratch = static_cast<NavPolyRef*>(NavAlloc(sizeof(NavPolyRef) * kCrowdAgentPathCapacity));
    return m_PathScratch != nullptr;
}

// Rebuilds the path queue and all queries for the mesh. If the queue fails, the old queries and
// mesh stay; if a query fails, m_Mesh becomes null and AddAgent refuses new agents.
bool NavCrowd::SetNavMesh(const dtNavMesh* mesh, float maxAgentRadius)
{
    if (mesh == nullptr)
        return false;
    if (!m_PathQueue.Initialize(kCrowdAgentPathCapacity, kCrowdPathQueueNodes, mesh))
        return false;
    freeNavMeshQuery(m_Query);
    m_Query = allocateNavMeshQuery(mesh, kCrowdMainQueryNodes);
    ReleaseWorkerQueries();
    bool ok = m_Query != nullptr;
    for (dtNavMeshQuery*& query : m_WorkerQueries)
    {
        query = allocateNavMeshQuery(mesh, 0);
        ok = ok && query != nullptr;
    }
    m_Mesh = ok ? mesh : nullptr;
    // Half the size of the box searched for a nearby polygon, if the query reads extents as half
    // sizes; a radius of 0.5 gives 1, 0.75 and 1.
    m_QueryExtents[0] = 2.0f * maxAgentRadius;
    m_QueryExtents[1] = 1.5f * maxAgentRadius;
    m_QueryExtents[2] = 2.0f * maxAgentRadius;
    // The queries are new objects, so the height query set earlier has to be handed to them again.
    if (ok && m_HeightMeshQuery != nullptr)
        SetHeightMeshQuery(m_HeightMeshQuery);
    return ok;
}

// Remembers the pointer for a later SetNavMesh and passes it to the main, worker and path queue
// queries, so that all of them use the same height source. The object must live as long as they
// use it.
void NavCrowd::SetHeightMeshQuery(const dtHeightQuery* query)
{
    m_HeightMeshQuery = query;
    if (m_Query != nullptr)
        m_Query->setHeightMeshQuery(query);
    for (dtNavMeshQuery* worker : m_WorkerQueries)
        if (worker != nullptr)
            worker->setHeightMeshQuery(query);
    if (m_PathQueue.GetQuery() != nullptr)
        m_PathQueue.GetQuery()->setHeightMeshQuery(query);
}

void NavCrowd::SetAvoidanceParams(int index, const AvoidanceParams& params)
{
    if (index >= 0 && index < kAvoidancePresetCount)
        m_Presets[index] = params;
}

const AvoidanceParams* NavCrowd::GetAvoidanceParams(int index) const
{
    return index >= 0 && index < kAvoidancePresetCount ? &m_Presets[index] : nullptr;
}

// Enlarges all the per-agent arrays and chains the new slots into the free list. Agents may move
// in memory, so pointers and references to them are void afterwards.
bool NavCrowd::GrowAgents(int n)
{
    if (n <= m_AgentCapacity)
        return true;
    if (n > kCrowdMaxSlots)
        return false;
    // If a later array fails, the earlier ones are merely larger than needed: the capacity is
    // unchanged, and the next call resizes them again.
    if (!navcrowd::Reallocate(m_Agents, n) || !navcrowd::Reallocate(m_Requests, n) ||
        !navcrowd::Reallocate(m_Filters, n) || !navcrowd::Reallocate(m_Traversals, n) ||
        !navcrowd::Reallocate(m_ActiveAgents, n))
        return false;
    for (int i = m_AgentCapacity; i < n; ++i)
    {
        new (&m_Filters[i]) dtQueryFilter();
        NavCrowdAgent* agent = new (&m_Agents[i]) NavCrowdAgent();
        agent->boundary.Reset();
        agent->active = 0;
        // While a slot is free, neighbourCount holds the next free slot. Growing from 4 to 8 links
        // 4 to 5, 5 to 6, 6 to 7 and 7 to 8, and 8, the new capacity, ends the list.
        agent->neighbourCount = i + 1;
        navcrowd::ClearTraversal(m_Traversals[i]);
    }
    // The crowd grows only with no slot free; should slots still be free, the
    // new ones chain in front of them.
    if (m_FreeHead < m_AgentCapacity)
        m_Agents[n - 1].neighbourCount = m_FreeHead;
    m_FreeHead = m_AgentCapacity;
    m_AgentCapacity = n;
    // The result is not checked: if this fails, BuildNeighbourGrid limits itself to the entries
    // there are.
    RebuildNeighbourGrid();
    return true;
}

bool NavCrowd::GrowObstacles(int n)
{
    if (n <= m_ObstacleCapacity)
        return true;
    if (n > kCrowdMaxSlots)
        return false;
    if (!navcrowd::Reallocate(m_ObstacleUsed, n) || !navcrowd::Reallocate(m_Obstacles, n) ||
        !navcrowd::Reallocate(m_ActiveObstacles, n))
        return false;
    for (int i = m_ObstacleCapacity; i < n; ++i)
    {
        m_ObstacleUsed[i] = 0;
        new (&m_Obstacles[i]) CrowdObstacle();
        m_Obstacles[i].radius = m_Obstacles[i].height = 0.0f;
    }
    m_ObstacleCapacity = n;
    RebuildNeighbourGrid();
    return true;
}

// Makes entries and grid large enough for every agent and obstacle slot. The new grid is complete
// before the old one is destroyed, so a failure leaves the old one in use.
bool NavCrowd::RebuildNeighbourGrid()
{
    const int total = m_AgentCapacity + m_ObstacleCapacity;
    if (total > m_GridEntryCapacity)
    {
        if (!navcrowd::Reallocate(m_GridEntries, total))
            return false;
        m_GridEntryCapacity = total;
    }
    void* p = NavAlloc(sizeof(NeighbourGrid));
    if (p == nullptr)
        return false;
    NeighbourGrid* grid = new (p) NeighbourGrid();
    if (!grid->Initialize(total * 4))
    {
        grid->~NeighbourGrid();
        NavFree(grid);
        return false;
    }
    if (m_Grid != nullptr)
    {
        m_Grid->~NeighbourGrid();
        NavFree(m_Grid);
    }
    m_Grid = grid;
    return true;
}

// ---------------------------------------------------------------------------
// Agents

const NavCrowdAgent* NavCrowd::GetAgent(int slot) const
{
    // Checks only the bounds, so a free slot also yields a pointer; test active before using it.
    // The pointer holds until the agent arrays next grow.
    return slot >= 0 && slot < m_AgentCapacity ? &m_Agents[slot] : nullptr;
}

NavCrowdAgent* NavCrowd::GetAgent(int slot)
{
    return slot >= 0 && slot < m_AgentCapacity ? &m_Agents[slot] : nullptr;
}

const dtQueryFilter* NavCrowd::GetAgentFilter(int slot) const
{
    return slot >= 0 && slot < m_AgentCapacity ? &m_Filters[slot] : nullptr;
}

dtQueryFilter* NavCrowd::GetAgentFilter(int slot)
{
    return slot >= 0 && slot < m_AgentCapacity ? &m_Filters[slot] : nullptr;
}

const OffMeshTraversal* NavCrowd::GetTraversal(int slot) const
{
    return slot >= 0 && slot < m_AgentCapacity ? &m_Traversals[slot] : nullptr;
}

OffMeshTraversal* NavCrowd::GetTraversal(int slot)
{
    return slot >= 0 && slot < m_AgentCapacity ? &m_Traversals[slot] : nullptr;
}

void NavCrowd::SetTraversalLink(int slot, uint32_t link)
{
    if (slot >= 0 && slot < m_AgentCapacity)
        m_Traversals[slot].link = link;
}

// Takes a free slot, finds the polygon nearest to position and starts the agent there, standing
// idle. Fails with slot -1 if there is no mesh, no walkable polygon in reach or no memory.
bool NavCrowd::AddAgent(int& slot, const Vector3f& position, const NavCrowdAgentParams& params)
{
    slot = -1;
    if (m_Query == nullptr || m_Mesh == nullptr)
        return false;
    // Doubles the capacity when full, starting from 1.
    if (m_FreeHead >= m_AgentCapacity && !GrowAgents(m_AgentCapacity == 0 ? 1 : m_AgentCapacity * 2))
        return false;
    if (m_FreeHead >= m_AgentCapacity)
        return false;
    const int index = m_FreeHead;

    // The slot's own filter still holds the mask of an earlier agent, so the search uses a
    // temporary one.
    dtQueryFilter probe;
    probe.includeMask = params.walkableMask;
    NavPolyRef ref = 0;
    Vector3f nearest = position;
    m_Query->findNearestPoly(&position.x, m_QueryExtents, &probe, &ref, &nearest.x);
    if (ref == 0)
        return false;

    // Taken after GrowAgents, which may have moved the array.
    NavCrowdAgent& agent = m_Agents[index];
    if (!agent.corridor.Initialize(m_Mesh, kCrowdAgentPathCapacity))
        return false;
    // Taken from the free list only once nothing can fail.
    m_FreeHead = agent.neighbourCount;

    agent.corridor.Reset(ref, nearest);
    agent.boundary.Reset();
    agent.params = params;
    agent.params.avoidanceType = navcrowd::ClampAvoidanceType(params.avoidanceType);
    m_Filters[index].includeMask = params.walkableMask;
    // From here on the field counts neighbours instead of linking free slots.
    agent.neighbourCount = 0;
    agent.cornerCount = 0;
    for (int i = 0; i < kCrowdMaxCorners; ++i)
    {
        agent.cornerPolys[i] = 0;
        agent.cornerPoints[i] = Vector3f();
        agent.cornerFlags[i] = 0;
    }
    agent.npos = nearest;
    agent.disp = agent.dvel = agent.vel = agent.nvel = agent.actualVelocity = Vector3f();
    // A negative distance means not known, which makes GetRemainingDistance work it out.
    agent.remainingDistance = -1.0f;
    agent.topologyTimer = 0.0f;
    agent.desiredSpeed = 0.0f;
    agent.state = CrowdAgentState::Idle;
    agent.active = 1;
    agent.stopped = 0;
    agent.braking = 0;
    agent.requestPending = 0;
    navcrowd::ClearTraversal(m_Traversals[index]);
    slot = index;
    return true;
}

// Frees the slot and sets the caller's index to -1, even for an invalid slot. The freed slot goes
// to the head of the list and is the next one AddAgent hands out.
void NavCrowd::RemoveAgent(int& slot)
{
    if (!IsValidAgentSlot(slot))
    {
        slot = -1;
        return;
    }
    // Has to come while the slot is still in use, so that a link being crossed is given up for
    // others.
    CompleteOffMeshLink(slot);
    NavCrowdAgent& agent = m_Agents[slot];
    agent.active = 0;
    agent.corridor.Release();
    agent.neighbourCount = m_FreeHead;
    m_FreeHead = slot;
    slot = -1;
}

void NavCrowd::UpdateAgentParameters(int slot, const NavCrowdAgentParams& params)
{
    if (!IsValidAgentSlot(slot))
        return;
    NavCrowdAgent& agent = m_Agents[slot];
    agent.params = params;
    // A corrupt type would index past the five presets.
    agent.params.avoidanceType = navcrowd::ClampAvoidanceType(params.avoidanceType);
    // A new mask can close polygons on the current path or open better ones, so the path is
    // invalidated; other parameters do not cause that.
    if (m_Filters[slot].includeMask != params.walkableMask)
    {
        m_Filters[slot].includeMask = params.walkableMask;
        InvalidateAgentPath(slot);
    }
}

// Marks the path stale and cancels the result of a search still under way. An agent resting on a
// single polygon has no path to lose and keeps its stamp.
void NavCrowd::InvalidateAgentPath(int slot)
{
    if (!IsValidAgentSlot(slot))
        return;
    NavCrowdAgent& agent = m_Agents[slot];
    if (agent.cornerCount > 0 || agent.corridor.GetPathCount() > 1 || agent.corridor.IsPartial())
        agent.corridor.SetStale();
    if (agent.requestPending)
    {
        const CrowdTargetRequest* request = FindRequest(slot);
        // A handle of 0 stands for a request with no search in the queue.
        if (request != nullptr && request->searchHandle != 0)
            m_PathQueue.Invalidate(request->searchHandle);
    }
}

// Copies at most NavAreaCount costs and leaves further areas as they are. Unlike a new walkable
// mask, new costs do not mark the current path stale.
void NavCrowd::SetAgentAreaCosts(int slot, const float* costs, int count)
{
    if (slot < 0 || slot >= m_AgentCapacity || costs == nullptr || count < 1)
        return;
    const int n = std::min(count, static_cast<int>(NavAreaCount));
    for (int i = 0; i < n; ++i)
        m_Filters[slot].areaCost[i] = costs[i];
}

// Sets the position directly. An agent that is not idle keeps its corridor for now; an idle one is
// slid along the surface at once.
void NavCrowd::MoveAgent(int slot, const Vector3f& point)
{
    if (!IsValidAgentSlot(slot))
        return;
    NavCrowdAgent& agent = m_Agents[slot];
    agent.npos = point;
    agent.remainingDistance = -1.0f;
    if (agent.state != CrowdAgentState::Idle)
        return;
    agent.corridor.MovePosition(point, m_Query, &m_Filters[slot]);
    // Copied before Reset changes the corridor. If the slide failed, this is still the old
    // position, so the agent goes back there instead of leaving the mesh.
    const Vector3f reached = agent.corridor.GetPosition();
    agent.corridor.Reset(agent.corridor.GetFirstPoly(), reached);
    agent.npos = reached;
    agent.cornerCount = 0;
}

void NavCrowd::StopAgent(int slot)
{
    if (IsValidAgentSlot(slot))
        m_Agents[slot].stopped = 1;
}

void NavCrowd::ResumeAgent(int slot)
{
    if (IsValidAgentSlot(slot))
        m_Agents[slot].stopped = 0;
}

// Puts the agent back on the nearest walkable polygon and leaves it a provisional path, so it can
// keep moving until a new one is found. With no polygon in reach it stops, with an invalid
// corridor.
bool NavCrowd::RelocateAgent(int slot)
{
    if (!IsValidAgentSlot(slot) || m_Query == nullptr)
        return false;
    NavCrowdAgent& agent = m_Agents[slot];
    const dtQueryFilter* filter = &m_Filters[slot];
    NavPolyRef ref = 0;
    Vector3f nearest = agent.corridor.GetPosition();
    m_Query->findNearestPoly(&agent.corridor.GetPosition().x, m_QueryExtents, filter, &ref, &nearest.x);
    if (ref == 0)
    {
        // The reset flags the corridor valid, so the flag is cleared after it.
        ResetAgentMotion(slot);
        agent.corridor.SetValid(false);
        return false;
    }
    agent.npos = nearest;
    agent.corridor.Reset(ref, nearest);
    // Reset has just stamped the corridor as current; stale and partial must be set after it.
    agent.corridor.SetStale();
    agent.corridor.SetPartial(true);
    if (agent.cornerCount > 0)
    {
        // Keep one corner: as far toward the old first corner as the surface allows.
        const Vector3f oldCorner = agent.cornerPoints[0];
        float t = 0.0f, hitNormal[3];
        NavPolyRef path[32];
        int pathCount = 0;
        const NavStatus status =
            m_Query->castRay(ref, &nearest.x, &oldCorner.x, filter, &t, nullptr, hitNormal, path, &pathCount, 32);
        if (NavStatusSucceeded(status) && pathCount > 0)
        {
            // The hit fraction places the corner where the ray stopped: from x 0 toward 10 with t
            // 0.4 it lands at 4. The limit of 1 keeps a ray that met nothing from overshooting the
            // old corner.
            const Vector3f corner = agent.npos + (oldCorner - agent.npos) * std::min(t, 1.0f);
            // Leaves the stamp alone, so the corridor remains stale.
            agent.corridor.SetPath(corner, m_Query, path, pathCount, true);
            agent.cornerPoints[0] = corner;
            agent.cornerPolys[0] = path[pathCount - 1];
        }
        else
        {
            // With no usable ray, the corner becomes the point of the agent's own polygon closest
            // to the old one.
            Vector3f closest = nearest;
            m_Query->closestPointOnPolygon(ref, &oldCorner.x, &closest.x);
            agent.cornerPoints[0] = closest;
            agent.cornerPolys[0] = ref;
        }
        agent.cornerFlags[0] = NavStraightEnd;
        agent.cornerCount = 1;
    }
    return true;
}

// Drops corners, request and path and leaves the agent idle where it is.
void NavCrowd::ResetAgentMotion(int slot)
{
    if (!IsValidAgentSlot(slot))
        return;
    // Comes first because it may move npos to the link's end and set the state to walking; the
    // lines below then use that position and set idle.
    CompleteOffMeshLink(slot);
    NavCrowdAgent& agent = m_Agents[slot];
    agent.cornerCount = 0;
    agent.requestPending = 0;
    agent.corridor.Reset(agent.corridor.GetFirstPoly(), agent.npos);
    agent.state = CrowdAgentState::Idle;
    agent.remainingDistance = -1.0f;
    agent.dvel = Vector3f();
}

// Ends a crossing by placing the agent at the far end, walking, and freeing the link. Does nothing
// if the slot crosses no link.
void NavCrowd::CompleteOffMeshLink(int slot)
{
    if (slot < 0 || slot >= m_AgentCapacity)
        return;
    OffMeshTraversal& traversal = m_Traversals[slot];
    if (traversal.link == 0)
        return;
    m_LinkOccupancy.Remove(traversal.link);
    // Copied because clearing the traversal also zeroes its end.
    const Vector3f end = traversal.end;
    navcrowd::ClearTraversal(traversal);
    m_Agents[slot].state = CrowdAgentState::Walking;
    m_Agents[slot].npos = end;
}

// Returns the stored distance if there is one and otherwise measures it along fresh corners. An
// invalid slot, an agent on a link or a crowd without a query gives infinity.
float NavCrowd::GetRemainingDistance(int slot) const
{
    if (!IsValidAgentSlot(slot))
        return navcrowd::kInfinity;
    const NavCrowdAgent& agent = m_Agents[slot];
    if (agent.remainingDistance >= 0.0f)
        return agent.remainingDistance;
    if (agent.state == CrowdAgentState::OnOffMeshLink || m_Query == nullptr)
        return navcrowd::kInfinity;
    Vector3f corners[kCrowdMaxCorners];
    uint8_t flags[kCrowdMaxCorners];
    NavPolyRef polys[kCrowdMaxCorners];
    int count = 0;
    agent.corridor.FindCorners(corners, flags, polys, count, kCrowdMaxCorners, m_Query);
    return RemainingPathDistance(agent, corners, flags, count);
}

// ---------------------------------------------------------------------------
// Obstacles

bool NavCrowd::AddObstacle(int& slot)
{
    slot = -1;
    int index = -1;
    // Reuses the lowest free slot; with none left the capacity doubles, and the first new slot is
    // the old capacity.
    if (m_ObstacleCount < m_ObstacleCapacity)
    {
        for (int i = 0; i < m_ObstacleCapacity && index < 0; ++i)
            if (!m_ObstacleUsed[i])
                index = i;
    }
    else
    {
        const int old = m_ObstacleCapacity;
        if (!GrowObstacles(old == 0 ? 1 : old * 2))
            return false;
        index = old;
    }
    if (index < 0)
        return false;
    m_ObstacleUsed[index] = 1;
    m_Obstacles[index] = CrowdObstacle();
    m_Obstacles[index].radius = m_Obstacles[index].height = 0.0f;
    ++m_ObstacleCount;
    slot = index;
    return true;
}

void NavCrowd::RemoveObstacle(int& slot)
{
    // The used check keeps a second removal from lowering the count twice.
    if (slot >= 0 && slot < m_ObstacleCapacity && m_ObstacleUsed[slot])
    {
        m_ObstacleUsed[slot] = 0;
        --m_ObstacleCount;
    }
    slot = -1;
}

CrowdObstacle* NavCrowd::GetObstacle(int slot)
{
    // Unlike GetAgent, this returns null for an unused slot.
    return slot >= 0 && slot < m_ObstacleCapacity && m_ObstacleUsed[slot] ? &m_Obstacles[slot] : nullptr;
}

const CrowdObstacle* NavCrowd::GetObstacle(int slot) const
{
    return slot >= 0 && slot < m_ObstacleCapacity && m_ObstacleUsed[slot] ? &m_Obstacles[slot] : nullptr;
}

// ---------------------------------------------------------------------------
// Links

bool NavCrowd::IsLinkOccupied(NavPolyRef link) const
{
    return m_LinkOccupancy.Contains(link);
}

void NavCrowd::OccupyLink(NavPolyRef link)
{
    // Lasts until the next Prepare, which rebuilds the table from the traversals.
    m_LinkOccupancy.Add(link);
}

// ---------------------------------------------------------------------------
// The frame

bool NavCrowd::Prepare(float dt, CrowdProfiler* profiler)
{
    // Rebuilds the active list in slot order. The later passes work on positions in this list, not
    // on all slots. With no active agent the whole frame is skipped, path requests included.
    m_ActiveAgentCount = 0;
    for (int i = 0; i < m_AgentCapacity; ++i)
        if (m_Agents[i].active)
            m_ActiveAgents[m_ActiveAgentCount++] = i;
    if (m_ActiveAgentCount == 0)
        return false;

    m_ActiveObstacleCount = 0;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
        if (m_ObstacleUsed[i])
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;

    // An agent holds at most one link, so room for one per active agent is enough here.
    m_LinkOccupancy.Reset(m_ActiveAgentCount);
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const uint32_t link = m_Traversals[m_ActiveAgents[i]].link;
        if (link != 0)
            m_LinkOccupancy.Add(link);
    }

    const bool profiling = profiler != nullptr && profiler->enabled;
    if (profiling)
        profiler->BeginSection(CrowdProfiler::kSectionRequests);
    UpdateTargetRequests();
    OptimizeOneTopology(dt);
    if (profiling)
        profiler->EndSection(CrowdProfiler::kSectionRequests);

    if (profiling)
        profiler->BeginSection(CrowdProfiler::kSectionNeighbourGrid);
    // Built after the requests are served and before any pass reads neighbours.
    BuildNeighbourGrid();
    if (profiling)
        profiler->EndSection(CrowdProfiler::kSectionNeighbourGrid);
    return true;
}

void NavCrowd::OptimizeOneTopology(float dt)
{
    int best = -1;
    float bestTime = 0.5f;
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        NavCrowdAgent& agent = m_Agents[m_ActiveAgents[i]];
        // Skipped agents keep their timer but do not advance it. Two polygons or fewer is also
        // what OptimizeTopology itself turns down.
        if (agent.state != CrowdAgentState::Walking || agent.corridor.GetPathCount() <= 2)
            continue;
        agent.topologyTimer += dt;
        if (agent.topologyTimer > bestTime)
        {
            bestTime = agent.topologyTimer;
            best = m_ActiveAgents[i];
        }
    }
    if (best < 0 || m_Query == nullptr)
        return;
    m_Agents[best].corridor.OptimizeTopology(m_Query, &m_Filters[best]);
    // Reset even if the search brought nothing, so that other agents get their turn.
    m_Agents[best].topologyTimer = 0.0f;
}

void NavCrowd::BuildNeighbourGrid()
{
    if (m_Grid == nullptr || m_GridEntries == nullptr)
        return;
    // Without memory for a grown crowd the entries may be fewer than the actives: the rest stay out.
    const int n = std::min(m_ActiveAgentCount, m_GridEntryCapacity);
    // Obstacle ids follow all agents' ids, so with agents left out no obstacle goes in.
    const int m = n < m_ActiveAgentCount ? 0 : std::min(m_ActiveObstacleCount, m_GridEntryCapacity - n);
    NeighbourGridEntry* agents = m_GridEntries;
    // Obstacles share the buffer, right behind the agents. With 3 agents, 5 obstacles and 6
    // entries, all agents and the first 3 obstacles go in.
    NeighbourGridEntry* obstacles = m_GridEntries + n;
    for (int i = 0; i < n; ++i)
    {
        const NavCrowdAgent& agent = m_Agents[m_ActiveAgents[i]];
        agents[i] = {agent.npos, agent.vel, agent.params.radius};
    }
    for (int i = 0; i < m; ++i)
    {
        const CrowdObstacle& obstacle = m_Obstacles[m_ActiveObstacles[i]];
        obstacles[i] = {obstacle.position, obstacle.velocity, obstacle.radius};
    }
    BuildNeighbourGridItems(*m_Grid, agents, n, obstacles, m);
}

// Prepares the frame, then hands the passes a context of plain pointers into the crowd's arrays.
// No array may grow while they run, or those pointers would dangle.
void NavCrowd::Update(float dt, CrowdProfiler* profiler)
{
    if (!Prepare(dt, profiler))
        return;

    CrowdUpdateContext context;
    context.crowd = this;
    context.presets = m_Presets;
    context.grid = m_Grid;
    context.filters = m_Filters;
    context.agents = m_Agents;
    context.traversals = m_Traversals;
    context.obstacles = m_Obstacles;
    context.activeAgents = m_ActiveAgents;
    context.activeObstacles = m_ActiveObstacles;
    context.activeAgentCount = m_ActiveAgentCount;
    context.activeObstacleCount = m_ActiveObstacleCount;
    context.linkOccupancy = &m_LinkOccupancy;
    context.deltaTime = dt;
    context.allAgents = {m_Agents, m_Traversals, m_ActiveAgents, m_ActiveAgentCount};

    const int jobs = CrowdJobCount(m_ActiveAgentCount);
    CrowdAgentGroup groups[kCrowdMaxJobs];
    SplitAgentGroups(context.allAgents, jobs, groups);
    RunCrowdSimulation(context, groups, jobs, m_WorkerQueries);
}

// ---------------------------------------------------------------------------
// The passes, per group as jobs

namespace navcrowd
{

// The parallel passes, listed in the order RunCrowdSimulation runs them.
enum SimulationStep
{
    kStepNeighboursAndCorridors,
    kStepDesiredVelocities,
    kStepApplyArrivals,
    kStepAvoidedVelocities,
    kStepIntegrate,
    kStepMoveOnMesh,
};

// One group's work. Each job has its own query and sampler, because those hold working state that
// parallel jobs must not share; the context is common to all.
struct SimulationJob
{
    CrowdUpdateContext* context;
    const CrowdAgentGroup* group;
    dtNavMeshQuery* query;
    AvoidanceSampler* sampler;
    SimulationStep step;
};

void RunStep(const SimulationJob& job)
{
    CrowdUpdateContext& context = *job.context;
    const CrowdAgentGroup& group = *job.group;
    switch (job.step)
    {
        case kStepNeighboursAndCorridors:
            UpdateNeighboursAndBoundaries(context, group, job.query);
            OptimizeCorridors(context, group, job.query);
            break;
        case kStepDesiredVelocities:
            ComputeDesiredVelocities(context, group);
            break;
        case kStepApplyArrivals:
            ApplyArrivals(context, group);
            break;
        case kStepAvoidedVelocities:
            ComputeAvoidedVelocities(context, group, *job.sampler);
            break;
        case kStepIntegrate:
            IntegrateAgents(context, group);
            break;
        case kStepMoveOnMesh:
            MoveAgentsOnMesh(context, group, job.query);
            break;
    }
}

// Adapts RunStep to the scheduler's callback form; the returned 0 carries no result.
SInt32 StepJob(void* userData)
{
    RunStep(*static_cast<const SimulationJob*>(userData));
    return 0;
}

// One job group of jobCount jobs, waited for; inline when there is one job or
// the scheduler refuses.
void RunPerGroup(SimulationJob* jobs, int jobCount, SimulationStep step)
{
    // Set before anything is submitted, as a job may start at once.
    for (int i = 0; i < jobCount; ++i)
        jobs[i].step = step;
    JobScheduler* scheduler = jobCount > 1 ? GetJobScheduler() : nullptr;
    const SInt32 group = scheduler != nullptr ? scheduler->BeginGroup(jobCount) : -1;
    if (group < 0)
    {
        for (int i = 0; i < jobCount; ++i)
            RunStep(jobs[i]);
        return;
    }
    // A job the scheduler will not take runs right here, so no group misses a step.
    for (int i = 0; i < jobCount; ++i)
        if (!scheduler->SubmitJob(group, StepJob, &jobs[i], nullptr))
            RunStep(jobs[i]);
    // The next pass reads what this one wrote, and the job records live on the caller's stack, so
    // nothing may still be running on return.
    scheduler->WaitForGroup(group);
}
} // namespace navcrowd

// Runs one frame's passes in a fixed order. Both groups and queries need an entry for each job.
void RunCrowdSimulation(CrowdUpdateContext& context, const CrowdAgentGroup* groups, int jobCount,
                        dtNavMeshQuery* const* queries)
{
    using namespace navcrowd;
    const int jobs = std::max(1, std::min(jobCount, static_cast<int>(kCrowdMaxJobs)));
    AvoidanceSampler samplers[kCrowdMaxJobs];
    SimulationJob work[kCrowdMaxJobs];
    for (int i = 0; i < jobs; ++i)
        work[i] = {&context, &groups[i], queries[i], &samplers[i], kStepNeighboursAndCorridors};

    RunPerGroup(work, jobs, kStepNeighboursAndCorridors);
    // Runs alone because agents of different groups compete for the same links. Borrowing the
    // first job's query is fine, as the pass before has finished.
    TriggerOffMeshLinks(context, context.allAgents, queries[0]);
    RunPerGroup(work, jobs, kStepDesiredVelocities);
    // Arrivals move agents; applied after every group has read its neighbours.
    RunPerGroup(work, jobs, kStepApplyArrivals);
    // Every group samples before any integrates, so no job reads a moved neighbour.
    RunPerGroup(work, jobs, kStepAvoidedVelocities);
    RunPerGroup(work, jobs, kStepIntegrate);
    // Neighbours may belong to different groups, so this handles all agents in one go.
    ResolveCollisions(context, context.allAgents);
    AnimateOffMeshTraversal(context, context.allAgents);
    // Comes last, so the corridors follow the positions left by integration, collisions and link
    // crossings.
    RunPerGroup(work, jobs, kStepMoveOnMesh);
}
