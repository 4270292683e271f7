#pragma once
// DistanceJoint2D (class 232): keeps the two anchors m_Distance apart, or
// with m_MaxDistanceOnly at most m_Distance apart (closer is free).
#include "Runtime/Physics2D/AnchoredJoint2D.h"

class DistanceJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D, 232)
public:
    DistanceJoint2D(MemLabelId label, int mode);
    ~DistanceJoint2D() override;

    // Distance 1, not max-distance-only.
    void Reset() override;
    // Distance [0.005, 1000000].
    void ClampSettings() override;
    void Create() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_Distance = 1.0f;
    bool m_MaxDistanceOnly = false;
};

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
}
