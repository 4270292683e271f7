#pragma once
// The crowd's path searches: at most eight running at once on one query and its
// node pool, advanced slice by slice from a shared per-frame iteration budget.
// A finished result waits three updates for its owner, then is dropped.
#include <cstdint>

#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"

struct CrowdPathSearch
{
    uint32_t handle; // 0: free
    Vector3f startPoint;
    Vector3f endPoint;
    NavPolyRef startPoly;
    NavPolyRef endPoly;
    NavPolyRef* path;
    int pathCount;
    NavStatus status; // 0: not started
    int keepAlive;
    uint32_t meshStamp; // the mesh revision when the search began; 0: stale
    dtQueryFilter filter;
};

class CrowdPathQueue
{
public:
    enum
    {
        kSearchSlots = 8,
        kMaxKeepAlive = 2,
    };

    CrowdPathQueue();
    ~CrowdPathQueue();
    CrowdPathQueue(const CrowdPathQueue&) = delete;
    CrowdPathQueue& operator=(const CrowdPathQueue&) = delete;

    // False without memory or when the query cannot be made.
    bool Initialize(int pathCapacity, int searchNodes, const dtNavMesh* mesh);
    void Release();

    // 0 when all slots are busy.
    uint32_t Request(NavPolyRef startPoly, NavPolyRef endPoly, const Vector3f& startPoint, const Vector3f& endPoint,
                     const dtQueryFilter& filter);
    NavStatus GetStatus(uint32_t handle) const;
    // Copies min(count, capacity) polygons, gives the stamp and frees the slot.
    NavStatus GetResult(uint32_t handle, NavPolyRef* path, int& count, uint32_t& meshStamp, int capacity);
    // A search under way will hand out a stale stamp.
    void Invalidate(uint32_t handle);
    void Update(int iterationBudget);

    dtNavMeshQuery* GetQuery() { return m_Query; }
    const CrowdPathSearch& GetSearch(int i) const { return m_Searches[i]; }
    int GetPathCapacity() const { return m_PathCapacity; }
    int GetHead() const { return m_Head; }
    uint32_t GetNextHandle() const { return m_NextHandle; }
    // For the wrap of the handle counter in tests.
    void SetNextHandle(uint32_t handle) { m_NextHandle = handle != 0 ? handle : 1; }

private:
    CrowdPathSearch* FindSearch(uint32_t handle);
    const CrowdPathSearch* FindSearch(uint32_t handle) const;

    CrowdPathSearch m_Searches[kSearchSlots];
    uint32_t m_NextHandle = 1;
    int m_PathCapacity = 0;
    int m_Head = 0;
    const dtNavMesh* m_Mesh = nullptr;
    dtNavMeshQuery* m_Query = nullptr;
};
