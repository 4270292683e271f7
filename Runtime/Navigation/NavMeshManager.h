#pragma once
// NavMeshManager: the one owner of the crowd and the carving service, and the
// registry of every enabled agent, obstacle and off-mesh link. Loading a mesh
// builds (or reuses) the crowd and re-enters every registered component;
// once per frame the navigation hook brings carving and links up to date and
// moves the crowd. Components address the crowd by slot only. Main thread.
#include "Runtime/Core/Containers/dynamic_array.h"

class dtHeightQuery;
class dtNavMesh;
class dtNavMeshQuery;
class CrowdProfiler;
class NavCrowd;
class NavMeshAgent;
class NavMeshCarving;
class NavMeshObstacle;
class OffMeshLink;

class NavMeshManager
{
public:
    // The crowd's start: 4 agents, 100 path-search iterations a frame.
    static constexpr int kInitialAgentCapacity = 4;
    static constexpr int kPathIterations = 100;
    // The crowd's largest agent radius over tile 0's walkable radius.
    static constexpr float kMaxAgentRadiusScale = 10.0f;

    NavMeshManager();
    virtual ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // The frame: carving, links, then (dt != 0) the crowd and every agent.
    virtual void Update();

    // Registration: the component's stored index is written here (and
    // rewritten when a removal moves the last entry into its place; the
    // address must stay valid while registered). Remove writes -1; an index
    // not registered there is ignored, and so is registering twice.
    void AddAgent(NavMeshAgent* agent, int& index);
    void RemoveAgent(int& index);
    void AddObstacle(NavMeshObstacle* obstacle, int& index);
    void RemoveObstacle(int& index);
    void AddLink(OffMeshLink* link, int& index);
    void RemoveLink(int& index);

    int GetAgentCount() const { return int(m_Agents.size()); }
    int GetObstacleCount() const { return int(m_Obstacles.size()); }
    int GetLinkCount() const { return int(m_Links.size()); }
    NavMeshAgent* GetAgent(int index) const { return m_Agents[index].component; }
    NavMeshObstacle* GetObstacle(int index) const { return m_Obstacles[index].component; }
    OffMeshLink* GetLink(int index) const { return m_Links[index].component; }

    // The crowd's main query / its mesh; null without a crowd.
    dtNavMeshQuery* GetQuery() const;
    dtNavMesh* GetNavMesh() const;
    NavCrowd* GetCrowd() const { return m_Crowd; }
    NavMeshCarving* GetCarving() const { return m_Carving; }
    CrowdProfiler* GetProfiler() const { return m_Profiler; }

    // Unloads when mesh is the crowd's.
    void OnNavMeshDestroyed(const dtNavMesh* mesh);
    // Builds or reuses the crowd on the mesh and re-enters every component;
    // false (and unloaded) for a null mesh, a mesh without tile 0 or a crowd
    // that cannot be set up.
    bool LoadNavMesh(dtNavMesh* mesh, const dtHeightQuery* heightQuery);
    // Every component leaves the crowd, which is purged and freed.
    void UnloadNavMesh();

private:
    template<class T> struct Registration
    {
        T* component;
        int* index;
    };
    template<class T> static void Register(dynamic_array<Registration<T>>& list, T* component, int& index);
    template<class T> static void Unregister(dynamic_array<Registration<T>>& list, int& index);
    void ReenterComponents();
    void ApplyAvoidancePresets();

    dynamic_array<Registration<NavMeshAgent>> m_Agents;
    dynamic_array<Registration<NavMeshObstacle>> m_Obstacles;
    dynamic_array<Registration<OffMeshLink>> m_Links;
    NavMeshCarving* m_Carving = nullptr;
    NavCrowd* m_Crowd = nullptr;
    // The mesh the crowd works on (null without a crowd).
    dtNavMesh* m_NavMesh = nullptr;
    CrowdProfiler* m_Profiler = nullptr;
};

// Creates the manager (once) and installs the navigation hook / destroys it
// and clears the hook.
void InitializeNavMeshManager();
void CleanupNavMeshManager();
// The manager, or null outside InitializeNavMeshManager .. CleanupNavMeshManager.
NavMeshManager* GetNavMeshManagerPtr();
// The same; it must exist.
NavMeshManager& GetNavMeshManager();
