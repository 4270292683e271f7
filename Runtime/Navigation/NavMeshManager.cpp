/*
 * Runs navigation for the scene: it holds the lists of agents, obstacles and links, the crowd that
 * steers over the current mesh, and the carving registry. Loading a mesh sets up the crowd and
 * brings the registered components back in; unloading takes them out and frees the crowd but keeps
 * the lists, so a later load finds them again. A hook calls Update, which carves, refreshes links,
 * steers the crowd and then moves the agents, in that order. The mesh belongs to its asset and is
 * not freed here.
 */
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshOffMeshLinks.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/TimeManager.h"

namespace navmanager
{
NavMeshManager* s_Manager = nullptr;

void NavigationUpdateHook()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}
} // namespace navmanager

NavMeshManager::NavMeshManager()
    : m_Agents(kMemNavigation), m_Obstacles(kMemNavigation), m_Links(kMemNavigation),
      m_Profiler(VELMO_NEW(CrowdProfiler, kMemNavigation)())
{
}

NavMeshManager::~NavMeshManager()
{
    // Components are told to let go while the crowd and the carving registry still exist.
    UnloadNavMesh();
    VELMO_DELETE(m_Carving, kMemNavigation);
    VELMO_DELETE(m_Profiler, kMemNavigation);
}

// An entry keeps the address of the component's own index variable, so that Unregister can rewrite
// it when the entry moves. That variable must therefore stay at its address while registered.
template<class T> void NavMeshManager::Register(dynamic_array<Registration<T>>& list, T* component, int& index)
{
    // Already this entry's: a second registration would leave a stale one behind.
    if (index >= 0 && index < int(list.size()) && list[index].index == &index)
        return;
    index = int(list.size());
    list.push_back(Registration<T>{component, &index});
}

template<class T> void NavMeshManager::Unregister(dynamic_array<Registration<T>>& list, int& index)
{
    // The index is cleared before the checks, so the component counts as unregistered on each way
    // out. Comparing addresses keeps a stale or copied number from removing another component's
    // entry.
    const int hole = index;
    index = -1;
    if (hole < 0 || hole >= int(list.size()) || list[hole].index != &index)
        return;
    const int last = int(list.size()) - 1;
    // The last entry fills the hole: removing entry 0 of 3 moves entry 2 to 0 and writes 0 into
    // its owner's variable.
    if (hole != last)
    {
        list[hole] = list[last];
        *list[hole].index = hole;
    }
    list.pop_back();
}

void NavMeshManager::AddAgent(NavMeshAgent* agent, int& index) { Register(m_Agents, agent, index); }
void NavMeshManager::RemoveAgent(int& index) { Unregister(m_Agents, index); }
void NavMeshManager::AddObstacle(NavMeshObstacle* obstacle, int& index) { Register(m_Obstacles, obstacle, index); }
void NavMeshManager::RemoveObstacle(int& index) { Unregister(m_Obstacles, index); }
void NavMeshManager::AddLink(OffMeshLink* link, int& index) { Register(m_Links, link, index); }
void NavMeshManager::RemoveLink(int& index) { Unregister(m_Links, index); }

dtNavMeshQuery* NavMeshManager::GetQuery() const { return m_Crowd != nullptr ? m_Crowd->GetNavMeshQuery() : nullptr; }

dtNavMesh* NavMeshManager::GetNavMesh() const { return GetQuery() != nullptr ? m_NavMesh : nullptr; }

void NavMeshManager::OnNavMeshDestroyed(const dtNavMesh* mesh)
{
    // Destroying a mesh other than the one in use must not take the crowd away.
    if (mesh != nullptr && m_Crowd != nullptr && mesh == m_NavMesh)
        UnloadNavMesh();
}

