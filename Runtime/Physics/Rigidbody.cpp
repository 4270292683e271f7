#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/AnimatorMoveData.h"

IMPLEMENT_OBJECT_CLASS(Rigidbody)

void RegisterRigidbodyClass() { DeclareClass<Rigidbody>(); }

Rigidbody::Rigidbody(MemLabelId label, int mode) : Component(label, mode), m_DepthListNode(this) {}
Rigidbody::~Rigidbody() { ReleaseActor(false); }
void Rigidbody::InitializeClass() {}
void Rigidbody::PostLoad(int mode) { Component::PostLoad(mode); }
void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    if (!(m_Mass > kRigidbodyMinMass))
        m_Mass = kRigidbodyMinMass;
}
void Rigidbody::Reset() { Component::Reset(); }
void Rigidbody::SupportedMessagesDidChange(UInt32) {}
void Rigidbody::Deactivate(int) {}
void Rigidbody::Create(bool) {}
void Rigidbody::ReleaseActor(bool) { m_DepthListNode.RemoveFromList(); }
void Rigidbody::SyncPoseFromTransform() {}
void Rigidbody::UpdateMassDistribution() {}
void Rigidbody::UpdateInterpolationNode() {}
void Rigidbody::UpdateDepthList() {}
void Rigidbody::SetMass(float mass) { m_Mass = mass; }
float Rigidbody::GetMass() const { return m_Mass; }
void Rigidbody::SetDrag(float drag) { m_Drag = drag; }
void Rigidbody::SetAngularDrag(float drag) { m_AngularDrag = drag; }
void Rigidbody::SetIsKinematic(bool kinematic) { m_IsKinematic = kinematic; }
void Rigidbody::SetUseGravity(bool useGravity) { m_UseGravity = useGravity; }
void Rigidbody::SetConstraints(int constraints) { m_Constraints = constraints & 0x7e; }
void Rigidbody::SetCollisionDetectionMode(int mode) { m_CollisionDetection = mode; }
void Rigidbody::SetInterpolation(int mode) { m_Interpolate = UInt8(mode); }
void Rigidbody::SetDetectCollisions(bool) {}
bool Rigidbody::GetDetectCollisions() const { return true; }
Vector3f Rigidbody::GetVelocity() const { return Vector3f(0.0f, 0.0f, 0.0f); }
void Rigidbody::SetVelocity(const Vector3f&) {}
Vector3f Rigidbody::GetAngularVelocity() const { return Vector3f(0.0f, 0.0f, 0.0f); }
void Rigidbody::SetAngularVelocity(const Vector3f&) {}
void Rigidbody::AddForce(const Vector3f&, int) {}
void Rigidbody::AddRelativeForce(const Vector3f&, int) {}
void Rigidbody::AddTorque(const Vector3f&, int) {}
void Rigidbody::AddRelativeTorque(const Vector3f&, int) {}
Vector3f Rigidbody::GetPosition() const { return Vector3f(0.0f, 0.0f, 0.0f); }
Quaternionf Rigidbody::GetRotation() const { return Quaternionf::identity(); }
void Rigidbody::SetPosition(const Vector3f&) {}
void Rigidbody::SetRotation(const Quaternionf&) {}
void Rigidbody::MovePosition(const Vector3f&) {}
void Rigidbody::MoveRotation(const Quaternionf&) {}
bool Rigidbody::IsResting() const { return false; }
void Rigidbody::WakeUp() {}
void Rigidbody::Sleep() {}
void Rigidbody::TransformChanged(int) {}
void Rigidbody::ApplyRootMotion(AnimatorMoveData&) {}
void Rigidbody::MarkTeleported() {}
