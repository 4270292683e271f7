#pragma once
// NavCrowd: the agents and obstacles moving over one dtNavMesh. Agents live in
// slots (a free list threads the unused ones), destinations go through a queue
// of sliced path searches, and once per frame every active agent follows its
// polygon corridor, steering round neighbours, obstacles and walls and crossing
// off-mesh links. Components hold slot indices only; the crowd never points back.
#include <cstdint>

#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Navigation/MeshRuntime/NavCorridor.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/MeshRuntime/NavNeighbourGrid.h"
#include "Runtime/Navigation/MeshRuntime/NavObstacleAvoidance.h"
#include "Runtime/Navigation/MeshRuntime/NavPathQueue.h"

class dtHeightQuery;
class NavCrowd;

enum class CrowdAgentState : uint8_t
{
    Idle = 0,
    Walking = 1,
    OnOffMeshLink = 2,
    AtOffMeshLink = 3,
};

struct CrowdUpdateFlags
{
    enum : uint8_t
    {
        AvoidObstacles = 1,
        TraverseOffMeshLinks = 2,
        AutoBrake = 4,
    };
};

enum
{
    kCrowdMaxNeighbours = 8,
    kCrowdMaxCorners = 4,
    kCrowdAgentPathCapacity = 256,
    kCrowdRequestPrefixCapacity = 32,
    kCrowdMaxJobs = 16,
    kCrowdAgentsPerJob = 50,
    kCrowdMainQueryNodes = 512,
    kCrowdPathQueueNodes = 4096,
    // Agent and obstacle slots each: far past what the 16-bit grid ids serve, short of int overflow.
    kCrowdMaxSlots = 1 << 20,
};

struct NavCrowdAgentParams
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    int32_t priority;     // larger is more important
    uint8_t updateFlags;  // CrowdUpdateFlags
    uint8_t avoidanceType; // preset 0..4
    uint32_t walkableMask; // the filter's include mask
};

struct AgentNeighbour
{
    int32_t index; // into active agents, then active obstacles
    float timeToContact;
};

struct NavCrowdAgent
{
    NavCorridor corridor;
    NavWallBoundary boundary;
    NavCrowdAgentParams params;

    AgentNeighbour neighbours[kCrowdMaxNeighbours];
    int32_t neighbourCount; // while the slot is free: the next free slot

    NavPolyRef cornerPolys[kCrowdMaxCorners];
    Vector3f cornerPoints[kCrowdMaxCorners];
    uint8_t cornerFlags[kCrowdMaxCorners];
    int32_t cornerCount;

    Vector3f npos;
    Vector3f disp;
    Vector3f dvel;
    Vector3f vel;
    Vector3f nvel;
    Vector3f actualVelocity; // during the frame: the position before integration

    float remainingDistance; // -1 unknown, +infinity when it cannot be computed
    float topologyTimer;
    float desiredSpeed;

    CrowdAgentState state;
    uint8_t active;
    uint8_t stopped;
    uint8_t braking;
    uint8_t requestPending;
};

struct OffMeshTraversal
{
    Vector3f initialPosition;
    Vector3f start;
    Vector3f end;
    uint32_t link; // 0: not crossing
    float distance;
    float length; // horizontal, start to end
};

struct CrowdObstacle
{
    Vector3f position;
    Vector3f velocity;
    float radius;
    float height;
};

enum class CrowdRequestState : uint8_t
{
    RequestIdle = 0,
    RequestDone = 1,
    RequestPending = 2,
    RequestSearching = 3,
    RequestNudgeOnly = 4,
};

struct CrowdTargetRequest
{
    CrowdRequestState state;
    int32_t slot;
    NavPolyRef targetPoly;
    Vector3f targetPoint;
    uint32_t searchHandle; // 0: none
    NavPolyRef nudgePoly;   // 0: none
    Vector3f nudgePoint;
    NavPolyRef prefix[kCrowdRequestPrefixCapacity];
    int32_t prefixCount;
};

// Off-mesh connections being crossed: at most one agent per connection.
class LinkOccupancy
{
public:
    LinkOccupancy() = default;
    ~LinkOccupancy();
    LinkOccupancy(const LinkOccupancy&) = delete;
    LinkOccupancy& operator=(const LinkOccupancy&) = delete;

