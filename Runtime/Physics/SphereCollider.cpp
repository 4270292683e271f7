#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(SphereCollider)

void RegisterSphereColliderClass() { DeclareClass<SphereCollider>(); }

SphereCollider::SphereCollider(MemLabelId label, int mode) : Collider(label, mode) {}
SphereCollider::~SphereCollider() { Cleanup(); }
void SphereCollider::PostLoad(int mode) { Collider::PostLoad(mode); }
void SphereCollider::Reset() { Collider::Reset(); }
void SphereCollider::ContextualReset() {}
void SphereCollider::Create(Rigidbody*) {}
void SphereCollider::ScaleChanged() {}
bool SphereCollider::GetRelativePose(const Transform& c, const Transform& b, Matrix4x4f& out) const { return Collider::GetRelativePose(c, b, out); }
void SphereCollider::TransformChanged(int flags) { Collider::TransformChanged(flags); }
void SphereCollider::SetStaticPose() {}
physics3d::CCDSkeleton* SphereCollider::CreateCCDSkeleton(float) { return nullptr; }
void SphereCollider::GetBounds(Vector3f& center, Vector3f& extents) const { Collider::GetBounds(center, extents); }
float SphereCollider::GetScaledRadius() const { return m_Radius; }
void SphereCollider::SetRadius(float radius) { m_Radius = radius; }
void SphereCollider::SetCenter(const Vector3f& center) { m_Center = center; }
