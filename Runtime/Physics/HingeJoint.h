#pragma once
// Velmo::HingeJoint (class 59): the two bodies turn about one axis through
// the kit's revolute joint, with optional angle limits, a spring towards a
// target angle and a motor towards a target speed (degrees here, radians
// in the kit).
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/JointRecords.h"

namespace physics3d
{
struct RevoluteJointDesc;
}

namespace Velmo
{
class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint, kHingeJointClassID)
public:
    HingeJoint(MemLabelId label, int mode);
    ~HingeJoint() override;

    void SetEnableCollision(bool value) override;
    void Create() override;
    void ApplyChanges(int flags) override;

    // Each of min and max clamped into -360..360 (reporting "Joint limits for
    // hinge joint out of bounds. Limits need to be between -360 and 360
    // degrees."), then in radians, the two records exchanged when low > high.
    void ConvertLimits(JointLimits limits, physics3d::RevoluteJointDesc& desc) const;

    // The setters store, then CreateIfActive.
    void SetLimits(const JointLimits& limits);
    void SetSpring(const JointSpring& spring);
    void SetMotor(const JointMotor& motor);
    void SetUseLimits(bool value);
    void SetUseMotor(bool value);
    void SetUseSpring(bool value);
    const JointLimits& GetLimits() const { return m_Limits; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    bool m_UseMotor = false;
    bool m_UseSpring = false;
};

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    TransferJointHead(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring", 2048);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    TransferJointTail(transfer);
}
} // namespace Velmo

// Declares HingeJoint (59) with RegisterClassID.
void RegisterHingeJointClass();
