/*
 * Turns the local points in m_Points into Box2D edge fixtures on the body the collider is attached
 * to. Reset, ContextualReset and SetPoints change the points; Create reads them, moves them into
 * body space, welds near neighbours and hands the remaining segments to CreateFixtures. Bad input
 * ends Create early with no fixture rather than a partial line.
 */
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace edgecollider2d
{
// Squared distance under which a point welds onto the last kept one.
constexpr float kEdgeWeldSquared = 5.0249997e-5f;
// Narrower bounds give the Reset line in the smart reset.
constexpr float kMinFitExtent = 5.0249997e-5f;
} // namespace edgecollider2d

using namespace edgecollider2d;

EdgeCollider2D::EdgeCollider2D(MemLabelId label, int mode) : Super(label, mode), m_Points(kMemPhysics)
{
}

EdgeCollider2D::~EdgeCollider2D() {}

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::ContextualReset()
{
    AABB bounds;
    if (!CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
        return;
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    // The negated test also catches a NaN extent, which a plain less-than would let through to
    // SetPoints.
    if (!(e.x >= kMinFitExtent))
    {
        Reset();
        return;
    }
    // m_Extent is a half size, so a centre of (2, 1) with an x extent of 3 gives the line from
    // (-1, 1) to (5, 1).
    const Vector2f points[2] = {Vector2f(c.x - e.x, c.y), Vector2f(c.x + e.x, c.y)};
    SetPoints(points, 2);
}

void EdgeCollider2D::Create(Rigidbody2D* ignored)
{
    if (m_Points.size() < 2)
        return;
    Matrix4x4f matrix;
    b2Body* body = FindAttachedBody(ignored, matrix);
    if (body == nullptr)
        return;

    // Each point is compared with the last kept one, not with its direct predecessor, so closely
    // spaced points cannot all vanish. With x at 0, 0.005 and 0.010 the second is dropped (squared
    // distance 0.000025), while the third is 0.010 from the first (0.0001) and stays.
    dynamic_array<Vector2f> kept(kMemTempAlloc);
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        Vector3f p = matrix.MultiplyPoint3(Vector3f(point.x, point.y, 0.0f));
        // A non-finite point would reach Box2D's asserts: the line is not built.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        Vector2f q(p.x, p.y);
        if (!kept.empty() && SqrMagnitude(q - kept.back()) <= kEdgeWeldSquared)
            continue;
        kept.push_back(q);
    }
    if (kept.size() < 2)
        return;

    // One two-sided segment per fixture: bodies collide from either side.
    dynamic_array<b2EdgeShape> segments(kMemTempAlloc);
    dynamic_array<const b2Shape*> shapes(kMemTempAlloc);
    // Sized once before any address is taken: shapes points into this array, so growing it later
    // would leave those pointers dangling. Four kept points give three segments.
    segments.resize(kept.size() - 1);
    shapes.reserve(segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
    {
        segments[i].SetTwoSided(b2Vec2(kept[i].x, kept[i].y), b2Vec2(kept[i + 1].x, kept[i + 1].y));
        shapes.push_back(&segments[i]);
    }
    b2FixtureDef def;
    // The temporary shapes may die on return because Box2D clones a shape when it creates a
    // fixture from it.
    CreateFixtures(def, body, shapes.data(), static_cast<int>(shapes.size()));
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int n)
{
    if (points == nullptr || n < 2)
        return false;
    // The check above runs first, so a refused call leaves the old points and their fixtures as
    // they were.
    m_Points.assign(points, points + n);
    Recreate(true, nullptr);
    return true;
}

IMPLEMENT_OBJECT_CLASS(EdgeCollider2D)
