/*
 * Hands out handles for path searches held in a fixed array of slots and advances them in turn on
 * one shared query. After Initialize, an owner calls Request, polls GetStatus while Update runs
 * each frame, then takes the polygons with GetResult, which frees the slot. A slot passes from
 * handle 0 to status 0 (waiting), then in progress, then succeeded or failed. m_Head lasts between
 * updates, so the round goes on where the budget ran out.
 */
#include "Runtime/Navigation/MeshRuntime/NavPathQueue.h"

#include <algorithm>

namespace navpathqueue
{
// The path buffer stays with the slot for the next request; only Release frees it.
void FreeSlot(CrowdPathSearch& search)
{
    search.handle = 0;
    search.status = 0;
}
} // namespace navpathqueue

// Initialize calls Release before it allocates, and Release hands each path to NavFree, so the
// pointers must be null from the start.
CrowdPathQueue::CrowdPathQueue()
{
    for (CrowdPathSearch& search : m_Searches)
    {
        search.handle = 0;
        search.startPoly = search.endPoly = 0;
        search.path = nullptr;
        search.pathCount = 0;
        search.status = 0;
        search.keepAlive = 0;
        search.meshStamp = 0;
    }
}

CrowdPathQueue::~CrowdPathQueue()
{
    Release();
}

// m_NextHandle is left alone, so a handle from before a new Initialize does not at once match a
// new search.
void CrowdPathQueue::Release()
{
    for (CrowdPathSearch& search : m_Searches)
    {
        NavFree(search.path);
        search.path = nullptr;
        search.pathCount = 0;
        navpathqueue::FreeSlot(search);
    }
    freeNavMeshQuery(m_Query);
    m_Query = nullptr;
    m_Mesh = nullptr;
    m_PathCapacity = 0;
    m_Head = 0;
}

bool CrowdPathQueue::Initialize(int pathCapacity, int searchNodes, const dtNavMesh* mesh)
{
    Release();
    if (pathCapacity < 1 || mesh == nullptr)
        return false;
    m_Query = allocateNavMeshQuery(mesh, searchNodes);
    if (m_Query == nullptr)
        return false;
    m_Mesh = mesh;
    for (CrowdPathSearch& search : m_Searches)
    {
        search.path = static_cast<NavPolyRef*>(NavAlloc(sizeof(NavPolyRef) * static_cast<size_t>(pathCapacity)));
        if (search.path == nullptr)
        {
            // Earlier slots may already own buffers. Release frees them and leaves m_Query null,
            // which makes Request and Update return at once.
            Release();
            return false;
        }
    }
    m_PathCapacity = pathCapacity;
    return true;
}

uint32_t CrowdPathQueue::Request(NavPolyRef startPoly, NavPolyRef endPoly, const Vector3f& startPoint,
                                 const Vector3f& endPoint, const dtQueryFilter& filter)
{
    if (m_Query == nullptr)
        return 0;
    for (CrowdPathSearch& search : m_Searches)
    {
        if (search.handle != 0)
            continue;
        search.handle = m_NextHandle++;
        // 0 marks a free slot, so the counter skips it: after handle 0xFFFFFFFF it wraps to 0 and
        // is set to 1.
        if (m_NextHandle == 0)
            m_NextHandle = 1;
        search.startPoint = startPoint;
        search.endPoint = endPoint;
        search.startPoly = startPoly;
        search.endPoly = endPoly;
        search.status = 0;
        search.pathCount = 0;
        search.keepAlive = 0;
        search.meshStamp = 0;
        search.filter = filter;
        return search.handle;
    }
    return 0;
}

CrowdPathSearch* CrowdPathQueue::FindSearch(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    for (CrowdPathSearch& search : m_Searches)
        if (search.handle == handle)
            return &search;
    return nullptr;
}

const CrowdPathSearch* CrowdPathQueue::FindSearch(uint32_t handle) const
{
    return const_cast<CrowdPathQueue*>(this)->FindSearch(handle);
}

NavStatus CrowdPathQueue::GetStatus(uint32_t handle) const
{
    const CrowdPathSearch* search = FindSearch(handle);
    return search != nullptr ? search->status : NavFailure;
}

// Success tells only that the handle was found and the arguments were usable; how the search
// itself ended must be read from GetStatus before this call frees the slot.
NavStatus CrowdPathQueue::GetResult(uint32_t handle, NavPolyRef* path, int& count, uint32_t& meshStamp, int capacity)
{
    count = 0;
    meshStamp = 0;
    CrowdPathSearch* search = FindSearch(handle);
    if (search == nullptr || path == nullptr || capacity < 0)
        return NavFailure;
    const int n = std::min(search->pathCount, capacity);
    std::copy(search->path, search->path + n, path);
    count = n;
    meshStamp = search->meshStamp;
    navpathqueue::FreeSlot(*search);
    return NavSuccess;
}

void CrowdPathQueue::Invalidate(uint32_t handle)
{
    CrowdPathSearch* search = FindSearch(handle);
    // A search still waiting needs no mark, as it reads the mesh revision when it begins.
    if (search != nullptr && NavStatusInProgress(search->status))
        search->meshStamp = 0;
}

void CrowdPathQueue::Update(int iterationBudget)
{
    if (m_Query == nullptr)
        return;
    int budget = iterationBudget;
    for (int visited = 0; visited < kSearchSlots; ++visited)
    {
        CrowdPathSearch& search = m_Searches[m_Head % kSearchSlots];
        if (search.handle == 0)
        {
            ++m_Head;
            continue;
        }
        if (NavStatusSucceeded(search.status) || NavStatusFailed(search.status))
        {
            // Not collected within three updates: dropped.
            if (++search.keepAlive > kMaxKeepAlive)
                navpathqueue::FreeSlot(search);
            ++m_Head;
            continue;
        }
        if (search.status == 0)
        {
            // The filter is the slot's own copy, since the object given to Request may be gone by
            // the time the search begins.
            search.status = m_Query->beginPathSearch(search.startPoly, search.endPoly, &search.startPoint.x,
                                                     &search.endPoint.x, &search.filter);
            search.meshStamp = static_cast<uint32_t>(m_Mesh->revision());
        }
        if (NavStatusInProgress(search.status))
        {
            int done = 0;
            search.status = m_Query->continuePathSearch(budget, &done);
            budget -= done;
        }
        if (NavStatusSucceeded(search.status))
        {
            int count = 0;
            search.status = m_Query->finishPathSearch(search.path, &count, m_PathCapacity);
            search.pathCount = count;
        }
        // Leaving m_Head in place also keeps another slot from beginning on the shared query
        // between two slices of this search.
        if (budget <= 0)
            return; // the same slot goes on next frame
        ++m_Head;
    }
}
