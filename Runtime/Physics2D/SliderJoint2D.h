#pragma once
// SliderJoint2D (class 234): the connected body slides along an axis at
// m_Angle (degrees, in the own body's space) without turning, optionally
// driven by a motor and held within translation limits.
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/Physics2D/Joint2DRecords.h"

class SliderJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(SliderJoint2D, AnchoredJoint2D, 234)
public:
    SliderJoint2D(MemLabelId label, int mode);
    ~SliderJoint2D() override;

    // Angle 0, no motor (0, 10000), no limits (0, 0).
    void Reset() override;
    // Angle, motor and limits clamped; the upper limit at least the lower.
    void ClampSettings() override;
    void Create() override;
    void Destroy(bool keepReferenceAngle) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_Angle = 0.0f;
    bool m_UseMotor = false;
    JointMotor2D m_Motor;
    bool m_UseLimits = false;
    JointTranslationLimits2D m_TranslationLimits;
    JointReferenceAngle2D m_ReferenceAngle;
};

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
}
