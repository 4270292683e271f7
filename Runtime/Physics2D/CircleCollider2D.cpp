/*
 * Turns a radius and a centre into one Box2D circle fixture and keeps both values within what
 * Box2D can take. ContextualReset and the setters pass new values through CheckConsistency. The
 * setters then go on to the base class's Recreate, which destroys the old fixture and comes back
 * through Create. Create reads the fields and the transform afresh, so a field written directly
 * has no effect on the fixture until the next rebuild.
 */
#include "Runtime/Physics2D/CircleCollider2D.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"

namespace circlecollider2d
{
// A NaN radius becomes the smallest one.
float ClampRadius(float radius)
{
    // The test is negated because a comparison with NaN is false: `radius < min` would let NaN
    // through.
    if (!(radius >= kCircleCollider2DMinRadius))
        return kCircleCollider2DMinRadius;
    return std::min(radius, kCircleCollider2DMaxRadius);
}
} // namespace circlecollider2d

using namespace circlecollider2d;

CircleCollider2D::CircleCollider2D(MemLabelId label, int mode) : Super(label, mode) {}
CircleCollider2D::~CircleCollider2D() {}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector2f();
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = ClampRadius(m_Radius);
    if (!std::isfinite(m_Center.x) || !std::isfinite(m_Center.y))
        m_Center = Vector2f();
}

void CircleCollider2D::ContextualReset()
{
    AABB bounds;
    if (!CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
    {
        Reset();
        return;
    }
    m_Radius = ClampRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.y));
    m_Center = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
    CheckConsistency();
}

void CircleCollider2D::Create(Rigidbody2D* ignored)
{
    Matrix4x4f matrix;
    b2Body* body = FindAttachedBody(ignored, matrix);
    if (body == nullptr)
        return;
    Vector3f center = matrix.MultiplyPoint3(Vector3f(m_Center.x, m_Center.y, 0.0f));
    if (!std::isfinite(center.x) || !std::isfinite(center.y))
        center = Vector3f();
    Vector3f scale = GetGameObject()->QueryComponent<Transform>()->GetLossyScale();
    b2CircleShape shape;
    shape.m_p.Set(center.x, center.y);
    // Clamped again after scaling, since a zero scale would give a zero radius. Radius 0.5 with
    // world scale (2, -3) gives 0.5 * 3 = 1.5.
    shape.m_radius = ClampRadius(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(def, body);
}

void CircleCollider2D::SetRadius(float radius)
{
    m_Radius = radius;
    CheckConsistency();
    Recreate(true, nullptr);
}

void CircleCollider2D::SetCenter(const Vector2f& center)
{
    m_Center = center;
    CheckConsistency();
    Recreate(true, nullptr);
}

IMPLEMENT_OBJECT_CLASS(CircleCollider2D)