bool NavMeshManager::LoadNavMesh(dtNavMesh* mesh, const dtHeightQuery* heightQuery)
{
    // Created at the first load and kept across unloads until the manager itself goes.
    if (m_Carving == nullptr)
        m_Carving = VELMO_NEW(NavMeshCarving, kMemNavigation)();
    const dtMeshTile* first =
        mesh != nullptr && mesh->tilesInUse() > 0 && mesh->slotCount() > 0 ? mesh->tileAt(0) : nullptr;
    if (first != nullptr && first->header != nullptr)
    {
        bool ready = true;
        // An existing crowd is reused and only given the new mesh; Initialize runs just for a
        // fresh one.
        if (m_Crowd == nullptr)
        {
            m_Crowd = VELMO_NEW(NavCrowd, kMemNavigation)();
            ready = m_Crowd->Initialize(kInitialAgentCapacity, kPathIterations);
        }
        if (ready && m_Crowd->SetNavMesh(mesh, kMaxAgentRadiusScale * first->header->walkableRadius))
        {
            // The mesh is set before the components re-enter, so GetNavMesh already answers with
            // the new one when they ask. The presets are in place by then too.
            m_NavMesh = mesh;
            m_Crowd->SetHeightMeshQuery(heightQuery);
            ApplyAvoidancePresets();
            ReenterComponents();
            return true;
        }
    }
    // A missing or empty mesh and a failed setup all end here, which also drops a mesh that was in
    // use before the call.
    UnloadNavMesh();
    return false;
}

void NavMeshManager::ApplyAvoidancePresets()
{
    const AvoidanceParams* base = m_Crowd->GetAvoidanceParams(0);
    if (base == nullptr)
        return;
    // (divisions, rings, depth) of presets 1..4 over preset 0's weights.
    static const UInt8 kPatterns[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    // A copy of preset 0, so each preset starts from the same weights whatever has been written to
    // the crowd. The loop's i = 0 writes 5, 2, 1 to preset 1 and i = 3 writes 7, 3, 3 to preset 4.
    const AvoidanceParams first = *base;
    for (int i = 0; i < 4; ++i)
    {
        AvoidanceParams params = first;
        params.patternDivisions = kPatterns[i][0];
        params.patternRings = kPatterns[i][1];
        params.refinementDepth = kPatterns[i][2];
        m_Crowd->SetAvoidanceParams(i + 1, params);
    }
}

// Entering needs a crowd with its mesh set, so LoadNavMesh calls this last. Links are only marked
// here; their work is done by UpdatePerFrame in the next Update.
void NavMeshManager::ReenterComponents()
{
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i].component->Replace();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i].component->OnNavMeshLoaded();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i].component->MarkForUpdate();
}

void NavMeshManager::UnloadNavMesh()
{
    // Agents, obstacles and links drop their hold on the runtime before the crowd is purged and
    // deleted. With no crowd present the components are still told.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i].component->LeaveCrowd();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i].component->OnNavMeshUnloaded();
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i].component->ForgetRuntimeLink();
    if (m_Crowd != nullptr)
    {
        m_Crowd->Purge();
        VELMO_DELETE(m_Crowd, kMemNavigation);
        m_Crowd = nullptr;
    }
    m_NavMesh = nullptr;
}

namespace navmanager
{
// An agent crossing a link whose reference a rebuild of the links may change.
struct CrossingAgent
{
    // An index into the agent list, the tile slot of the link, and then one of two identities: a
    // baked link index of 0 or more with userValue 0, or a negative index with a nonzero
    // userValue.
    int agent;
    int slot;
    int bakedLink;
    UInt32 userValue;
};

NavPolyRef CurrentLinkRef(const dtNavMesh& mesh, const CrossingAgent& crossing)
{
    // The user value is the instance ID of the OffMeshLink component. Looking it up again, and
    // checking the class, copes with a component that has been destroyed since the record was
    // made.
    if (crossing.userValue != 0)
    {
        Object* object = PPtr<Object>(SInt32(crossing.userValue)).Dereference();
        if (object != nullptr && IsDerivedFromClassID(object->GetClassID(), OffMeshLink::kClassID))
            return static_cast<OffMeshLink*>(object)->GetRuntimeLinkRef();
    }
    return mesh.bakedLinkRef(crossing.slot, crossing.bakedLink);
}
} // namespace navmanager

