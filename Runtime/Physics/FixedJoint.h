#pragma once
// Velmo::FixedJoint (class 138): a six-degree-of-freedom kit joint with
// every motion locked.
#include "Runtime/Physics/Joint.h"

namespace Velmo
{
class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint, Joint, kFixedJointClassID)
public:
    FixedJoint(MemLabelId label, int mode);
    ~FixedJoint() override;

    void SetEnableCollision(bool value) override;
    void Create() override;
    void ApplyChanges(int flags) override;

    // Component fields, m_ConnectedBody, m_BreakForce, m_BreakTorque,
    // m_EnableCollision.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 2048);
    TransferJointTail(transfer);
}
} // namespace Velmo

// Declares FixedJoint (138) with RegisterClassID.
void RegisterFixedJointClass();
