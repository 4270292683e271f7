/*
 * Switches a component between a baked link, named by m_DtPolyRef, and a run-time link, named by
 * m_RuntimeLinkRef. Most setters only store a value and raise m_NeedsUpdate; UpdatePerFrame later
 * sees the flag and has Rebuild remove the old run-time link and create a new one. Those per-frame
 * calls come from the manager, so the flag waits until the link is registered, which
 * m_ManagerIndex records. Edits to a baked link's activation and cost skip this path and reach the
 * mesh at once through NavMeshSettings.
 */
#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Navigation/MeshRuntime/NavMesh.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshOffMeshLinks.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"

IMPLEMENT_OBJECT_CLASS(OffMeshLink)

namespace offmeshlink
{
dtNavMesh* SceneMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings != nullptr ? settings->GetNavMesh() : nullptr;
}

float DistanceSq(const Vector3f& a, const float* b)
{
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return dx * dx + dy * dy + dz * dz;
}
} // namespace offmeshlink

OffMeshLink::OffMeshLink(MemLabelId label, int mode) : Behaviour(label, mode) {}

OffMeshLink::~OffMeshLink() { RemoveDynamicLink(true); }

void OffMeshLink::Register()
{
    if (m_ManagerIndex >= 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->AddLink(this, m_ManagerIndex);
}

// The index goes back to -1 even when the manager is already gone, so a second call does nothing
// and Register can work again.
void OffMeshLink::Unregister()
{
    if (m_ManagerIndex < 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->RemoveLink(m_ManagerIndex);
    m_ManagerIndex = -1;
}

void OffMeshLink::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    if (m_DtPolyRef == 0 || m_AutoUpdatePositions)
    {
        // The link is not built here; the first UpdatePerFrame after registration does it.
        m_NeedsUpdate = 1;
        Register();
        return;
    }
    // A baked link that stays where it was baked: nothing to build.
    m_NeedsUpdate = 0;
    RemoveDynamicLink(true);
    NavMeshSettings* settings = GetNavMeshSettings();
    // Taking ownership doubles as a test of the baked reference: if it fails, cost and activation
    // are left alone.
    if (settings != nullptr && settings->SetLinkUserId(m_DtPolyRef, uint32_t(GetInstanceID())))
    {
        settings->SetLinkCostOverride(m_DtPolyRef, m_CostOverride);
        settings->SetLinkActive(m_DtPolyRef, m_Activated);
    }
}

void OffMeshLink::ApplyBakedActivation()
{
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetLinkActive(m_DtPolyRef, m_Activated);
}

void OffMeshLink::AddToManager()
{
    if (m_DtPolyRef != 0)
        ApplyBakedActivation();
    else
        Rebuild();
}

void OffMeshLink::RemoveFromManager()
{
    if (m_DtPolyRef != 0)
        ApplyBakedActivation();
    RemoveDynamicLink(true);
}

// With unregister false the manager keeps calling UpdatePerFrame, which Rebuild and SetActivated
// need to bring the link back later. The reference is cleared even when there is no mesh to remove
// it from.
void OffMeshLink::RemoveDynamicLink(bool unregister)
{
    if (unregister)
        Unregister();
    if (m_RuntimeLinkRef != 0)
        if (dtNavMesh* mesh = offmeshlink::SceneMesh())
            mesh->removeOffMeshLink(m_RuntimeLinkRef);
    m_RuntimeLinkRef = 0;
}

void OffMeshLink::Rebuild()
{
    GameObject* gameObject = GetGameObjectOrNull();
    // Returning here leaves m_NeedsUpdate raised, so the rebuild is still due once the object is
    // active.
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // The baked link is switched off first, or agents would find it beside its run-time
    // replacement.
    if (NavMeshSettings* settings = GetNavMeshSettings())
        if (m_DtPolyRef != 0)
            settings->SetLinkActive(m_DtPolyRef, false);
    RemoveDynamicLink(false);
    CreateDynamicLink();
    m_NeedsUpdate = 0;
}

void OffMeshLink::CreateDynamicLink()
{
    // Registering comes before the checks, so a link that cannot be built yet still gets its
    // per-frame calls.
    Register();
    if (m_RuntimeLinkRef != 0 || !m_Activated || m_NavMeshLayer == kNotWalkableLayer)
        return;
    // The area indexes 32 costs and shifts a flag word: a layer past them gets no link.
    if (m_NavMeshLayer >= uint32_t(NavAreaCount))
        return;
    Transform* start = m_Start;
    Transform* end = m_End;
    dtNavMesh* mesh = offmeshlink::SceneMesh();
    if (start == nullptr || end == nullptr || mesh == nullptr)
        return;
    const Vector3f a = start->GetPosition(), b = end->GetPosition();
    // Passing the address of x hands over three floats, so x, y and z must lie next to each other.
    // The instance ID marks the owner, as it does for baked links in PostLoad.
    m_RuntimeLinkRef = mesh->addOffMeshLink(&a.x, &b.x, uint32_t(GetInstanceID()), m_BiDirectional, m_NavMeshLayer);
    if (m_RuntimeLinkRef != 0)
        mesh->setOffMeshLinkCostOverride(m_RuntimeLinkRef, m_CostOverride);
}

// Compares squared distances with the squared radius. With radius 0.5, an endpoint shifted by
// (0.3, 0, 0.4) gives about 0.25 against 0.25, the limit at which a rebuild is due. A missing
// transform counts as not moved.
bool OffMeshLink::EndpointsMoved() const
{
    const Transform* start = m_Start;
    const Transform* end = m_End;
    if (start == nullptr || end == nullptr)
        return false;
    dtNavMesh* mesh = offmeshlink::SceneMesh();
    const NavDynamicOffMeshLink* record =
        (m_RuntimeLinkRef != 0 && mesh != nullptr) ? mesh->dynamicLinkFromRef(m_RuntimeLinkRef) : nullptr;
    // No record means no live run-time link, so automatic updates try again each frame until one
    // can be built.
    if (record == nullptr)
        return true;
    const float r = record->link.radius;
    return offmeshlink::DistanceSq(start->GetPosition(), record->link.start) >= r * r ||
           offmeshlink::DistanceSq(end->GetPosition(), record->link.end) >= r * r;
}

void OffMeshLink::UpdatePerFrame()
{
    if (m_NeedsUpdate == 0)
    {
        if (!m_AutoUpdatePositions)
            return;
        m_NeedsUpdate = EndpointsMoved() ? 1 : 0;
        if (m_NeedsUpdate == 0)
            return;
    }
    Rebuild();
}

void OffMeshLink::SetActivated(bool activated)
{
    m_Activated = activated;
    if (m_DtPolyRef != 0 && !m_AutoUpdatePositions)
    {
        ApplyBakedActivation();
        return;
    }
    // Run-time links have no activation of their own: they go and come back.
    if (!activated)
        RemoveDynamicLink(false);
    // Raised when switching off too; the rebuild then finds m_Activated false and creates nothing.
    m_NeedsUpdate = 1;
}

void OffMeshLink::SetCostOverride(float cost)
{
    m_CostOverride = cost;
    NavMeshSettings* settings = GetNavMeshSettings();
    if (settings == nullptr)
        return;
    // The run-time link goes first because Rebuild has switched off the baked one by the time it
    // exists. With neither, the stored cost is applied when a link is created.
    if (m_RuntimeLinkRef != 0)
        settings->SetLinkCostOverride(m_RuntimeLinkRef, cost);
    else if (m_DtPolyRef != 0)
        settings->SetLinkCostOverride(m_DtPolyRef, cost);
}

void OffMeshLink::SetBiDirectional(bool value)
{
    m_BiDirectional = value;
    m_NeedsUpdate = 1;
}

void OffMeshLink::SetNavMeshLayer(uint32_t layer)
{
    m_NavMeshLayer = layer;
    m_NeedsUpdate = 1;
}

void OffMeshLink::SetAutoUpdatePositions(bool value)
{
    m_AutoUpdatePositions = value;
    if (value)
    {
        m_NeedsUpdate = 1;
        // A baked link loaded without automatic updates was never registered, so it has to join
        // the manager now to have its endpoints watched.
        if (IsAddedToManager())
            Register();
    }
}

void OffMeshLink::SetStartTransform(Transform* start)
{
    m_Start = start;
    m_NeedsUpdate = 1;
}

void OffMeshLink::SetEndTransform(Transform* end)
{
    m_End = end;
    m_NeedsUpdate = 1;
}
