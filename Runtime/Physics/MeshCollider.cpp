/*
 * Builds a collider's physics shape from a Mesh and manages the kit mesh beneath it. Create picks
 * the Mesh's shared collision data or cooks a private kit mesh, and m_SharedData records which, so
 * that Cleanup knows whether to release it. No pointer to the kit mesh is kept: Cleanup and
 * ReCreate read it back from the shape. Setters, loading and scale changes lead to Create, which
 * drops the old shape before building the next. m_MeshInUse holds the id Create last worked from.
 */
#include "Runtime/Physics/MeshCollider.h"
#include "Platform/Physics3D/Physics3D.h"
#include "Platform/Physics3D/Physics3DMesh.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/MeshCollisionData.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"

IMPLEMENT_OBJECT_CLASS(MeshCollider)

namespace meshcollider
{
void OnDidModifyMeshDeleteMessage(Object& receiver, int, MessageData&)
{
    // A shared kit mesh belongs to the Mesh, so the shape over it has to go when the Mesh does.
    static_cast<MeshCollider&>(receiver).Cleanup();
}

// Marks by instance id. An object reference added to this class needs its own line here, or the
// unused-asset walk could miss it.
void MarkDependencies(Object& object, GenericSlowGarbageCollector& collector)
{
    MeshCollider& collider = static_cast<MeshCollider&>(object);
    MarkObjectByID(collider.GetGameObjectInstanceID(), collector);
    MarkObjectByID(collider.m_Material.GetInstanceID(), collector);
    MarkObjectByID(collider.m_Mesh.GetInstanceID(), collector);
}

// Mesh lives in the mesh module: only its Object side is seen here.
Mesh* AsMesh(Object* object)
{
    // reinterpret_cast checks nothing, so the class id is tested first; an object of another class
    // gives null, just as a null pointer does.
    return object != nullptr && object->GetClassID() == kMeshClassID ? reinterpret_cast<Mesh*>(object) : nullptr;
}
// Correct only while Object sits at the very start of Mesh.
Object* AsObject(Mesh* mesh) { return reinterpret_cast<Object*>(mesh); }

// The module's physics meshes are the layer's meshes.
physics3d::TriangleMesh* AsTriangleMesh(PhysicsMesh* mesh) { return reinterpret_cast<physics3d::TriangleMesh*>(mesh); }
physics3d::ConvexMesh* AsConvexMesh(PhysicsMesh* mesh) { return reinterpret_cast<physics3d::ConvexMesh*>(mesh); }

PhysicsMesh* KitMeshOf(const physics3d::Shape& shape)
{
    const physics3d::ShapeDesc& desc = shape.desc();
    if (desc.type == physics3d::ShapeType::ConvexMesh)
        return reinterpret_cast<PhysicsMesh*>(desc.convexMesh);
    return reinterpret_cast<PhysicsMesh*>(desc.triangleMesh);
}

// The flag must tell how the mesh was cooked, since each kind has its own release call. A null
// mesh or an absent physics interface makes this a no-op.
void ReleaseKitMesh(PhysicsMesh* mesh, bool convex)
{
    IPhysics* physics = GetIPhysics();
    if (mesh == nullptr || physics == nullptr)
        return;
    if (convex)
        physics->ReleaseConvexMesh(mesh);
    else
        physics->ReleaseTriangleMesh(mesh);
}
} // namespace meshcollider

void RegisterMeshColliderClass() { DeclareClass<MeshCollider>(); }

void MeshCollider::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &meshcollider::OnDidModifyMeshDeleteMessage,
                           kMessageParameterNone);
    SetUnloadMarkDependenciesFunction(kClassID, &meshcollider::MarkDependencies);
}

void MeshCollider::CleanupClass() { SetUnloadMarkDependenciesFunction(kClassID, nullptr); }

MeshCollider::MeshCollider(MemLabelId label, int mode) : Super(label, mode), m_MeshLink(this) {}

MeshCollider::~MeshCollider()
{
    LeaveMeshList();
    // Needed at this level: from the base destructor a virtual call would no longer reach this
    // Cleanup, and a private kit mesh would stay unreleased.
    Cleanup();
}

Mesh* MeshCollider::GetSharedMesh() const { return meshcollider::AsMesh(m_Mesh); }

void MeshCollider::LeaveMeshList() { m_MeshLink.Clear(); }

