#pragma once
// NavMeshSettings (class 196, a level manager in context slot 21): names the
// scene's NavMesh. Loading it builds that mesh's runtime and loads it into
// the navigation manager; with no mesh the manager unloads. Its class
// initialisation creates the manager (and the navigation hook). Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTileFormat.h"
#include "Runtime/Navigation/NavMeshAsset.h"

class dtNavMesh;

class NavMeshSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager, kNavMeshSettingsClassID)
public:
    NavMeshSettings(MemLabelId label, int mode);
    // Unloads the manager's mesh.
    ~NavMeshSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_NavMesh, "m_NavMesh");
    }

    NavMesh* GetNavMeshAsset() const { return m_NavMesh.Dereference(); }
    void SetNavMeshAsset(NavMesh* mesh) { m_NavMesh = mesh; }
    // The runtime mesh of m_NavMesh, or null.
    dtNavMesh* GetNavMesh() const;

    // Off-mesh link edits on the runtime mesh; false / nothing without one.
    bool SetLinkUserId(NavPolyRef reference, UInt32 value);
    void SetLinkCostOverride(NavPolyRef reference, float cost);
    void SetLinkActive(NavPolyRef reference, bool active);

private:
    PPtr<NavMesh> m_NavMesh;
};

// The settings in context slot 21, or null.
NavMeshSettings* GetNavMeshSettings();
