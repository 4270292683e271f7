#pragma once
// PolygonColliderBase2D (class 69, abstract) builds fixtures from a
// Polygon2D: its paths are tessellated under the odd winding rule into
// convex pieces of at most 8 vertices, one fixture each.
// PolygonCollider2D (class 60) holds the paths (m_Poly).
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Physics2D/Collider2D.h"

class PolygonColliderBase2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(PolygonColliderBase2D, Collider2D, kPolygonColliderBase2DClassID)
public:
    PolygonColliderBase2D(MemLabelId label, int mode);
    ~PolygonColliderBase2D() override;

    // Nothing without a path or when the first path has fewer than 3 points;
    // else one fixture per convex piece (none when no piece survives).
    void Create(Rigidbody2D* ignored) override;
    // The outline to build from.
    virtual const Polygon2D& GetPolygon() const = 0;
};

class PolygonCollider2D : public PolygonColliderBase2D
{
    DECLARE_OBJECT_CLASS(PolygonCollider2D, PolygonColliderBase2D, kPolygonCollider2DClassID)
public:
    PolygonCollider2D(MemLabelId label, int mode);
    ~PolygonCollider2D() override;

    // A regular pentagon of radius 1 around the origin.
    void Reset() override;
    // The sprite outline when there is one; else a pentagon over the
    // renderer's or mesh's bounds; else the Reset pentagon.
    void ContextualReset() override;
    const Polygon2D& GetPolygon() const override { return m_Poly; }

    // Path edits rebuild the fixtures.
    void SetPath(int index, const Vector2f* points, size_t count);
    void SetPathCount(int count);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    Polygon2D m_Poly;
};

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Poly, "m_Poly");
}

// One path of n points around (cx, cy): point i at angle i * 2pi / n
// clockwise from straight up, (cx + rx sin a, cy + ry cos a).
void MakeRegularPolygon2D(int n, float rx, float ry, float cx, float cy, Polygon2D& out);

// Sprite outline of the game object's sprite renderer for the smart reset
// (detail 0.25, alpha tolerance 200, holes kept): true when it filled `out`
// with at least one path. Null until sprites exist.
typedef bool (*Collider2DSpriteOutlineFunction)(GameObject& gameObject, Polygon2D& out);
void SetCollider2DSpriteOutlineFunction(Collider2DSpriteOutlineFunction function);
