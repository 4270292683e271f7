/*
 * Turns polygon outlines into Box2D fixtures and supplies default outlines. Create takes the
 * outline from GetPolygon, has it cut into convex pieces in the attached body's frame, and passes
 * one shape per piece to CreateFixtures. Path edits go into m_Poly and then rebuild through
 * Recreate, while the two resets only replace m_Poly.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics2D/ConvexDecomposition.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace polygoncollider2d
{
// Null until a function is registered; ContextualReset then goes straight to the bounds.
Collider2DSpriteOutlineFunction s_SpriteOutline = nullptr;
constexpr float kTwoPi = 6.2831855f;
} // namespace polygoncollider2d

using namespace polygoncollider2d;

void SetCollider2DSpriteOutlineFunction(Collider2DSpriteOutlineFunction function)
{
    s_SpriteOutline = function;
}

void MakeRegularPolygon2D(int n, float rx, float ry, float cx, float cy, Polygon2D& out)
{
    out.SetPathCount(1);
    Polygon2D::Path path(kMemPhysics);
    // A negative n would turn into a huge size. With n of 0 or less the loop does not run and the
    // single path stays empty.
    path.reserve(n > 0 ? n : 0);
    float angle = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Sine for x and cosine for y put the first point at the top. With n 5 and radius 1 around
        // the origin, the second lies at 72 degrees, about (0.951, 0.309).
        path.push_back(Vector2f(cx + rx * std::sin(angle), cy + ry * std::cos(angle)));
        angle += kTwoPi / static_cast<float>(n);
    }
    out.SetPath(0, path);
}

PolygonColliderBase2D::PolygonColliderBase2D(MemLabelId label, int mode) : Super(label, mode) {}
PolygonColliderBase2D::~PolygonColliderBase2D() {}

void PolygonColliderBase2D::Create(Rigidbody2D* ignored)
{
    const Polygon2D& polygon = GetPolygon();
    // The count is tested first because GetPath(0) needs a path to exist.
    if (polygon.GetPathCount() == 0 || polygon.GetPath(0).size() < 3)
        return;
    Matrix4x4f matrix;
    b2Body* body = FindAttachedBody(ignored, matrix);
    if (body == nullptr)
        return;

    dynamic_array<dynamic_array<Vector2f>> pieces(kMemTempAlloc);
    DecomposePolygon2D(polygon, matrix, pieces);
    if (pieces.empty())
        return;
    dynamic_array<b2PolygonShape> shapes(kMemTempAlloc);
    dynamic_array<const b2Shape*> list(kMemTempAlloc);
    // Sized in full before the loop takes addresses: list points into this array, and growing it
    // later could move the shapes.
    shapes.resize(pieces.size());
    list.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // Each piece passed the convex test when it was made.
        SetValidPolygonShape(shapes[i], pieces[i].data(), static_cast<int>(pieces[i].size()));
        list.push_back(&shapes[i]);
    }
    b2FixtureDef def;
    // The shapes may be temporary, since Box2D clones a shape when it creates a fixture.
    CreateFixtures(def, body, list.data(), static_cast<int>(list.size()));
}

IMPLEMENT_ABSTRACT_OBJECT_CLASS(PolygonColliderBase2D)

PolygonCollider2D::PolygonCollider2D(MemLabelId label, int mode) : Super(label, mode) {}
PolygonCollider2D::~PolygonCollider2D() {}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    MakeRegularPolygon2D(5, 1.0f, 1.0f, 0.0f, 0.0f, m_Poly);
}

void PolygonCollider2D::ContextualReset()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && s_SpriteOutline != nullptr)
    {
        Polygon2D outline;
        // The outline is used only if it has a path; otherwise the bounds are tried.
        if (s_SpriteOutline(*gameObject, outline) && outline.GetPathCount() > 0)
        {
            m_Poly = outline;
            return;
        }
    }
    AABB bounds;
    if (CalculateLocalAABBFromRendererOrMesh(gameObject, bounds))
    {
        // The larger half extent becomes the radius for both axes, so the pentagon stays regular:
        // extents (2, 1) give radius 2.
        float r = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
        // Bounds with no size would collapse all five points into one; written this way, the test
        // also catches NaN.
        if (!(r > 0.0f))
            r = 1.0f;
        MakeRegularPolygon2D(5, r, r, bounds.m_Center.x, bounds.m_Center.y, m_Poly);
        return;
    }
    MakeRegularPolygon2D(5, 1.0f, 1.0f, 0.0f, 0.0f, m_Poly);
}

void PolygonCollider2D::SetPath(int index, const Vector2f* points, size_t count)
{
    m_Poly.SetPath(index, points, count);
    // Fixtures hold their own copies of the vertices, so an edited path has no effect on
    // collisions until they are rebuilt.
    Recreate(true, nullptr);
}

void PolygonCollider2D::SetPathCount(int count)
{
    m_Poly.SetPathCount(count);
    Recreate(true, nullptr);
}

IMPLEMENT_OBJECT_CLASS(PolygonCollider2D)