void MeshCollider::SetSharedMesh(Mesh* mesh)
{
    const SInt32 id = mesh != nullptr ? meshcollider::AsObject(mesh)->GetInstanceID() : 0;
    // Compares with the mesh last built, not with m_Mesh, so PostLoad can pass in the freshly
    // loaded m_Mesh and still get a rebuild.
    if (id == m_MeshInUse)
        return;
    m_Mesh = meshcollider::AsObject(mesh);
    GameObject* go = GetGameObjectOrNull();
    if (go != nullptr && go->IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    if (convex == m_Convex)
        return;
    m_Convex = convex;
    // Without a shape the stored value is enough, as the next Create reads it.
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    if (smooth == m_SmoothSphereCollisions)
        return;
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::Create(Rigidbody* ignore)
{
    // Has to come before m_SharedData is rewritten below, because Cleanup uses the old value to
    // decide whether the old kit mesh is released.
    if (m_Shape != nullptr)
        Cleanup();
    Mesh* mesh = meshcollider::AsMesh(m_Mesh);
    if (mesh == nullptr)
    {
        m_MeshInUse = 0;
        return;
    }
    m_MeshInUse = m_Mesh.GetInstanceID();
    MeshServices& services = GetMeshServices();
    if (services.GetVertexCount(*mesh) == 0 || services.GetPrimitiveCount(*mesh) == 0)
        return;

    Matrix4x4f scaleMatrix;
    const TransformType scaleKind = physicsbody::TransformOf(*this)->CalculateScaleMatrix(scaleMatrix);
    MeshCollisionData* shared = services.GetCollisionData(*mesh);
    PhysicsMesh* kitMesh = nullptr;
    // Shared data is unscaled, so it serves only a collider without scale. With a scale of 2, or
    // with stale or absent shared data, a private mesh is cooked with scaleMatrix applied.
    if (scaleKind != kNoScaleTransform || shared == nullptr || shared->IsOutOfDate())
    {
        m_SharedData = false;
        if (IPhysics* physics = GetIPhysics())
            kitMesh = physics->CookAndCreateMesh(mesh, m_Convex ? kPhysicsConvexMesh : kPhysicsTriangleMesh,
                                                 scaleMatrix, static_cast<int>(scaleKind));
    }
    else
    {
        m_SharedData = true;
        kitMesh = m_Convex ? shared->GetSharedConvexMesh(mesh) : shared->GetSharedTriangleMesh(mesh);
    }
    if (kitMesh == nullptr)
        return;

    // Joined only once there is a kit mesh to build on; Cleanup leaves the list again.
    if (ObjectUserList* users = services.GetColliderUsers(*mesh))
        m_MeshLink.Set(*users);
    CreateShape(kitMesh, ignore);
    // A refused description leaves a private mesh nobody uses.
    if (m_Shape == nullptr && !m_SharedData)
        meshcollider::ReleaseKitMesh(kitMesh, m_Convex);
}

void MeshCollider::CreateShape(PhysicsMesh* kitMesh, Rigidbody* ignore)
{
    physics3d::ShapeDesc desc = physicsbody::DefaultShapeDesc(m_Convex ? physics3d::ShapeType::ConvexMesh
                                                                       : physics3d::ShapeType::TriangleMesh);
    if (m_Convex)
    {
        desc.convexMesh = meshcollider::AsConvexMesh(kitMesh);
    }
    else
    {
        desc.triangleMesh = meshcollider::AsTriangleMesh(kitMesh);
    }
    desc.meshFlags = m_SmoothSphereCollisions ? kMeshColliderSmoothSphereFlag : 0;
    FinalizeCreate(desc, true, ignore);
}

void MeshCollider::Cleanup()
{
    LeaveMeshList();
    if (m_Shape == nullptr)
        return;
    // The kind comes from the shape, not from m_Convex: SetConvex has already changed m_Convex
    // when Create gets here, while the kit mesh is still of the old kind.
    const bool convex = m_Shape->getType() == physics3d::ShapeType::ConvexMesh;
    // Fetched before the base drops the shape, which holds the only reference to it; released
    // afterwards, so that no live shape uses a freed mesh.
    PhysicsMesh* kitMesh = meshcollider::KitMeshOf(*m_Shape);
    Collider::Cleanup();
    if (!m_SharedData)
        meshcollider::ReleaseKitMesh(kitMesh, convex);
}

// Makes a new shape over the same kit mesh. It calls the base Cleanup because the override would
// release a private mesh and leave the Mesh's list. m_Convex must still match the old shape, since
// CreateShape picks the shape type from it.
void MeshCollider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    PhysicsMesh* kitMesh = meshcollider::KitMeshOf(*m_Shape);
    Collider::Cleanup();
    CreateShape(kitMesh, nullptr);
}

// Scale is baked into the kit mesh, so a new pose is not enough; the choice between shared and
// private data is made afresh.
void MeshCollider::ScaleChanged() { Create(nullptr); }

void MeshCollider::TransformChanged(int flags)
{
    if (m_Shape == nullptr)
    {
        Collider::TransformChanged(flags);
        GameObject* go = GetGameObjectOrNull();
        if (go != nullptr && go->IsActive() && m_Enabled)
            Create(nullptr);
        return;
    }
    RePoseShape(flags);
}

void MeshCollider::PostLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        const bool shapeConvex = m_Shape->getType() == physics3d::ShapeType::ConvexMesh;
        if (shapeConvex != m_Convex)
            Create(nullptr);
        // m_Shape is tested again because the Create above may have left none. If it did build
        // one, the loaded smooth flag is already in it and no second rebuild follows.
        const bool shapeSmooth = m_Shape != nullptr && (m_Shape->desc().meshFlags & kMeshColliderSmoothSphereFlag) != 0;
        if (m_Shape != nullptr && shapeSmooth != m_SmoothSphereCollisions)
            Create(nullptr);
        SetSharedMesh(GetSharedMesh());
    }
    Super::PostLoad(mode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    GameObject* go = GetGameObjectOrNull();
    if (go != nullptr && GetSharedMesh() == nullptr)
    {
        if (Component* filter = go->QueryComponent(kMeshFilterClassID))
        {
            Mesh* mesh = GetMeshServices().GetSharedMesh(*reinterpret_cast<MeshFilter*>(filter));
            m_Mesh = meshcollider::AsObject(mesh);
            const SInt32 id = m_Mesh.GetInstanceID();
            if (id != m_MeshInUse && go->IsActive())
                Create(nullptr);
        }
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}
