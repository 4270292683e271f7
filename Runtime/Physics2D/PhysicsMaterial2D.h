#pragma once
// PhysicsMaterial2D (class 62): friction and bounciness of the colliders that
// reference it. Colliders read both only when they create their fixtures, so
// editing a material leaves existing fixtures as they are.
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class PhysicsMaterial2D : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject, kPhysicsMaterial2DClassID)
public:
    static constexpr UInt32 kFieldFlags = 0x800;
    static constexpr float kMaxFriction = 100000.0f;

    PhysicsMaterial2D(MemLabelId label, int mode);
    ~PhysicsMaterial2D() override;

    // Friction 0.4, bounciness 0.
    void Reset() override;
    // Friction into [0, 100000], bounciness into [0, 1].
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    // Clamped as CheckConsistency does.
    void SetFriction(float friction);
    void SetBounciness(float bounciness);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    float m_Friction;
    float m_Bounciness;
};

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction", kFieldFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kFieldFlags);
}
