/*
 * Owns the cooked triangle and convex collision data of a mesh, each in an untyped field with a
 * flag that tells a cooked stream from a finished physics mesh. PostLoadThreaded cooks streams
 * into empty fields; PostLoad, or else the first request through GetOrCook, turns them into
 * meshes. A request that finds its field empty cooks the mesh directly. The physics module creates
 * and frees all of this data.
 */
#include "Runtime/Scene/MeshCollisionData.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Scene/PhysicsInterface.h"

namespace
{
void ReleaseSlot(void*& slot, bool& isStream, PhysicsMeshKind kind)
{
    if (slot == nullptr)
        return;
    // The fields are only ever set through the physics module, so it is there.
    IPhysics* physics = GetIPhysics();
    if (physics != nullptr)
    {
        // The flag must be right at this point, since it alone decides which type the untyped
        // pointer is cast to.
        if (isStream)
            physics->DeleteCookedStream(static_cast<CookedMeshStream*>(slot));
        else if (kind == kPhysicsTriangleMesh)
            physics->ReleaseTriangleMesh(static_cast<PhysicsMesh*>(slot));
        else
            physics->ReleaseConvexMesh(static_cast<PhysicsMesh*>(slot));
    }
    // With the field cleared, a second Release does nothing.
    slot = nullptr;
    isStream = false;
}

void WakeSlot(IPhysics& physics, void*& slot, bool& isStream, PhysicsMeshKind kind)
{
    if (slot == nullptr || !isStream)
        return;
    // Keeps the stream reachable while the field is overwritten with the new mesh; it is deleted
    // only after the mesh has been made from it. If that gives null, the field counts as empty and
    // GetOrCook cooks afresh.
    CookedMeshStream* stream = static_cast<CookedMeshStream*>(slot);
    slot = physics.CreatePhysicsMeshFromStream(*stream, kind);
    isStream = false;
    physics.DeleteCookedStream(stream);
}
} // namespace

void MeshCollisionData::Release()
{
    ReleaseSlot(m_Triangle, m_TriangleIsStream, kPhysicsTriangleMesh);
    ReleaseSlot(m_Convex, m_ConvexIsStream, kPhysicsConvexMesh);
}

void MeshCollisionData::MarkOutOfDate()
{
    // Empty fields need no mark, as there is no earlier result that could be stale.
    if (m_Triangle != nullptr || m_Convex != nullptr)
        m_OutOfDate = 1;
}

PhysicsMesh* MeshCollisionData::GetOrCook(Mesh* mesh, int kind)
{
    // References, so that waking and cooking below write straight to the members.
    void*& slot = kind == kPhysicsTriangleMesh ? m_Triangle : m_Convex;
    bool& isStream = kind == kPhysicsTriangleMesh ? m_TriangleIsStream : m_ConvexIsStream;
    IPhysics* physics = GetIPhysics();
    // A stream not woken yet is turned into its mesh rather than cooked again.
    if (physics != nullptr)
        WakeSlot(*physics, slot, isStream, static_cast<PhysicsMeshKind>(kind));
    if (slot != nullptr || physics == nullptr)
        return static_cast<PhysicsMesh*>(slot);
    const Matrix4x4f identity;
    slot = physics->CookAndCreateMesh(mesh, static_cast<PhysicsMeshKind>(kind), identity, 0);
    // A failed cook leaves the field null, so the next request tries again.
    return static_cast<PhysicsMesh*>(slot);
}

PhysicsMesh* MeshCollisionData::GetSharedTriangleMesh(Mesh* mesh) { return GetOrCook(mesh, kPhysicsTriangleMesh); }
PhysicsMesh* MeshCollisionData::GetSharedConvexMesh(Mesh* mesh) { return GetOrCook(mesh, kPhysicsConvexMesh); }

void MeshCollisionData::PostLoadThreaded(Mesh* mesh, int meshUsageFlags)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // Only into empty fields: whatever is there already stays and nothing leaks.
    if ((meshUsageFlags & kMeshUsagePrecookTriangle) && m_Triangle == nullptr)
    {
        m_Triangle = physics->CookMeshToStream(mesh, kPhysicsTriangleMesh);
        // Follows the result: after a failed cook the field stays null and is not marked as a
        // stream.
        m_TriangleIsStream = m_Triangle != nullptr;
    }
    if ((meshUsageFlags & kMeshUsagePrecookConvex) && m_Convex == nullptr)
    {
        m_Convex = physics->CookMeshToStream(mesh, kPhysicsConvexMesh);
        m_ConvexIsStream = m_Convex != nullptr;
    }
}

void MeshCollisionData::PostLoad(int mode)
{
    // With data present, mode 0 only marks it, mode 2 marks it and wakes the streams, and mode 3
    // wakes them without the mark.
    if ((m_Triangle != nullptr || m_Convex != nullptr) && (mode & 0x1) == 0)
        m_OutOfDate = 1;
    if ((mode & 0x2) == 0)
        return;
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    WakeSlot(*physics, m_Triangle, m_TriangleIsStream, kPhysicsTriangleMesh);
    WakeSlot(*physics, m_Convex, m_ConvexIsStream, kPhysicsConvexMesh);
}
