#include "Runtime/Physics/Collider.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/Rigidbody.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Collider)

void RegisterColliderClass() { DeclareClass<Collider>(); }

Collider::Collider(MemLabelId label, int mode) : Component(label, mode) {}
Collider::~Collider() { Cleanup(); }
void Collider::InitializeClass() {}
void Collider::PostLoad(int mode) { Component::PostLoad(mode); }
void Collider::Deactivate(int) { Cleanup(); }
void Collider::SupportedMessagesDidChange(UInt32 mask) { SetActorGroupFromMessages(mask); }
void Collider::SetEnabled(bool value) { m_Enabled = value; }
void Collider::SetIsTrigger(bool value) { m_IsTrigger = value; }
void Collider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    center = Vector3f(0.0f, 0.0f, 0.0f);
    extents = Vector3f(0.0f, 0.0f, 0.0f);
}
void Collider::Cleanup() { m_Shape = nullptr; }
void Collider::ReCreate() {}
bool Collider::GetRelativePose(const Transform&, const Transform&, Matrix4x4f& out) const
{
    out.SetIdentity();
    return true;
}
void Collider::TransformChanged(int) {}
void Collider::SetStaticPose() {}
physics3d::CCDSkeleton* Collider::CreateCCDSkeleton(float) { return nullptr; }
void Collider::CreateIfNeeded() {}
void Collider::CreateIgnoring(Rigidbody*) {}
void Collider::OnForceRecreate() {}
void Collider::SetMaterial(PhysicMaterial*) {}
PhysicMaterial* Collider::GetMaterial() const { return nullptr; }
int Collider::GetMaterialIndex() const { return 0; }
Rigidbody* Collider::GetAttachedRigidbody() const { return nullptr; }
bool Collider::Raycast(const Ray&, float, RaycastHit&) const { return false; }
void Collider::UpdateBodyMass() {}
void Collider::UpdateCCDSkeleton() {}
void Collider::SetActorGroupFromMessages(UInt32) {}
void Collider::SetLayerGroup() {}
Rigidbody* Collider::FindNewAttachedRigidbody(Rigidbody*) const { return nullptr; }
void Collider::FinalizeCreate(physics3d::ShapeDesc&, bool, Rigidbody*) {}
bool Collider::RelativePoseOf(const Matrix4x4f&, const Transform&, const Transform&, Matrix4x4f& out)
{
    out.SetIdentity();
    return true;
}
Matrix4x4f Collider::WorldMatrixAtCenter(const Transform&, const Vector3f&)
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
bool Collider::ComputePoseInBody(const Transform&, const Transform&, const Vector3f&, Matrix4x4f& out)
{
    out.SetIdentity();
    return true;
}
void Collider::SetStaticPoseFromTransform(const Vector3f&) {}
physics3d::CCDSkeleton* Collider::CreateSkeletonFromMesh(const Vector3f*, int, const UInt32*, int) { return nullptr; }
void Collider::RePoseShape(int) {}
