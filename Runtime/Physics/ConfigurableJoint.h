#pragma once
// Velmo::ConfigurableJoint (class 153): every motion, limit, drive, target
// and projection setting of the kit's six-degree-of-freedom joint. Motions:
// 0 locked, 1 limited, 2 free. Angles are degrees here.
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/JointRecords.h"

namespace physics3d
{
struct D6JointDesc;
}

namespace Velmo
{
class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, kConfigurableJointClassID)
public:
    ConfigurableJoint(MemLabelId label, int mode);
    ~ConfigurableJoint() override;

    // The joint's, then every motion free, limits zero, drives off with the
    // largest force, projection none (0.1, 5 degrees), secondary axis (0, 1, 0).
    void Reset() override;
    void SetEnableCollision(bool value) override;
    // Axis and secondary axis, in world space as they are when configured so.
    void GetGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    // FillDesc, then CreateOrReload.
    void Create() override;
    void ApplyChanges(int flags) override;
    // Store, then re-derive the axes (save, frames with 1, load).
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // The kit defaults, a simulating kit joint's saved state, then the fields.
    void FillDesc(physics3d::D6JointDesc& desc);
    // SetupJointDesc (own slot 1 with swapped bodies, frames exchanged then),
    // then load into the kit joint (a broken one is made anew) or create.
    void CreateOrReload(physics3d::D6JointDesc& desc);

    // Store, then CreateIfActive.
    void SetXMotion(int motion);
    void SetYMotion(int motion);
    void SetZMotion(int motion);
    void SetAngularXMotion(int motion);
    void SetAngularYMotion(int motion);
    void SetAngularZMotion(int motion);
    void SetConfiguredInWorldSpace(bool value);
    void SetSwapBodies(bool value);
    Vector3f GetSecondaryAxis() const { return m_SecondaryAxis; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    SInt32 m_XMotion = 0, m_YMotion = 0, m_ZMotion = 0;
    SInt32 m_AngularXMotion = 0, m_AngularYMotion = 0, m_AngularZMotion = 0;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive;
    JointDrive m_YDrive;
    JointDrive m_ZDrive;
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_SlerpDrive;
    SInt32 m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.0f;
    float m_ProjectionAngle = 0.0f; // degrees
    SInt32 m_RotationDriveMode = 0; // 0 angular X and YZ drives, 1 slerp drive
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;
    Vector3f m_TargetPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_TargetVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_TargetRotation = Quaternionf::identity();
    Vector3f m_SecondaryAxis = Vector3f(0.0f, 0.0f, 0.0f);
};

template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    TransferJointHead(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    transfer.Transfer(m_LinearLimit, "m_LinearLimit");
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    transfer.Align();
    TransferJointTail(transfer);
}
} // namespace Velmo

// Declares ConfigurableJoint (153) with RegisterClassID.
void RegisterConfigurableJointClass();
