/*
 * Keeps a physics sphere shape in step with a stored radius and center. Create builds the shape,
 * and later radius or scale changes are written straight into it, always through GetScaledRadius.
 * Center and transform changes alter the shape's pose instead. The setters store their value first
 * and touch the shape only when there is one, so they also work before Create.
 */
#include "Runtime/Physics/SphereCollider.h"
#include <algorithm>
#include <cmath>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(SphereCollider)

namespace spherecollider
{
// Indices into the six points of CreateCCDSkeleton: four triangles fan around the bottom point 0,
// four around the top point 5. All wind so that their normals face outward; reordering the points
// breaks this.
const UInt32 kTriangles[8 * 3] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
} // namespace spherecollider

void RegisterSphereColliderClass() { DeclareClass<SphereCollider>(); }

SphereCollider::SphereCollider(MemLabelId label, int mode) : Collider(label, mode) {}

SphereCollider::~SphereCollider() = default;

void SphereCollider::PostLoad(int mode)
{
    // Passing the fields to their own setters looks idle, but the setters refresh a live shape
    // even when the value is unchanged.
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Collider::PostLoad(mode);
}

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::ContextualReset()
{
    AABB bounds;
    if (GetGameObjectOrNull() != nullptr && CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
    {
        // The largest half extent becomes the radius: extents (0.5, 1, 0.25) give 1. Using the
        // setters makes a live shape follow.
        SetRadius(std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z)));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

float SphereCollider::GetScaledRadius() const
{
    const Transform* transform = physicsbody::TransformOf(*this);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // Absolute values keep mirrored scales positive: radius 0.5 under scale (2, 1, -3) gives 1.5.
    const float largest = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    return std::max(std::fabs(m_Radius) * largest, physicsbody::kMinExtent);
}

void SphereCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    if (GetShape() == nullptr)
        return;
    GetShape()->setRadius(GetScaledRadius());
    UpdateBodyMass();
    UpdateCCDSkeleton();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    // The center is part of the shape's pose, not its geometry, so a change is reported as a move.
    if (GetShape() != nullptr)
        TransformChanged(kColliderOwnSettingChanged | kColliderPositionChanged | kColliderRotationChanged);
}

void SphereCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    const Transform* transform = physicsbody::TransformOf(*this);
    if (GetShape() == nullptr || transform == nullptr)
        return Collider::GetBounds(center, extents);
    const float radius = GetScaledRadius();
    center = transform->TransformPoint(m_Center);
    extents = Vector3f(radius, radius, radius);
}

void SphereCollider::Create(Rigidbody* ignored)
{
    // The old shape goes first, so Create can also rebuild.
    Cleanup();
    physics3d::ShapeDesc desc = physicsbody::DefaultShapeDesc(physics3d::ShapeType::Sphere);
    desc.radius = GetScaledRadius();
    FinalizeCreate(desc, true, ignored);
}

void SphereCollider::ScaleChanged()
{
    if (GetShape() == nullptr)
        return;
    GetShape()->setRadius(GetScaledRadius());
    UpdateCCDSkeleton();
}

bool SphereCollider::GetRelativePose(const Transform& colliderTransform, const Transform& bodyTransform,
                                     Matrix4x4f& out) const
{
    return ComputePoseInBody(colliderTransform, bodyTransform, m_Center, out);
}

void SphereCollider::TransformChanged(int flags) { RePoseShape(flags); }

void SphereCollider::SetStaticPose() { SetStaticPoseFromTransform(m_Center); }

physics3d::CCDSkeleton* SphereCollider::CreateCCDSkeleton(float sizeFactor)
{
    // The skeleton is an octahedron with its corners on the scaled sphere, shrunk or grown by
    // sizeFactor.
    const float a = sizeFactor * GetScaledRadius();
    const Vector3f points[6] = {Vector3f(0.0f, -a, 0.0f), Vector3f(-a, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -a),
                                Vector3f(a, 0.0f, 0.0f),  Vector3f(0.0f, 0.0f, a),  Vector3f(0.0f, a, 0.0f)};
    return CreateSkeletonFromMesh(points, 6, spherecollider::kTriangles, 8);
}
