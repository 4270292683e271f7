#pragma once
// WheelJoint2D (class 235): the connected body (required: without one there
// is no joint) turns freely on a sprung suspension along m_Suspension's
// axis, optionally driven by a motor. Its suspension stiffness follows the
// bodies' masses (UpdateStiffness).
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/Physics2D/Joint2DRecords.h"

class WheelJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(WheelJoint2D, AnchoredJoint2D, 235)
public:
    WheelJoint2D(MemLabelId label, int mode);
    ~WheelJoint2D() override;

    // Suspension (0.7, 2, 90), no motor (0, 10000).
    void Reset() override;
    // Suspension and motor clamped (JointSuspension2D, JointMotor2D).
    void ClampSettings() override;
    void Create() override;
    void UpdateStiffness() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    JointSuspension2D m_Suspension;
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
};

template<class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}
