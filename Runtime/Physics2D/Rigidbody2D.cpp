#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

// Placeholder bodies: the Box2D body and its behaviour follow.
IMPLEMENT_OBJECT_CLASS(Rigidbody2D)

void DeclareRigidbody2DClass() { DeclareClass<Rigidbody2D>(); }

Rigidbody2D::Rigidbody2D(MemLabelId label, int mode)
    : Component(label, mode), m_InterpolationNode(this), m_DepthNode(this)
{
    Reset();
}

Rigidbody2D::~Rigidbody2D() {}

void Rigidbody2D::InitializeClass() {}

void Rigidbody2D::Reset()
{
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = kDiscrete;
}

void Rigidbody2D::CheckConsistency() {}
void Rigidbody2D::PostLoad(int mode) { Component::PostLoad(mode); }
void Rigidbody2D::Deactivate(int) { DestroyBody(); }
b2Body* Rigidbody2D::CreateBody() { return m_Body; }
void Rigidbody2D::DestroyBody() {}
void Rigidbody2D::UpdateMassData() {}
void Rigidbody2D::SetMass(float mass) { m_Mass = mass; }
void Rigidbody2D::SetDrag(float drag) { m_LinearDrag = drag; }
void Rigidbody2D::SetAngularDrag(float drag) { m_AngularDrag = drag; }
void Rigidbody2D::SetGravityScale(float scale) { m_GravityScale = scale; }
void Rigidbody2D::SetFixedAngle(bool fixedAngle) { m_FixedAngle = fixedAngle; }
void Rigidbody2D::SetIsKinematic(bool kinematic) { m_IsKinematic = kinematic; }
void Rigidbody2D::SetInterpolation(UInt8 mode) { m_Interpolate = mode; }
void Rigidbody2D::SetSleepingMode(UInt8 mode) { m_SleepingMode = mode; }
void Rigidbody2D::SetCollisionDetection(UInt8 mode) { m_CollisionDetection = mode; }
void Rigidbody2D::RecreateColliders() {}
Vector2f Rigidbody2D::GetVelocity() const { return Vector2f(); }
void Rigidbody2D::SetVelocity(const Vector2f&) {}
float Rigidbody2D::GetAngularVelocity() const { return 0.0f; }
void Rigidbody2D::SetAngularVelocity(float) {}
Vector3f Rigidbody2D::GetBodyPosition() const { return Vector3f(); }
Quaternionf Rigidbody2D::GetBodyRotation() const { return Quaternionf::identity(); }
bool Rigidbody2D::IsResting() const { return false; }
bool Rigidbody2D::IsActive() const { return false; }
void Rigidbody2D::AddForce(const Vector2f&, int) {}
void Rigidbody2D::MoveRotation(float) {}
void Rigidbody2D::MovePosition(const Vector2f&) {}
void Rigidbody2D::RestoreVelocity() {}
void Rigidbody2D::RestoreAngularVelocity() {}
void Rigidbody2D::SavePose() {}
void Rigidbody2D::ResetBody() {}
void Rigidbody2D::WriteBodyPoseToTransform() {}
void Rigidbody2D::InterpolatePose(float, float) {}
void Rigidbody2D::TransformChanged(int) {}
void Rigidbody2D::ApplyRootMotion(AnimatorMoveData&) {}
Rigidbody2D* Rigidbody2D::FindAttachedRigidbody(GameObject*, Rigidbody2D*) { return nullptr; }
void Rigidbody2D::WriteTransformPose(const Vector3f&, const Quaternionf&) {}
void Rigidbody2D::SetBodyLinearVelocity(const Vector2f&) {}
void Rigidbody2D::SetBodyAngularVelocity(float) {}
void Rigidbody2D::RecreateAttachedJoints() {}
