// Destinations: requests recorded by the agents, turned into queued path
// searches each frame and installed into the corridors when they finish.
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"

#include <algorithm>
#include <cstring>

namespace navcrowdrequests
{
// Room for the polygons one nudge may cross in the slide below, which passes it as the capacity of
// the visited array.
const int kSlideVisited = 16;

void ZeroRequest(CrowdTargetRequest& request, int slot, CrowdRequestState state)
{
    // All fields start at zero, and the code relies on that: nudgePoly 0 means no nudge is waiting
    // and searchHandle 0 means no search is queued.
    std::memset(static_cast<void*>(&request), 0, sizeof(request));
    request.slot = slot;
    request.state = state;
}
} // namespace navcrowdrequests

// Linear scan by slot. Both callers append only after this returns null, so a slot holds at most
// one record.
CrowdTargetRequest* NavCrowd::FindRequest(int slot)
{
    for (int i = 0; i < m_RequestCount; ++i)
        if (m_Requests[i].slot == slot)
            return &m_Requests[i];
    return nullptr;
}

// Returns null when the table already holds one record per agent of capacity. The pointer goes
// into m_Requests, where FinishRequests moves records down, so it must not be kept past the call
// that uses it.
CrowdTargetRequest* NavCrowd::AppendRequest(int slot, CrowdRequestState state)
{
    if (m_RequestCount >= m_AgentCapacity)
        return nullptr;
    CrowdTargetRequest& request = m_Requests[m_RequestCount++];
    navcrowdrequests::ZeroRequest(request, slot, state);
    return &request;
}

// Reuses the slot's record if there is one, so a new destination replaces the old one in place.
// Nothing is searched here; UpdateTargetRequests does that.
bool NavCrowd::RequestTarget(int slot, NavPolyRef polygon, const Vector3f& point)
{
    if (!IsValidAgentSlot(slot))
        return false;
    CrowdTargetRequest* request = FindRequest(slot);
    if (request == nullptr)
        request = AppendRequest(slot, CrowdRequestState::RequestPending);
    if (request == nullptr)
        return false;
    request->targetPoly = polygon;
    request->targetPoint = point;
    // Forgets any earlier search; with the state back at pending, the old result can't be
    // installed for the new target.
    request->searchHandle = 0;
    request->state = CrowdRequestState::RequestPending;
    // The prefix records how the target's end moves after this call. It starts as the target
    // polygon alone, and nudges extend it from its last entry.
    request->prefix[0] = polygon;
    request->prefixCount = 1;
    NavCrowdAgent& agent = m_Agents[slot];
    if (agent.state != CrowdAgentState::OnOffMeshLink)
        agent.state = CrowdAgentState::Walking;
    agent.requestPending = 1;
    return true;
}

// Leaves the state of an existing record alone, so a pending or running search goes on and the
// nudge is merged later. Only a new record becomes nudge-only. A second nudge before the next
// update replaces the first.
bool NavCrowd::NudgeTarget(int slot, NavPolyRef polygon, const Vector3f& point)
{
    if (!IsValidAgentSlot(slot))
        return false;
    CrowdTargetRequest* request = FindRequest(slot);
    if (request == nullptr)
        request = AppendRequest(slot, CrowdRequestState::RequestNudgeOnly);
    if (request == nullptr)
        return false;
    request->nudgePoly = polygon;
    request->nudgePoint = point;
    NavCrowdAgent& agent = m_Agents[slot];
    if (agent.state != CrowdAgentState::OnOffMeshLink)
        agent.state = CrowdAgentState::Walking;
    agent.requestPending = 1;
    return true;
}

