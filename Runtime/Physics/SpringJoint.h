#pragma once
// Velmo::SpringJoint (class 145): holds its body at a distance from the
// connected body (or a world point) with a spring, over the kit's distance
// joint. The axis is not serialized for this class.
#include "Runtime/Physics/Joint.h"

namespace Velmo
{
class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint, Joint, kSpringJointClassID)
public:
    SpringJoint(MemLabelId label, int mode);
    ~SpringJoint() override;

    // The joint's, then minimum 0, maximum 0.5, spring 2, damper 0.2.
    void Reset() override;
    void SetEnableCollision(bool value) override;
    void Create() override;
    void ApplyChanges(int flags) override;

    // Store, then CreateIfActive (a live kit joint is reloaded).
    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    float m_Spring = 0.0f;
    float m_Damper = 0.0f;
};

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 2048);
    transfer.Transfer(m_Anchor, "m_Anchor", 2048);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", 2048);
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", 2048);
    transfer.Transfer(m_Spring, "m_Spring", 2048);
    transfer.Transfer(m_Damper, "m_Damper", 2048);
    transfer.Transfer(m_MinDistance, "m_MinDistance", 2048);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", 2048);
    TransferJointTail(transfer);
}
} // namespace Velmo

// Declares SpringJoint (145) with RegisterClassID.
void RegisterSpringJointClass();
