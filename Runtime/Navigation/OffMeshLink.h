#pragma once
// OffMeshLink (class 191): joins two points of the navigation mesh that agents
// may travel between off the surface. With a baked reference it sets that
// link's owner, cost and activation; otherwise (or with automatic updates) it
// keeps a run-time link between its start and end transforms, rebuilt when
// they move by the link's radius or more. Main thread.
#include <cstdint>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scene/Behaviour.h"

class dtNavMesh;

class OffMeshLink : public Behaviour
{
    DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour, kOffMeshLinkClassID)
public:
    // Area 1 ("Not Walkable") never gets a run-time link.
    static constexpr uint32_t kNotWalkableLayer = 1;

    OffMeshLink(MemLabelId label, int mode);
    // Removes the run-time link and unregisters.
    ~OffMeshLink() override;

    void PostLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Called by the navigation manager.
    void UpdatePerFrame();
    void ForgetRuntimeLink() { m_RuntimeLinkRef = 0; }
    void MarkForUpdate()
    {
        m_RuntimeLinkRef = 0;
        m_NeedsUpdate = 1;
    }
    uint32_t GetRuntimeLinkRef() const { return m_RuntimeLinkRef; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }
    bool NeedsUpdate() const { return m_NeedsUpdate != 0; }

    // Setters store the field and bring the mesh's link in line.
    void SetActivated(bool activated);
    bool GetActivated() const { return m_Activated; }
    void SetCostOverride(float cost);
    float GetCostOverride() const { return m_CostOverride; }
    void SetBiDirectional(bool value);
    void SetNavMeshLayer(uint32_t layer);
    void SetAutoUpdatePositions(bool value);
    void SetStartTransform(Transform* start);
    void SetEndTransform(Transform* end);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    uint32_t m_NavMeshLayer = 0;
    bool m_AutoUpdatePositions = false;
    uint8_t m_NeedsUpdate = 0;
    uint32_t m_DtPolyRef = 0;
    float m_CostOverride = -1.0f;
    bool m_BiDirectional = true;
    bool m_Activated = true;

private:
    void Rebuild();
    void CreateDynamicLink();
    void RemoveDynamicLink(bool unregister);
    void Register();
    void Unregister();
    bool EndpointsMoved() const;
    void ApplyBakedActivation();

    uint32_t m_RuntimeLinkRef = 0;
    int m_ManagerIndex = -1;
};

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_DtPolyRef, "m_DtPolyRef", 1);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}
