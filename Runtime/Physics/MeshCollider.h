#pragma once
// MeshCollider (class 64): a convex or triangle-mesh shape from a Mesh. An
// unscaled collider uses the Mesh's shared collision data (not owned); a
// scaled one, or one whose Mesh marked its shared data stale, cooks a private
// kit mesh with the scale baked in and releases it itself. The collider sits
// in its Mesh's collider list so that deleting the Mesh releases its shape.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Scene/ObjectUserList.h"

class Mesh;
class PhysicsMesh;
class Transform;

// The kit mesh flag that smooths sphere contacts.
constexpr uint32_t kMeshColliderSmoothSphereFlag = 1;

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider, kMeshColliderClassID)
public:
    MeshCollider(MemLabelId label, int mode);
    // Leaves the Mesh's collider list first.
    ~MeshCollider() override;

    void PostLoad(int mode) override;
    // Takes the MeshFilter's mesh when none is set; not convex, not smooth.
    void Reset() override;
    // "OnDidModifyMeshDelete" for class 64 and the unused-asset shortcut.
    static void InitializeClass();
    static void CleanupClass();

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void ReCreate() override;
    void TransformChanged(int flags) override;

    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const;
    SInt32 GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);
    // True when the kit mesh in use is the Mesh's shared collision data.
    bool UsesSharedData() const { return m_SharedData; }
    SInt32 GetMeshInUse() const { return m_MeshInUse; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    NamedPPtr<"PPtr<Mesh>"> m_Mesh;

private:
    // A convex or triangle-mesh shape over kitMesh, finished by the base.
    void CreateShape(PhysicsMesh* kitMesh, Rigidbody* ignore);
    void LeaveMeshList();

    bool m_SharedData = false;
    SInt32 m_MeshInUse = 0;
    // Membership in the Mesh's collider user list.
    ObjectUserLink m_MeshLink;
};

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

// Also installs the unused-asset walk's shortcut for class 64 (its game
// object, material and mesh), removed again at class clean-up.
void RegisterMeshColliderClass();
