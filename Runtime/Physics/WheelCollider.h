/*
 * Declares the wheel component, its friction curve and the record of a ground contact. Settings
 * are kept as unscaled fields, which are serialized by Transfer and applied to the kit's shape by
 * Create or by the setters. The getters of those settings return the fields, while torque,
 * steering, speed and contact are answered by the shape and need one to exist.
 */
#pragma once
// WheelCollider (class 146): a ray-cast wheel with a suspension and two tire
// curves on the kit's wheel shape. It only ever sits on a Rigidbody's actor;
// every setter updates the live shape and wakes the body.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/JointRecords.h"  // JointSpring

class Transform;

// One tire force curve; equal only when all five values are.
struct WheelFrictionCurve
{
    // These defaults differ from what Reset assigns (values 20000 and 10000, stiffness 1). The
    // extremum slip must stay below the asymptote slip, or the wheel gets no shape.
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    // An exact comparison without tolerance. A NaN is unequal even to itself, so a curve holding
    // one never equals another.
    bool operator==(const WheelFrictionCurve& o) const
    {
        return extremumSlip == o.extremumSlip && extremumValue == o.extremumValue &&
               asymptoteSlip == o.asymptoteSlip && asymptoteValue == o.asymptoteValue &&
               stiffnessFactor == o.stiffnessFactor;
    }
    bool operator!=(const WheelFrictionCurve& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The strings are the names the values are stored under, so changing one cuts the link to
        // data already saved.
        transfer.Transfer(extremumSlip, "extremumSlip", 2048);
        transfer.Transfer(extremumValue, "extremumValue", 2048);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", 2048);
        transfer.Transfer(asymptoteValue, "asymptoteValue", 2048);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", 2048);
    }
};

// What the wheel touches now (GetGroundHit).
struct WheelHit
{
    // Stays null when there is no contact.
    Collider* collider = nullptr;
    Vector3f point, normal, forwardDir, sidewaysDir;
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
};

// Lower limit for the scaled radius, the scaled suspension distance and the mass that SetMass
// stores. It keeps the inverse mass at or below about 100000.
constexpr float kWheelMinimum = 1e-5f;

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider, kWheelColliderClassID)
public:
    WheelCollider(MemLabelId label, int mode);
    ~WheelCollider() override;

    // Pushes every loaded value into an existing shape, then the base.
    void PostLoad(int mode) override;
    void Reset() override;
    void ContextualReset() override;
    // Create gives the shape a fixed material index, and Transfer writes no material to match.
    bool SupportsMaterial() const override { return false; }

    // Replaces an existing shape and leaves none when no body is found, so check GetShape
    // afterwards.
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativePose(const Transform& collider, const Transform& body, Matrix4x4f& out) const override;
    void TransformChanged(int flags) override;
    void SetStaticPose() override;

    // What the shape receives: the field times the y scale, never negative or zero. GetRadius and
    // GetSuspensionDistance return the plain fields.
    float GetScaledRadius() const;
    float GetScaledSuspensionDistance() const;

    void SetCenter(const Vector3f& center);
    void SetRadius(float radius);
    void SetSuspensionDistance(float distance);
    void SetSuspensionSpring(const JointSpring& spring);
    void SetForwardFriction(const WheelFrictionCurve& curve);
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    // Values under kWheelMinimum are raised to it, so GetMass may return more than was passed in.
    void SetMass(float mass);
    // Live wheel controls (0 without a shape).
    void SetMotorTorque(float torque);
    void SetBrakeTorque(float torque);
    void SetSteerAngle(float degrees);
    float GetMotorTorque() const;
    float GetBrakeTorque() const;
    float GetSteerAngle() const;
    float GetRpm() const;
    bool IsGrounded() const;
    // Returns false and a cleared hit when there is no shape or nothing is touched.
    bool GetGroundHit(WheelHit& hit) const;

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    float GetMass() const { return m_Mass; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Public, so code can fill the fields before the component is attached. Once a shape exists,
    // use the setters, since a direct write doesn't reach it.
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius = 1.0f;
    float m_SuspensionDistance = 0.1f;
    float m_Mass = 1.0f;

private:
    // Does nothing without a shape, so callers need no check of their own.
    void WakeActor();
};

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // No material and no trigger: Component's fields, the wheel's, then enabled.
    Component::Transfer(transfer);
    // The order of these calls is the order of the stored fields, so a new field or a swap changes
    // the layout.
    transfer.Transfer(m_Center, "m_Center", 0x200000);
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 2048);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 2048);
    transfer.Transfer(m_Mass, "m_Mass", 2048);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    // Belongs to the base, but is written here because Collider's own Transfer is bypassed.
    transfer.Transfer(m_Enabled, "m_Enabled", 257);
    // Pads after the single bool so that whatever follows starts on an aligned position.
    transfer.Align();
}

void RegisterWheelColliderClass();