    // Empties it and grows the capacity to n; false (and the old capacity) without memory.
    bool Reset(int n);
    // Appends a reference not yet present while there is room.
    void Add(NavPolyRef link);
    bool Contains(NavPolyRef link) const;
    void Remove(NavPolyRef link);
    void Release();

    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }

private:
    NavPolyRef* m_Links = nullptr;
    int m_Capacity = 0;
    int m_Count = 0;
};

// A contiguous run of the active list; the passes touch only these agents.
struct CrowdAgentGroup
{
    NavCrowdAgent* agents;        // all slots
    OffMeshTraversal* traversals; // all slots
    const int* indices;           // slots of this group's agents
    int count;
};

// What one frame's passes read and write. A neighbour id below activeAgentCount
// names agents[activeAgents[id]], else obstacles[activeObstacles[id - activeAgentCount]].
struct CrowdUpdateContext
{
    NavCrowd* crowd;
    const AvoidanceParams* presets;
    const NeighbourGrid* grid;
    const dtQueryFilter* filters;
    NavCrowdAgent* agents;
    OffMeshTraversal* traversals;
    const CrowdObstacle* obstacles;
    const int* activeAgents;
    const int* activeObstacles;
    int activeAgentCount;
    int activeObstacleCount;
    LinkOccupancy* linkOccupancy;
    float deltaTime;
    CrowdAgentGroup allAgents;
};

// Profiling hooks around the frame's request and grid work; empty here, the
// manager owns one. The crowd calls BeginSection/EndSection only while enabled.
class CrowdProfiler
{
public:
    enum
    {
        kSectionNeighbourGrid = 4,
        kSectionRequests = 6,
    };

    virtual ~CrowdProfiler() = default;
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual void BeginSection(int) {}
    virtual int EndSection(int) { return -1; }
    virtual void BeginJob(int) {}
    virtual void EndJob(int) {}
    virtual void Reset() {}
    virtual int GetSectionCount() const { return 0; }

    uint8_t enabled = 1;
};

// The frame's job count: 1 without workers or below 50 active agents, else
// min(active / 50, 4 * workers + 4, 16).
int CrowdJobCount(int activeCount, int workerCount);
// The same with the worker count of GetJobScheduler() (none: 0).
int CrowdJobCount(int activeCount);
// Cuts all into jobCount contiguous groups differing in size by at most one.
void SplitAgentGroups(const CrowdAgentGroup& all, int jobCount, CrowdAgentGroup* groups);
// The eight passes over the groups; with jobCount > 1 the per-group passes run
// as jobs on GetJobScheduler(), group i with queries[i].
void RunCrowdSimulation(CrowdUpdateContext& context, const CrowdAgentGroup* groups, int jobCount,
                        dtNavMeshQuery* const* queries);

class NavCrowd
{
public:
    NavCrowd();
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Creation and mesh.
    bool Initialize(int agentCapacity, int pathIterations);
    bool SetNavMesh(const dtNavMesh* mesh, float maxAgentRadius);
    void SetHeightMeshQuery(const dtHeightQuery* query);
    void Purge();
    void SetAvoidanceParams(int index, const AvoidanceParams& params);
    const AvoidanceParams* GetAvoidanceParams(int index) const;
    void Update(float dt, CrowdProfiler* profiler);

    // Agents.
    bool AddAgent(int& slot, const Vector3f& position, const NavCrowdAgentParams& params);
    void RemoveAgent(int& slot);
    void UpdateAgentParameters(int slot, const NavCrowdAgentParams& params);
    void InvalidateAgentPath(int slot);
    void SetAgentAreaCosts(int slot, const float* costs, int count);
    const NavCrowdAgent* GetAgent(int slot) const;
    NavCrowdAgent* GetAgent(int slot);
    const dtQueryFilter* GetAgentFilter(int slot) const;
    dtQueryFilter* GetAgentFilter(int slot);
    const OffMeshTraversal* GetTraversal(int slot) const;
    OffMeshTraversal* GetTraversal(int slot);
    void SetTraversalLink(int slot, uint32_t link);
    bool RequestTarget(int slot, NavPolyRef polygon, const Vector3f& point);
    bool NudgeTarget(int slot, NavPolyRef polygon, const Vector3f& point);
    void MoveAgent(int slot, const Vector3f& point);
    void StopAgent(int slot);
    void ResumeAgent(int slot);
    bool RelocateAgent(int slot);
    void ResetAgentMotion(int slot);
    void CompleteOffMeshLink(int slot);
    float GetRemainingDistance(int slot) const;

