#pragma once
// EdgeCollider2D (class 68): an open line of segments. Each segment is its
// own two-sided edge fixture, so bodies collide from both sides.
#include "Runtime/Physics2D/Collider2D.h"

class EdgeCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D, kEdgeCollider2DClassID)
public:
    EdgeCollider2D(MemLabelId label, int mode);
    ~EdgeCollider2D() override;

    // Points (-0.5, 0), (0.5, 0).
    void Reset() override;
    // A horizontal line across the renderer's or mesh's bounds; a flat
    // bounds gives the Reset points; without bounds nothing changes.
    void ContextualReset() override;
    // Points transformed into the body, each within 0.0071 of the last kept
    // one dropped; fewer than 2 kept points make no fixture.
    void Create(Rigidbody2D* ignored) override;

    // False when n < 2; else replaces the points and rebuilds.
    bool SetPoints(const Vector2f* points, int n);
    const dynamic_array<Vector2f>& GetPoints() const { return m_Points; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    dynamic_array<Vector2f> m_Points;
};

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}
