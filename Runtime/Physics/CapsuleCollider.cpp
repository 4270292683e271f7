#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(CapsuleCollider)

void RegisterCapsuleColliderClass() { DeclareClass<CapsuleCollider>(); }

CapsuleCollider::CapsuleCollider(MemLabelId label, int mode) : Collider(label, mode) {}
CapsuleCollider::~CapsuleCollider() { Cleanup(); }
void CapsuleCollider::PostLoad(int mode) { Collider::PostLoad(mode); }
void CapsuleCollider::Reset() { Collider::Reset(); }
void CapsuleCollider::ContextualReset() {}
void CapsuleCollider::Create(Rigidbody*) {}
void CapsuleCollider::ScaleChanged() {}
bool CapsuleCollider::GetRelativePose(const Transform& c, const Transform& b, Matrix4x4f& out) const { return Collider::GetRelativePose(c, b, out); }
void CapsuleCollider::TransformChanged(int flags) { Collider::TransformChanged(flags); }
void CapsuleCollider::SetStaticPose() {}
physics3d::CCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float) { return nullptr; }
void CapsuleCollider::GetBounds(Vector3f& center, Vector3f& extents) const { Collider::GetBounds(center, extents); }
void CapsuleCollider::GetGlobalRadiusAndHeight(float& radius, float& height) const
{
    radius = m_Radius;
    height = m_Height;
}
Matrix4x4f CapsuleCollider::GetWorldMatrix() const { return Matrix4x4f(); }
void CapsuleCollider::SetRadius(float radius) { m_Radius = radius; }
void CapsuleCollider::SetHeight(float height) { m_Height = height; }
void CapsuleCollider::SetDirection(int direction) { m_Direction = direction; }
void CapsuleCollider::SetCenter(const Vector3f& center) { m_Center = center; }
