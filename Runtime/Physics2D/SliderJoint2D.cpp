/*
 * Builds a Box2D prismatic joint from the slider's settings. Create asks the base class for
 * anchors, converts degrees to radians and hands the definition to FinishCreate. Destroy stores or
 * forgets the reference angle, which the next Create reads back through ForCreation.
 */
#include "Runtime/Physics2D/SliderJoint2D.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(SliderJoint2D)

SliderJoint2D::SliderJoint2D(MemLabelId label, int mode) : AnchoredJoint2D(label, mode) {}

SliderJoint2D::~SliderJoint2D() {}

void SliderJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_Motor = JointMotor2D();
    m_UseLimits = false;
    m_TranslationLimits = JointTranslationLimits2D();
}

void SliderJoint2D::ClampSettings()
{
    AnchoredJoint2D::ClampSettings();
    m_Angle = ClampJoint2DValue(m_Angle, -1000000.0f, 1000000.0f, 0.0f);
    m_Motor.CheckConsistency();
    m_TranslationLimits.CheckConsistency();
}

void SliderJoint2D::Create()
{
    b2PrismaticJointDef definition;
    if (!PrepareCreate(definition.localAnchorA, definition.localAnchorB))
        return;
    b2Body* bodyA = GetBody();
    b2Body* bodyB = GetConnectedBody();
    // With either body missing, the definition keeps Box2D's default reference angle of 0.
    if (bodyA != nullptr && bodyB != nullptr)
        definition.referenceAngle = m_ReferenceAngle.ForCreation(*bodyA, *bodyB);
    const float angle = m_Angle * kJoint2DDegToRad;
    definition.localAxisA.Set(std::cos(angle), std::sin(angle));
    definition.enableLimit = m_UseLimits;
    // The pair is ordered here as well, so limits of 3 and 1 reach Box2D as 1 to 3.
    definition.lowerTranslation = std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    definition.upperTranslation = std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    definition.enableMotor = m_UseMotor;
    definition.maxMotorForce = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kJoint2DDegToRad;
    FinishCreate(definition);
}

void SliderJoint2D::Destroy(bool keepReferenceAngle)
{
    // The angle lives in the Box2D joint, so it is read before the base class tears down; with no
    // joint there is nothing to keep.
    if (keepReferenceAngle && m_Joint != nullptr)
        m_ReferenceAngle.Keep(static_cast<b2PrismaticJoint*>(m_Joint)->GetReferenceAngle());
    else
        m_ReferenceAngle.Forget();
    AnchoredJoint2D::Destroy(keepReferenceAngle);
}