// Works in a fixed order: apply nudges and queue searches, advance the queue, install finished
// results, then drop the settled records.
void NavCrowd::UpdateTargetRequests()
{
    if (m_Query == nullptr)
        return;

    // Nudges, then the searches to queue.
    for (int i = 0; i < m_RequestCount; ++i)
    {
        CrowdTargetRequest& request = m_Requests[i];
        const NavCrowdAgent* agent = GetAgent(request.slot);
        if (agent == nullptr || !agent->active || !agent->requestPending)
        {
            // Idle here only marks the record for removal by FinishRequests at the end of this
            // call.
            request.state = CrowdRequestState::RequestIdle;
            continue;
        }
        NavCorridor& corridor = m_Agents[request.slot].corridor;
        const dtQueryFilter* filter = &m_Filters[request.slot];
        if (request.nudgePoly != 0)
        {
            if (request.state == CrowdRequestState::RequestNudgeOnly)
            {
                // With no search under way the corridor's own target can be moved directly, and
                // the request is finished at once.
                corridor.MoveTargetPosition(request.nudgePoint, m_Query, filter);
                request.state = CrowdRequestState::RequestDone;
            }
            else
            {
                float reached[3];
                NavPolyRef visited[navcrowdrequests::kSlideVisited];
                int visitedCount = 0;
                // The search may already be running toward the old end, so the nudge slides the
                // target point over the surface from the prefix's last polygon and records the
                // polygons crossed. They are joined to the result when it arrives.
                const NavStatus status = m_Query->slideAlongSurface(
                    request.prefix[request.prefixCount - 1], &request.targetPoint.x, &request.nudgePoint.x, filter,
                    reached, visited, &visitedCount, navcrowdrequests::kSlideVisited);
                if (NavStatusSucceeded(status))
                {
                    request.prefixCount = MergePathEndMoved(request.prefix, request.prefixCount,
                                                            kCrowdRequestPrefixCapacity, visited, visitedCount);
                    request.targetPoint = Vector3f(reached[0], reached[1], reached[2]);
                }
                request.nudgePoly = 0;
                request.nudgePoint = Vector3f();
            }
        }
        if (request.state == CrowdRequestState::RequestPending)
        {
            const Vector3f position = corridor.GetPosition();
            // A handle of 0 means the queue did not take the search; the record stays pending and
            // is tried again on the next call.
            const uint32_t handle = m_PathQueue.Request(corridor.GetFirstPoly(), request.targetPoly, position,
                                                        request.targetPoint, *filter);
            if (handle != 0)
            {
                const NavPolyRef first = corridor.GetFirstPoly();
                // Once the search is queued, the corridor shrinks to the agent's current polygon
                // with its own position as target, so the old route is no longer followed while
                // waiting.
                corridor.SetPath(position, m_Query, &first, 1, false);
                request.searchHandle = handle;
                request.state = CrowdRequestState::RequestSearching;
            }
        }
    }

    // Must sit between the two loops: new searches are already queued, and the statuses read below
    // are those this call leaves behind.
    m_PathQueue.Update(m_PathIterations);

    // Finished searches into the corridors.
    for (int i = 0; i < m_RequestCount; ++i)
    {
        CrowdTargetRequest& request = m_Requests[i];
        if (request.state != CrowdRequestState::RequestSearching)
            continue;
        NavCrowdAgent& agent = m_Agents[request.slot];
        NavCorridor& corridor = agent.corridor;
        const NavStatus status = m_PathQueue.GetStatus(request.searchHandle);
        if (NavStatusFailed(status))
        {
            request.searchHandle = 0;
            request.state = CrowdRequestState::RequestIdle;
            corridor.SetValid(false);
            continue;
        }
        if (!NavStatusSucceeded(status))
            continue; // still searching

        NavPolyRef* path = m_PathScratch;
        int count = 0;
        uint32_t stamp = 0;
        const NavStatus fetched = m_PathQueue.GetResult(request.searchHandle, path, count, stamp,
                                                        kCrowdAgentPathCapacity);
        request.searchHandle = 0;
        corridor.SetMeshStamp(NavStatusSucceeded(fetched) ? stamp : 0);
        // More than one prefix entry means nudges carried the target into other polygons, so the
        // path is extended or trimmed to end there.
        if (request.prefixCount > 1)
            count = MergePathEndMoved(path, count, kCrowdAgentPathCapacity, request.prefix, request.prefixCount);

        const int corridorCount = corridor.GetPathCount();
        if (!NavStatusSucceeded(fetched) || count < 1 || corridorCount < 1 || path[0] != corridor.GetLastPoly())
        {
            // The agent moved on (or nothing came back): this result no longer fits.
            request.state = CrowdRequestState::RequestIdle;
            continue;
        }
        // The corridor's polygons before its last go in front; the result is cut to fit 256.
        const int prefix = corridorCount - 1;
        if (prefix + count > kCrowdAgentPathCapacity)
            count = kCrowdAgentPathCapacity - prefix;
        if (prefix > 0)
        {
            // Shift first, then copy, with memmove because the ranges can overlap. Corridor A B C
            // and result C D E give a prefix of 2 and the path A B C D E, with the shared C kept
            // once.
            std::memmove(path + prefix, path, sizeof(NavPolyRef) * static_cast<size_t>(count));
            std::memcpy(path, corridor.GetPath(), sizeof(NavPolyRef) * static_cast<size_t>(prefix));
            count += prefix;
        }

        Vector3f target = request.targetPoint;
        // A partial, shortened or nudged path can end in another polygon; the target then becomes
        // the nearest point on that last one.
        if (path[count - 1] != request.targetPoly)
        {
            float closest[3];
            if (NavStatusFailed(m_Query->closestPointOnPolygon(path[count - 1], &request.targetPoint.x, closest)))
            {
                request.state = CrowdRequestState::RequestIdle;
                continue;
            }
            target = Vector3f(closest[0], closest[1], closest[2]);
        }
        corridor.SetPath(target, m_Query, path, count, NavStatusDetail(status, NavPartialResult));
        request.state = CrowdRequestState::RequestDone;
    }

    FinishRequests();
}

// Compacts the table in place and keeps the order. States done, searching, idle, pending leave the
// second and fourth records at indices 0 and 1, with a count of 2. Agents of removed records get
// their pending flag cleared.
void NavCrowd::FinishRequests()
{
    int kept = 0;
    for (int i = 0; i < m_RequestCount; ++i)
    {
        CrowdTargetRequest& request = m_Requests[i];
        if (request.state == CrowdRequestState::RequestIdle || request.state == CrowdRequestState::RequestDone)
        {
            if (NavCrowdAgent* agent = GetAgent(request.slot))
                agent->requestPending = 0;
            continue;
        }
        if (kept != i)
            m_Requests[kept] = request;
        ++kept;
    }
    m_RequestCount = kept;
}
