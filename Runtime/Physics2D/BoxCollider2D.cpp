/*
 * Keeps a box as a size and a centre in the collider's local space and turns it into a Box2D
 * polygon on the attached body. The setters store the value, let CheckConsistency repair it, and
 * then call Recreate, so the simulation does not keep the old shape.
 */
#include "Runtime/Physics2D/BoxCollider2D.h"
#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace boxcollider2d
{
// Lower limit for each side: a size of 0 or -2 becomes 0.0001.
constexpr float kMinBoxSize = 0.0001f;
} // namespace boxcollider2d

using namespace boxcollider2d;

BoxCollider2D::BoxCollider2D(MemLabelId label, int mode) : Super(label, mode) {}
BoxCollider2D::~BoxCollider2D() {}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_Center = Vector2f();
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad component resets both: (infinity, 3) becomes (1, 1). The test comes first because
    // std::max would let infinity through.
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
        m_Size = Vector2f(1.0f, 1.0f);
    else
        m_Size = Vector2f(std::max(m_Size.x, kMinBoxSize), std::max(m_Size.y, kMinBoxSize));
    if (!std::isfinite(m_Center.x) || !std::isfinite(m_Center.y))
        m_Center = Vector2f();
}

void BoxCollider2D::ContextualReset()
{
    AABB bounds;
    if (!CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
    {
        Reset();
        return;
    }
    // Extents are half sizes: an extent of 0.5 gives a size of 1. The depth is dropped.
    m_Size = Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y);
    m_Center = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
    CheckConsistency();
}

void BoxCollider2D::Create(Rigidbody2D* ignored)
{
    Matrix4x4f matrix;
    b2Body* body = FindAttachedBody(ignored, matrix);
    if (body == nullptr)
        return;
    const float w = 0.5f * m_Size.x, h = 0.5f * m_Size.y;
    const Vector2f local[4] = {Vector2f(m_Center.x - w, m_Center.y - h), Vector2f(m_Center.x + w, m_Center.y - h),
                               Vector2f(m_Center.x + w, m_Center.y + h), Vector2f(m_Center.x - w, m_Center.y + h)};
    Vector2f corners[4];
    for (int i = 0; i < 4; ++i)
    {
        // Each corner goes through the matrix, so the box may come out turned.
        Vector3f p = matrix.MultiplyPoint3(Vector3f(local[i].x, local[i].y, 0.0f));
        corners[i] = Vector2f(p.x, p.y);
    }
    b2PolygonShape shape;
    if (!SetValidPolygonShape(shape, corners, 4))
        return;
    b2FixtureDef def;
    // Points at a local shape, so the definition must not outlive this call.
    def.shape = &shape;
    CreateFixtures(def, body);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    m_Size = size;
    CheckConsistency();
    Recreate(true, nullptr);
}

void BoxCollider2D::SetCenter(const Vector2f& center)
{
    m_Center = center;
    CheckConsistency();
    Recreate(true, nullptr);
}

IMPLEMENT_OBJECT_CLASS(BoxCollider2D)
