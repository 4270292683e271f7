#pragma once
// HingeJoint2D (class 233): the two anchors stay together and the bodies
// turn about them, optionally driven by a motor and held within angle
// limits (degrees, sorted for the solver).
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/Physics2D/Joint2DRecords.h"

class HingeJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D, 233)
public:
    HingeJoint2D(MemLabelId label, int mode);
    ~HingeJoint2D() override;

    // No motor (0, 10000), no limits (0, 359).
    void Reset() override;
    // Motor and both angles clamped (JointMotor2D, JointAngleLimits2D).
    void ClampSettings() override;
    void Create() override;
    void Destroy(bool keepReferenceAngle) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointAngleLimits2D m_AngleLimits;
    JointReferenceAngle2D m_ReferenceAngle;
};

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}
