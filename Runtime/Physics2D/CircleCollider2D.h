#pragma once
// CircleCollider2D (class 58): one circle fixture; the radius scales with
// the larger of the transform's |world scale| x and y.
#include "Runtime/Physics2D/Collider2D.h"

constexpr float kCircleCollider2DMinRadius = 0.0001f;
constexpr float kCircleCollider2DMaxRadius = 1000000.0f;

class CircleCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D, kCircleCollider2DClassID)
public:
    CircleCollider2D(MemLabelId label, int mode);
    ~CircleCollider2D() override;

    // Radius 0.5, center (0, 0).
    void Reset() override;
    // Radius clamped to [0.0001, 1000000]; a non-finite center gives (0, 0).
    void CheckConsistency() override;
    // Fits the renderer's or mesh's bounds; without them the Reset values.
    void ContextualReset() override;
    void Create(Rigidbody2D* ignored) override;

    float GetRadius() const { return m_Radius; }
    const Vector2f& GetCenter() const { return m_Center; }
    // Both store, make consistent and rebuild.
    void SetRadius(float radius);
    void SetCenter(const Vector2f& center);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_Radius = 0.5f;
    Vector2f m_Center;
};

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}