void NavMeshManager::Update()
{
    if (m_Crowd == nullptr || GetQuery() == nullptr || m_NavMesh == nullptr)
        return;
    dtNavMesh& mesh = *m_NavMesh;

    // Recorded before carving, because afterwards the old references may no longer resolve. What
    // is kept instead, slot and baked index or component ID, outlasts the rebuild.
    dynamic_array<navmanager::CrossingAgent> crossing(kMemTempAlloc);
    for (size_t i = 0; i < m_Agents.size(); ++i)
    {
        const NavPolyRef ref = m_Agents[i].component->GetCurrentOffMeshLink();
        if (ref == 0)
            continue;
        const int baked = mesh.bakedLinkIndex(ref);
        UInt32 userValue = 0;
        if (baked < 0 && NavStatusFailed(mesh.offMeshLinkUserId(ref, &userValue)))
            userValue = 0;
        // A link with neither a baked index nor a user value could not be found again, so its
        // agent is not recorded.
        if (baked >= 0 || userValue != 0)
            crossing.push_back({int(i), int(mesh.refSlot(ref)), baked, baked >= 0 ? 0u : userValue});
    }

    // Replaced tiles invalidate what was attached to them: dynamic links are cleared and marked
    // for renewal, and agents are placed on the mesh anew.
    if (m_Carving != nullptr && m_Carving->Update())
    {
        if (NavMeshSettings* settings = GetNavMeshSettings())
            if (dtNavMesh* sceneMesh = settings->GetNavMesh())
                sceneMesh->clearDynamicLinks();
        for (size_t i = 0; i < m_Links.size(); ++i)
            m_Links[i].component->MarkForUpdate();
        for (size_t i = 0; i < m_Agents.size(); ++i)
            m_Agents[i].component->Replace();
    }

    // This has to come after carving and before the references are looked up below, since marked
    // links are renewed here.
    for (size_t i = 0; i < m_Links.size(); ++i)
        m_Links[i].component->UpdatePerFrame();

    // Links come back under new references: agents on them stay on them.
    for (const navmanager::CrossingAgent& record : crossing)
    {
        // The list may have become shorter since the indices were recorded.
        if (record.agent >= int(m_Agents.size()))
            continue;
        const NavPolyRef ref = navmanager::CurrentLinkRef(mesh, record);
        if (ref != 0)
            m_Agents[size_t(record.agent)].component->SetCurrentOffMeshLink(ref);
    }

    const float dt = GetTimeManager().GetDeltaTime();
    // With time stopped the crowd and transforms rest, though carving and links above have still
    // been brought up to date. The crowd is tested again because the calls since the first test
    // may have led to an unload.
    if (dt != 0.0f && m_Crowd != nullptr)
    {
        m_Crowd->Update(dt, m_Profiler);
        // Two passes: each agent's state is taken from the finished crowd step before the first
        // transform moves.
        for (size_t i = 0; i < m_Agents.size(); ++i)
            m_Agents[i].component->UpdateState();
        for (size_t i = 0; i < m_Agents.size(); ++i)
            m_Agents[i].component->UpdateTransform(dt);
    }
}

void InitializeNavMeshManager()
{
    // A second call keeps the existing manager and its registrations.
    if (navmanager::s_Manager != nullptr)
        return;
    navmanager::s_Manager = VELMO_NEW(NavMeshManager, kMemNavigation)();
    GetModuleHookTable().NavigationUpdate = &navmanager::NavigationUpdateHook;
}

void CleanupNavMeshManager()
{
    // The hook is removed before the manager is deleted, and only if the table still holds this
    // one, so a hook set by others stays.
    if (GetModuleHookTable().NavigationUpdate == &navmanager::NavigationUpdateHook)
        GetModuleHookTable().NavigationUpdate = nullptr;
    VELMO_DELETE(navmanager::s_Manager, kMemNavigation);
    navmanager::s_Manager = nullptr;
}

NavMeshManager* GetNavMeshManagerPtr() { return navmanager::s_Manager; }
// Requires a manager, so call it only between initialization and cleanup; GetNavMeshManagerPtr
// answers null outside that span.
NavMeshManager& GetNavMeshManager() { return *navmanager::s_Manager; }
