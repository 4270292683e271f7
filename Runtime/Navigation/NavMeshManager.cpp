#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"
#include "Runtime/Scene/ModuleHookTable.h"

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
    : m_Agents(kMemNavigation), m_Obstacles(kMemNavigation), m_Links(kMemNavigation)
{
}

NavMeshManager::~NavMeshManager() {}

template<class T> void NavMeshManager::Register(dynamic_array<Registration<T>>& list, T* component, int* index)
{
    if (index == nullptr)
        return;
    *index = int(list.size());
    list.push_back(Registration<T>{component, index});
}

template<class T> void NavMeshManager::Unregister(dynamic_array<Registration<T>>& list, int* index)
{
    if (index == nullptr)
        return;
    const int hole = *index;
    *index = -1;
    if (hole < 0 || hole >= int(list.size()) || list[hole].index != index)
        return;
    const int last = int(list.size()) - 1;
    if (hole != last)
    {
        list[hole] = list[last];
        *list[hole].index = hole;
    }
    list.pop_back();
}

void NavMeshManager::AddAgent(NavMeshAgent* agent, int* index) { Register(m_Agents, agent, index); }
void NavMeshManager::RemoveAgent(int* index) { Unregister(m_Agents, index); }
void NavMeshManager::AddObstacle(NavMeshObstacle* obstacle, int* index) { Register(m_Obstacles, obstacle, index); }
void NavMeshManager::RemoveObstacle(int* index) { Unregister(m_Obstacles, index); }
void NavMeshManager::AddLink(OffMeshLink* link, int* index) { Register(m_Links, link, index); }
void NavMeshManager::RemoveLink(int* index) { Unregister(m_Links, index); }

dtNavMeshQuery* NavMeshManager::GetQuery() const { return nullptr; }

dtNavMesh* NavMeshManager::GetNavMesh() const { return GetQuery() != nullptr ? m_NavMesh : nullptr; }

void NavMeshManager::OnNavMeshDestroyed(const dtNavMesh* mesh)
{
    if (mesh != nullptr && mesh == GetNavMesh())
        UnloadNavMesh();
}

bool NavMeshManager::LoadNavMesh(dtNavMesh*, const dtHeightQuery*)
{
    UnloadNavMesh();
    return false;
}

void NavMeshManager::UnloadNavMesh() {}

void NavMeshManager::Update() {}

void InitializeNavMeshManager()
{
    if (navmanager::s_Manager != nullptr)
        return;
    navmanager::s_Manager = VELMO_NEW(NavMeshManager, kMemNavigation)();
    GetModuleHookTable().NavigationUpdate = &navmanager::NavigationUpdateHook;
}

void CleanupNavMeshManager()
{
    if (GetModuleHookTable().NavigationUpdate == &navmanager::NavigationUpdateHook)
        GetModuleHookTable().NavigationUpdate = nullptr;
    VELMO_DELETE(navmanager::s_Manager, kMemNavigation);
    navmanager::s_Manager = nullptr;
}

NavMeshManager* GetNavMeshManager() { return navmanager::s_Manager; }
