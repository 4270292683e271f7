#pragma once
// Velmo::CharacterJoint (class 144): a ball-and-socket joint for ragdoll
// limbs over the kit's six-degree-of-freedom joint: linear motions locked,
// a twist range about the axis and two swing cones (degrees here).
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/JointRecords.h"

namespace physics3d
{
struct D6JointDesc;
}

namespace Velmo
{
class CharacterJoint : public Joint
{
    DECLARE_OBJECT_CLASS(CharacterJoint, Joint, kCharacterJointClassID)
public:
    CharacterJoint(MemLabelId label, int mode);
    ~CharacterJoint() override;

    // The joint's, then swing axis (0, 1, 0), twist -20..70, swing 1 40,
    // swing 2 0, the rotation drive (0, 50, 5, 20).
    void Reset() override;
    // Twist limits into -180..180, swing limits into 0..180 (NaN: -180, 0).
    void CheckConsistency() override;
    void SetEnableCollision(bool value) override;
    // Axis and swing axis; also stores the configuration rotation.
    void GetGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void ApplyChanges(int flags) override;
    // Store, then ApplyChanges with 1.
    virtual void SetSwingAxis(const Vector3f& axis);

    // The reference rotation = rotation normalised (identity when shorter
    // than 1e-5); the kit joint's drive orientation follows it.
    void UpdateDriveTarget(const Quaternionf& rotation);

    // The setters store, then CreateIfActive.
    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    Vector3f GetSwingAxis() const { return m_SwingAxis; }
    Quaternionf GetConfigurationRotation() const { return m_ConfigurationRotation; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    Vector3f m_SwingAxis = Vector3f(0.0f, 1.0f, 0.0f);
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    // The rotation drive (not serialized; its type stays 0, so it is off).
    UInt8 m_RotationDriveType = 0;
    float m_RotationDriveSpring = 0.0f;
    float m_RotationDriveDamper = 0.0f;
    float m_RotationDriveMaximumForce = 0.0f;
    Quaternionf m_ReferenceRotation = Quaternionf::identity();
    Vector3f m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_ConfigurationRotation = Quaternionf::identity();

private:
    // The three angular motions limited again after a descriptor read back.
    static void LimitAngularMotions(physics3d::D6JointDesc& desc);
};

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    TransferJointHead(transfer);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferJointTail(transfer);
}
} // namespace Velmo

// Declares CharacterJoint (144) with RegisterClassID.
void RegisterCharacterJointClass();
