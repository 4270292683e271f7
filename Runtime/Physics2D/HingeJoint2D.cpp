/*
 * Builds a Box2D revolute joint from the hinge's settings, converting degrees to radians on the
 * way. Joint2D::Recreate drives it: Destroy(true) saves the old joint's reference angle, then
 * Create feeds it to the new one, so the limits keep their zero position across a rebuild.
 */
#include "Runtime/Physics2D/HingeJoint2D.h"
#include <algorithm>
#include <box2d/box2d.h>
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(HingeJoint2D)

HingeJoint2D::HingeJoint2D(MemLabelId label, int mode) : AnchoredJoint2D(label, mode) {}

HingeJoint2D::~HingeJoint2D() {}

void HingeJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_AngleLimits = JointAngleLimits2D();
}

void HingeJoint2D::ClampSettings()
{
    AnchoredJoint2D::ClampSettings();
    m_Motor.CheckConsistency();
    m_AngleLimits.CheckConsistency();
}

void HingeJoint2D::Create()
{
    b2RevoluteJointDef definition;
    if (!PrepareCreate(definition.localAnchorA, definition.localAnchorB))
        return;
    b2Body* bodyA = GetBody();
    b2Body* bodyB = GetConnectedBody();
    // ForCreation reads both bodies, so it runs only when both exist; FinishCreate reports a
    // missing one.
    if (bodyA != nullptr && bodyB != nullptr)
        definition.referenceAngle = m_ReferenceAngle.ForCreation(*bodyA, *bodyB);
    definition.enableLimit = m_UseLimits;
    // The solver wants the lower limit first.
    definition.lowerAngle = std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kJoint2DDegToRad;
    // Limits of 90 and -30 degrees arrive here as a lower angle of about -0.524 and an upper angle
    // of about 1.571 radians.
    definition.upperAngle = std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kJoint2DDegToRad;
    definition.enableMotor = m_UseMotor;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kJoint2DDegToRad;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    FinishCreate(definition);
}

void HingeJoint2D::Destroy(bool keepReferenceAngle)
{
    // The angle must be read before the base call frees the joint. The cast holds because Create
    // makes only revolute joints. With no joint or a final destroy, the angle is forgotten and the
    // next Create measures it from the bodies' current angles.
    if (keepReferenceAngle && m_Joint != nullptr)
        m_ReferenceAngle.Keep(static_cast<b2RevoluteJoint*>(m_Joint)->GetReferenceAngle());
    else
        m_ReferenceAngle.Forget();
    AnchoredJoint2D::Destroy(keepReferenceAngle);
}
