/*
 * Hands the scene's mesh asset to the navigation manager and passes off-mesh link edits on to the
 * runtime mesh. PostLoad does the hand-over and the destructor takes the mesh away again. The
 * manager comes from InitializeClass; while there is none, PostLoad still creates the asset's
 * runtime mesh but loads it nowhere.
 */
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"

IMPLEMENT_OBJECT_CLASS(NavMeshSettings)

NavMeshSettings::NavMeshSettings(MemLabelId label, int mode) : LevelGameManager(label, mode) {}

NavMeshSettings::~NavMeshSettings()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->UnloadNavMesh();
}

void NavMeshSettings::InitializeClass() { InitializeNavMeshManager(); }

void NavMeshSettings::CleanupClass() { CleanupNavMeshManager(); }

void NavMeshSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (NavMesh* mesh = m_NavMesh.Dereference())
    {
        // Create comes first because the two getters below hand its results to the manager.
        mesh->Create();
        if (manager != nullptr)
            manager->LoadNavMesh(mesh->GetNavMesh(), mesh->GetHeightMeshQuery());
        return;
    }
    if (manager != nullptr)
    {
        manager->UnloadNavMesh();
        manager->LoadNavMesh(nullptr, nullptr);
    }
}

dtNavMesh* NavMeshSettings::GetNavMesh() const
{
    NavMesh* mesh = m_NavMesh.Dereference();
    return mesh != nullptr ? mesh->GetNavMesh() : nullptr;
}

// False tells the caller that no link took the value, either for want of a mesh or because the
// mesh refused the reference.
bool NavMeshSettings::SetLinkUserId(NavPolyRef reference, UInt32 value)
{
    dtNavMesh* mesh = GetNavMesh();
    return mesh != nullptr && NavStatusSucceeded(mesh->setOffMeshLinkUserId(reference, value));
}

void NavMeshSettings::SetLinkCostOverride(NavPolyRef reference, float cost)
{
    if (dtNavMesh* mesh = GetNavMesh())
        mesh->setOffMeshLinkCostOverride(reference, cost);
}

void NavMeshSettings::SetLinkActive(NavPolyRef reference, bool active)
{
    if (dtNavMesh* mesh = GetNavMesh())
        mesh->setOffMeshLinkActive(reference, active);
}

// The cast is unchecked, so the slot must hold nothing but a NavMeshSettings.
NavMeshSettings* GetNavMeshSettings() { return static_cast<NavMeshSettings*>(GetManagerPtrFromContext(kNavMeshSettingsSlot)); }
