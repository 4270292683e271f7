/*
 * Builds a Box2D wheel joint from the suspension and motor settings. Create fills the definition
 * and passes it to FinishCreate; UpdateStiffness then turns frequency and damping ratio into
 * spring values on the live joint, and does nothing while m_Joint is null.
 */
#include "Runtime/Physics2D/WheelJoint2D.h"
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(WheelJoint2D)

WheelJoint2D::WheelJoint2D(MemLabelId label, int mode) : AnchoredJoint2D(label, mode) {}

WheelJoint2D::~WheelJoint2D() {}

void WheelJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Suspension = JointSuspension2D();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
}

void WheelJoint2D::ClampSettings()
{
    AnchoredJoint2D::ClampSettings();
    m_Suspension.CheckConsistency();
    m_Motor.CheckConsistency();
}

void WheelJoint2D::Create()
{
    // A wheel needs a body to turn on.
    if (GetConnectedRigidBody() == nullptr)
        return;
    b2WheelJointDef definition;
    if (!PrepareCreate(definition.localAnchorA, definition.localAnchorB))
        return;
    // Degrees become radians: 90 gives pi / 2, so the axis is about (0, 1) in body A's frame.
    const float angle = m_Suspension.m_Angle / 360.0f * 2.0f * b2_pi;
    definition.localAxisA.Set(std::cos(angle), std::sin(angle));
    definition.enableMotor = m_UseMotor;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kJoint2DDegToRad;
    FinishCreate(definition);
    // The definition was given no stiffness or damping, so the spring is set on the finished
    // joint.
    UpdateStiffness();
}

void WheelJoint2D::UpdateStiffness()
{
    if (m_Joint == nullptr)
        return;
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(m_Joint);
    float stiffness = 0.0f, damping = 0.0f;
    b2LinearStiffness(stiffness, damping, m_Suspension.m_Frequency, m_Suspension.m_DampingRatio, joint->GetBodyA(),
                      joint->GetBodyB());
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
}
