/*
 * Keeps a physics capsule in step with a component's radius, full height, axis, centre and
 * transform scale. GetGlobalRadiusAndHeight converts the stored values into the radius and
 * cylinder length that the kit shape takes, and creation, the setters, bounds and the CCD skeleton
 * all use it. GetWorldMatrix supplies the unscaled placement for bounds and the relative pose,
 * while SetStaticPose applies the same position and rotation straight to the actor. Because the
 * cylinder length depends on the radius, code that sets both must set the radius first.
 */
#include "Runtime/Physics/CapsuleCollider.h"
#include <algorithm>
#include <cmath>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(CapsuleCollider)

namespace capsulecollider
{
// The sine and cosine of 45 degrees, half of the quarter turn, as a quaternion needs them.
constexpr float kHalfRoot2 = 0.70710677f;

// The kit's capsule runs along local y: a quarter turn puts it on x or z.
Quaternionf AxisTurn(int direction)
{
    // Turning about z lays local y along the x axis, and turning about x lays it along z. A
    // direction other than 0 or 2 leaves the capsule on y.
    if (direction == 0)
        return Quaternionf(0.0f, 0.0f, kHalfRoot2, kHalfRoot2);
    if (direction == 2)
        return Quaternionf(kHalfRoot2, 0.0f, 0.0f, kHalfRoot2);
    return Quaternionf::identity();
}

// Four triangles close the lower cap, eight form the side and four close the upper cap, over the
// ten points of CreateCCDSkeleton.
const UInt32 kTriangles[16 * 3] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                   3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
} // namespace capsulecollider



void RegisterCapsuleColliderClass() { DeclareClass<CapsuleCollider>(); }

CapsuleCollider::CapsuleCollider(MemLabelId label, int mode) : Collider(label, mode) {}

CapsuleCollider::~CapsuleCollider() = default;

void CapsuleCollider::PostLoad(int mode)
{
    if (GetShape() != nullptr)
    {
        // SetHeight has to follow SetRadius: the kit height has the diameter taken off, and
        // SetRadius pushes the radius alone. The direction is not sent through SetDirection, which
        // returns at once for an unchanged value.
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        TransformChanged(kColliderOwnSettingChanged);
    }
    Collider::PostLoad(mode);
}

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::ContextualReset()
{
    AABB bounds;
    if (GetGameObjectOrNull() != nullptr && CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
    {
        // The wider horizontal half extent becomes the radius: extents (0.3, 1, 0.5) give radius
        // 0.5 and height 2. The radius again goes first, so that the kit height is worked out from
        // the new one.
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void CapsuleCollider::GetGlobalRadiusAndHeight(float& radius, float& height) const
{
    const Transform* transform = physicsbody::TransformOf(*this);
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // A capsule's cross-section must stay round, so the larger of the two horizontal scales serves
    // for both.
    const float s = std::max(std::fabs(scale.x), std::fabs(scale.z));
    radius = std::max(m_Radius * s, physicsbody::kMinExtent);
    // The stored height includes both caps, so the scaled diameter comes off. With radius 0.5,
    // height 2 and scale (1, 3, 2) the radius is 1 and the cylinder 6 - 2 = 4. When the diameter
    // reaches the full height, the result is held at kMinExtent and the shape is nearly a sphere.
    height = std::max(std::max(std::fabs(m_Height * scale.y), physicsbody::kMinExtent) - 2.0f * m_Radius * s,
                      physicsbody::kMinExtent);
}

Matrix4x4f CapsuleCollider::GetWorldMatrix() const
{
    Matrix4x4f m;
    // The axis turn stands on the right so that it applies first, in the collider's own space,
    // before the world rotation. Without a transform the matrix stays as constructed.
    if (const Transform* transform = physicsbody::TransformOf(*this))
        m.SetTR(transform->TransformPoint(m_Center), transform->GetRotation() * capsulecollider::AxisTurn(m_Direction));
    return m;
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    if (GetShape() == nullptr)
        return;
    float kitRadius, kitHeight;
    GetGlobalRadiusAndHeight(kitRadius, kitHeight);
    GetShape()->setRadius(kitRadius);
    UpdateBodyMass();
    UpdateCCDSkeleton();
}

void CapsuleCollider::SetHeight(float height)
{
    if (height != m_Height)
        m_Height = height;
    if (GetShape() == nullptr)
        return;
    float kitRadius, kitHeight;
    GetGlobalRadiusAndHeight(kitRadius, kitHeight);
    GetShape()->setHeight(kitHeight);
    UpdateBodyMass();
    UpdateCCDSkeleton();
}

void CapsuleCollider::SetDirection(int direction)
{
    // Unlike the other setters, this one does nothing for an equal value.
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    if (GetShape() != nullptr)
        TransformChanged(kColliderOwnSettingChanged | kColliderPositionChanged | kColliderRotationChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    if (GetShape() != nullptr)
        TransformChanged(kColliderOwnSettingChanged | kColliderPositionChanged | kColliderRotationChanged);
}

void CapsuleCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    // Without a shape the base class supplies the bounds.
    if (GetShape() == nullptr)
        return Collider::GetBounds(center, extents);
    float radius, height;
    GetGlobalRadiusAndHeight(radius, height);
    const Matrix4x4f m = GetWorldMatrix();
    // The two cap centres in world space. The matrix carries no scale because radius and height
    // already contain it.
    const Vector3f a = m.MultiplyPoint3(Vector3f(0.0f, height * 0.5f, 0.0f));
    const Vector3f b = m.MultiplyPoint3(Vector3f(0.0f, -height * 0.5f, 0.0f));
    const Vector3f grow(radius, radius, radius);
    // A box around both cap centres, grown by the radius, encloses the capsule at any rotation.
    // Radius 0.5 and kit height 2 lying along x give extents (1.5, 0.5, 0.5).
    const Vector3f min = Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)) - grow;
    const Vector3f max = Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)) + grow;
    center = (min + max) * 0.5f;
    extents = (max - min) * 0.5f;
}

