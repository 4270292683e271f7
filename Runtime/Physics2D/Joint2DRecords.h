#pragma once
// The settings records of the 2D joints (motor, angle and translation
// limits, suspension), their defaults and clamps, and the hinge's and
// slider's saved reference angle. Angles and motor speeds are degrees.
#include "Runtime/Core/Misc/BaseTypes.h"

class b2Body;

// Degrees to radians, as the joints convert angles and motor speeds.
constexpr float kJoint2DDegToRad = 0.017453292f;

// value clamped to [low, high]; a NaN becomes fallback (infinities clamp).
float ClampJoint2DValue(float value, float low, float high, float fallback);

struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;            // degrees per second
    float m_MaximumMotorForce = 10000.0f;

    // Speed [-1000000, 1000000], maximum force [0, 1000000].
    void CheckConsistency();
    static const char* GetTypeString() { return "JointMotor2D"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

struct JointAngleLimits2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;

    // Both [-1000000, 1000000]; the order is left as it is (the hinge sorts).
    void CheckConsistency();
    static const char* GetTypeString() { return "JointAngleLimit2D"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;

    // Both [-1000000, 1000000], then the upper at least the lower.
    void CheckConsistency();
    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

struct JointSuspension2D
{
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    float m_Angle = 90.0f; // of the suspension axis in the body's space

    // Damping ratio [0, 1], frequency [0, 1000000], angle [-1000000, 1000000].
    void CheckConsistency();
    static const char* GetTypeString() { return "JointSuspension2D"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DampingRatio, "m_DampingRatio");
        transfer.Transfer(m_Frequency, "m_Frequency");
        transfer.Transfer(m_Angle, "m_Angle");
    }
};

// The rest angle a hinge or slider keeps across re-creations (not
// serialized): kept when the joint is destroyed for a re-creation,
// forgotten when it is disabled, deactivated or reset.
struct JointReferenceAngle2D
{
    float angle = 0.0f; // radians
    UInt8 valid = 0;

    // The saved angle when valid, else bodyB's angle minus bodyA's.
    float ForCreation(const b2Body& bodyA, const b2Body& bodyB) const;
    void Keep(float referenceAngle) { angle = referenceAngle, valid = 1; }
    void Forget() { valid = 0; }
};
