/*
 * Brings the joint settings into the ranges the joints accept and picks the rest angle for a new
 * joint. Each CheckConsistency builds a default record and passes its values as the replacements
 * for NaN, so the defaults are written only in the header.
 */
#include "Runtime/Physics2D/Joint2DRecords.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>

float ClampJoint2DValue(float value, float low, float high, float fallback)
{
    // std::clamp would return a NaN unchanged because its comparisons are all false, so it is
    // tested first. Low must not exceed high.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

void JointMotor2D::CheckConsistency()
{
    const JointMotor2D defaults;
    m_MotorSpeed = ClampJoint2DValue(m_MotorSpeed, -1000000.0f, 1000000.0f, defaults.m_MotorSpeed);
    m_MaximumMotorForce = ClampJoint2DValue(m_MaximumMotorForce, 0.0f, 1000000.0f, defaults.m_MaximumMotorForce);
}

void JointAngleLimits2D::CheckConsistency()
{
    const JointAngleLimits2D defaults;
    m_LowerAngle = ClampJoint2DValue(m_LowerAngle, -1000000.0f, 1000000.0f, defaults.m_LowerAngle);
    m_UpperAngle = ClampJoint2DValue(m_UpperAngle, -1000000.0f, 1000000.0f, defaults.m_UpperAngle);
}

void JointTranslationLimits2D::CheckConsistency()
{
    const JointTranslationLimits2D defaults;
    m_LowerTranslation = ClampJoint2DValue(m_LowerTranslation, -1000000.0f, 1000000.0f, defaults.m_LowerTranslation);
    m_UpperTranslation = ClampJoint2DValue(m_UpperTranslation, -1000000.0f, 1000000.0f, defaults.m_UpperTranslation);
    // Runs after both clamps, so it compares numbers that are in range: a lower of 5 with an upper
    // of 2 becomes 5 and 5.
    m_UpperTranslation = std::max(m_UpperTranslation, m_LowerTranslation);
}

void JointSuspension2D::CheckConsistency()
{
    const JointSuspension2D defaults;
    m_DampingRatio = ClampJoint2DValue(m_DampingRatio, 0.0f, 1.0f, defaults.m_DampingRatio);
    m_Frequency = ClampJoint2DValue(m_Frequency, 0.0f, 1000000.0f, defaults.m_Frequency);
    m_Angle = ClampJoint2DValue(m_Angle, -1000000.0f, 1000000.0f, defaults.m_Angle);
}

float JointReferenceAngle2D::ForCreation(const b2Body& bodyA, const b2Body& bodyB) const
{
    // With no saved angle, bodies at 0.5 and 1.2 radians give 0.7, making their current pose the
    // joint's zero.
    return valid ? angle : bodyB.GetAngle() - bodyA.GetAngle();
}