void CapsuleCollider::Create(Rigidbody* ignored)
{
    Cleanup();
    physics3d::ShapeDesc desc = physicsbody::DefaultShapeDesc(physics3d::ShapeType::Capsule);
    GetGlobalRadiusAndHeight(desc.radius, desc.height);
    FinalizeCreate(desc, true, ignored);
}

void CapsuleCollider::ScaleChanged()
{
    if (GetShape() == nullptr)
        return;
    float radius, height;
    GetGlobalRadiusAndHeight(radius, height);
    // Both values are pushed, since the x and z scales also alter the cylinder length through the
    // diameter.
    GetShape()->setRadius(radius);
    GetShape()->setHeight(height);
    UpdateCCDSkeleton();
}

bool CapsuleCollider::GetRelativePose(const Transform&, const Transform& bodyTransform, Matrix4x4f& out) const
{
    // The collider's transform parameter is not needed: GetWorldMatrix looks up the component's
    // own transform.
    return RelativePoseOf(GetWorldMatrix(), bodyTransform, out);
}

void CapsuleCollider::TransformChanged(int flags) { RePoseShape(flags); }

void CapsuleCollider::SetStaticPose()
{
    const Transform* transform = physicsbody::TransformOf(*this);
    if (GetShape() == nullptr || transform == nullptr)
        return;
    physics3d::Actor& actor = GetShape()->getActor();
    // Places the actor itself; the rotation product must stay the same as in GetWorldMatrix.
    actor.setGlobalPosition(physicsbody::ToKit(transform->TransformPoint(m_Center)));
    actor.setGlobalOrientationQuat(
        physicsbody::ToKit(transform->GetRotation() * capsulecollider::AxisTurn(m_Direction)));
}

physics3d::CCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float sizeFactor)
{
    float radius, height;
    GetGlobalRadiusAndHeight(radius, height);
    const float a = sizeFactor * radius, b = sizeFactor * height;
    // Point 0 is the lower tip, 1 to 4 the lower ring, 5 to 8 the upper ring and 9 the upper tip.
    // kTriangles indexes them in this order.
    const Vector3f points[10] = {Vector3f(0.0f, -a - b, 0.0f), Vector3f(-a, -b, 0.0f), Vector3f(0.0f, -b, -a),
                                 Vector3f(a, -b, 0.0f),        Vector3f(0.0f, -b, a),  Vector3f(-a, b, 0.0f),
                                 Vector3f(0.0f, b, -a),        Vector3f(a, b, 0.0f),   Vector3f(0.0f, b, a),
                                 Vector3f(0.0f, b + a, 0.0f)};
    return CreateSkeletonFromMesh(points, 10, capsulecollider::kTriangles, 16);
}
