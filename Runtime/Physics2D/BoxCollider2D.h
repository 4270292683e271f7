#pragma once
// BoxCollider2D (class 61): one four-corner polygon fixture of m_Size around
// m_Center.
#include "Runtime/Physics2D/Collider2D.h"

class BoxCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D, kBoxCollider2DClassID)
public:
    BoxCollider2D(MemLabelId label, int mode);
    ~BoxCollider2D() override;

    // Size (1, 1), center (0, 0).
    void Reset() override;
    // Non-finite size gives (1, 1), else each component at least 0.0001; a
    // non-finite center gives (0, 0).
    void CheckConsistency() override;
    // Fits the renderer's or mesh's bounds; without them the Reset values.
    void ContextualReset() override;
    // No fixture when IsValidConvexPolygon2D refuses the transformed corners.
    void Create(Rigidbody2D* ignored) override;

    const Vector2f& GetSize() const { return m_Size; }
    const Vector2f& GetCenter() const { return m_Center; }
    // Both store, make consistent and rebuild.
    void SetSize(const Vector2f& size);
    void SetCenter(const Vector2f& center);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    Vector2f m_Size{1.0f, 1.0f};
    Vector2f m_Center;
};

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}
