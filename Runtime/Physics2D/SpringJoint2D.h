#pragma once
// SpringJoint2D (class 231): a spring of rest length m_Distance between the
// anchors; frequency 0 makes it rigid. Its stiffness and damping follow the
// bodies' masses (UpdateStiffness).
#include "Runtime/Physics2D/AnchoredJoint2D.h"

class SpringJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(SpringJoint2D, AnchoredJoint2D, 231)
public:
    SpringJoint2D(MemLabelId label, int mode);
    ~SpringJoint2D() override;

    // Distance 1, damping ratio 0, frequency 1.
    void Reset() override;
    // Distance [0.005, 1000000], damping ratio [0, 1], frequency [0, 1000000].
    void ClampSettings() override;
    void Create() override;
    void UpdateStiffness() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_Distance = 1.0f;
    float m_DampingRatio = 0.0f;
    float m_Frequency = 1.0f; // hertz
};

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}
