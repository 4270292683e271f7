#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(BoxCollider)

void RegisterBoxColliderClass() { DeclareClass<BoxCollider>(); }

BoxCollider::BoxCollider(MemLabelId label, int mode) : Collider(label, mode) {}
BoxCollider::~BoxCollider() { Cleanup(); }
void BoxCollider::PostLoad(int mode) { Collider::PostLoad(mode); }
void BoxCollider::Reset() { Collider::Reset(); }
void BoxCollider::ContextualReset() {}
void BoxCollider::Create(Rigidbody*) {}
void BoxCollider::ScaleChanged() {}
bool BoxCollider::GetRelativePose(const Transform& c, const Transform& b, Matrix4x4f& out) const { return Collider::GetRelativePose(c, b, out); }
void BoxCollider::TransformChanged(int flags) { Collider::TransformChanged(flags); }
void BoxCollider::SetStaticPose() {}
physics3d::CCDSkeleton* BoxCollider::CreateCCDSkeleton(float) { return nullptr; }
Vector3f BoxCollider::GetGlobalExtents() const { return m_Size * 0.5f; }
void BoxCollider::SetSize(const Vector3f& size) { m_Size = size; }
void BoxCollider::SetCenter(const Vector3f& center) { m_Center = center; }