    // Obstacles; the obstacle component writes the record itself.
    bool AddObstacle(int& slot);
    void RemoveObstacle(int& slot);
    CrowdObstacle* GetObstacle(int slot);
    const CrowdObstacle* GetObstacle(int slot) const;

    // Links.
    bool IsLinkOccupied(NavPolyRef link) const;
    void OccupyLink(NavPolyRef link);

    // The frame's steps, public for the tests.
    bool Prepare(float dt, CrowdProfiler* profiler);
    void UpdateTargetRequests();
    void OptimizeOneTopology(float dt);
    void BuildNeighbourGrid();

    int GetAgentCapacity() const { return m_AgentCapacity; }
    int GetFreeHead() const { return m_FreeHead; }
    int GetPathIterations() const { return m_PathIterations; }
    int GetObstacleCapacity() const { return m_ObstacleCapacity; }
    int GetObstacleCount() const { return m_ObstacleCount; }
    int GetActiveAgentCount() const { return m_ActiveAgentCount; }
    int GetActiveObstacleCount() const { return m_ActiveObstacleCount; }
    const int* GetActiveAgents() const { return m_ActiveAgents; }
    int GetRequestCount() const { return m_RequestCount; }
    const CrowdTargetRequest* GetRequests() const { return m_Requests; }
    const CrowdPathQueue& GetPathQueue() const { return m_PathQueue; }
    CrowdPathQueue& GetPathQueue() { return m_PathQueue; }
    const NeighbourGrid* GetNeighbourGrid() const { return m_Grid; }
    const LinkOccupancy& GetLinkOccupancy() const { return m_LinkOccupancy; }
    const float* GetQueryExtents() const { return m_QueryExtents; }
    const dtNavMeshQuery* GetNavMeshQuery() const { return m_Query; }
    dtNavMeshQuery* GetNavMeshQuery() { return m_Query; }
    const dtNavMesh* GetNavMesh() const { return m_Mesh; }
    bool IsValidAgentSlot(int slot) const { return slot >= 0 && slot < m_AgentCapacity && m_Agents[slot].active; }

    bool GrowAgents(int n);
    bool GrowObstacles(int n);
    bool RebuildNeighbourGrid();

private:
    CrowdTargetRequest* FindRequest(int slot);
    CrowdTargetRequest* AppendRequest(int slot, CrowdRequestState state);
    void FinishRequests();
    void ReleaseWorkerQueries();

    int m_AgentCapacity = 0;
    int m_FreeHead = 0;
    int m_PathIterations = 0;
    NavCrowdAgent* m_Agents = nullptr;
    OffMeshTraversal* m_Traversals = nullptr;
    dtQueryFilter* m_Filters = nullptr;
    CrowdPathQueue m_PathQueue;
    AvoidanceParams m_Presets[kAvoidancePresetCount];
    NeighbourGrid* m_Grid = nullptr;
    NavPolyRef* m_PathScratch = nullptr;
    NeighbourGridEntry* m_GridEntries = nullptr; // the per-frame grid build's input
    int m_GridEntryCapacity = 0;
    LinkOccupancy m_LinkOccupancy;
    int* m_ActiveAgents = nullptr;
    int* m_ActiveObstacles = nullptr;
    int m_ActiveAgentCount = 0;
    int m_ActiveObstacleCount = 0;
    int m_ObstacleCapacity = 0;
    int m_ObstacleCount = 0;
    uint8_t* m_ObstacleUsed = nullptr;
    CrowdObstacle* m_Obstacles = nullptr;
    float m_QueryExtents[3] = {0, 0, 0};
    CrowdTargetRequest* m_Requests = nullptr;
    int m_RequestCount = 0;
    const dtNavMesh* m_Mesh = nullptr;
    dtNavMeshQuery* m_Query = nullptr;
    // Kept per crowd rather than shared: a second crowd on another mesh must not
    // find queries bound to the first one's mesh.
    dtNavMeshQuery* m_WorkerQueries[kCrowdMaxJobs] = {};
    const dtHeightQuery* m_HeightMeshQuery = nullptr;
};
