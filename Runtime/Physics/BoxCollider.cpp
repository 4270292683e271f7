/*
 * Keeps a physics box shape in step with a component's size, centre and transform scale.
 * GetGlobalExtents turns the stored size into scaled half extents, and creation, size changes,
 * scale changes and the CCD skeleton all take their dimensions from it. The centre is no
 * dimension: it goes only into the pose helpers. The setters store their value even while no shape
 * exists, so a later Create builds from the stored size.
 */
#include "Runtime/Physics/BoxCollider.h"
#include <cmath>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scene/UnloadUnusedAssets.h"

IMPLEMENT_OBJECT_CLASS(BoxCollider)

namespace boxcollider
{
// The unused-asset walk's shortcut: a box collider refers to its game
// object and its material only.
void MarkDependencies(Object& object, GenericSlowGarbageCollector& collector)
{
    // The cast holds because this function is registered under kBoxColliderClassID. An object
    // reference added to the class needs its own mark here.
    BoxCollider& box = static_cast<BoxCollider&>(object);
    MarkObjectByID(box.GetGameObjectInstanceID(), collector);
    MarkObjectByID(box.m_Material.GetInstanceID(), collector);
}

// The twelve triangles of the skeleton over the eight corners below.
const UInt32 kTriangles[12 * 3] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                   4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
} // namespace boxcollider



void RegisterBoxColliderClass()
{
    DeclareClass<BoxCollider>();
    SetUnloadMarkDependenciesFunction(kBoxColliderClassID, &boxcollider::MarkDependencies);
}

BoxCollider::BoxCollider(MemLabelId label, int mode) : Collider(label, mode) {}

BoxCollider::~BoxCollider() = default;

void BoxCollider::PostLoad(int mode)
{
    if (GetShape() != nullptr)
    {
        // Passing a member to its own setter still reaches the shape, because the inequality test
        // there guards the assignment alone.
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Collider::PostLoad(mode);
}

void BoxCollider::Reset()
{
    Collider::Reset();
    // Written past the setters, so these lines do not touch an existing shape.
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void BoxCollider::ContextualReset()
{
    AABB bounds;
    if (GetGameObjectOrNull() != nullptr && CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
    {
        // The bounds hold half extents, so an extent of (0.5, 1, 0.5) becomes a size of (1, 2, 1).
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

Vector3f BoxCollider::GetGlobalExtents() const
{
    const Transform* transform = physicsbody::TransformOf(*this);
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // The absolute value keeps mirrored objects positive: scale (2, -1, 1) with size (1, 3, 1)
    // gives (1, 1.5, 0.5).
    return Vector3f(std::fabs(scale.x * m_Size.x * 0.5f), std::fabs(scale.y * m_Size.y * 0.5f),
                    std::fabs(scale.z * m_Size.z * 0.5f));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size != m_Size)
        m_Size = size;
    if (GetShape() == nullptr)
        return;
    GetShape()->setDimensions(physicsbody::ToKit(GetGlobalExtents()));
    // The mass is updated after the shape has its new dimensions.
    UpdateBodyMass();
    UpdateCCDSkeleton();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center != m_Center)
        m_Center = center;
    // A moved centre shifts the shape like a moved transform, so it takes the same path.
    if (GetShape() != nullptr)
        TransformChanged(kColliderOwnSettingChanged | kColliderPositionChanged | kColliderRotationChanged);
}

void BoxCollider::Create(Rigidbody* ignored)
{
    Cleanup();
    physics3d::ShapeDesc desc = physicsbody::DefaultShapeDesc(physics3d::ShapeType::Box);
    desc.dimensions = physicsbody::ToKit(GetGlobalExtents());
    FinalizeCreate(desc, true, ignored);
}

void BoxCollider::ScaleChanged()
{
    if (GetShape() == nullptr)
        return;
    GetShape()->setDimensions(physicsbody::ToKit(GetGlobalExtents()));
    UpdateCCDSkeleton();
}

bool BoxCollider::GetRelativePose(const Transform& colliderTransform, const Transform& bodyTransform,
                                  Matrix4x4f& out) const
{
    return ComputePoseInBody(colliderTransform, bodyTransform, m_Center, out);
}

void BoxCollider::TransformChanged(int flags) { RePoseShape(flags); }

void BoxCollider::SetStaticPose() { SetStaticPoseFromTransform(m_Center); }

physics3d::CCDSkeleton* BoxCollider::CreateCCDSkeleton(float sizeFactor)
{
    const Vector3f e = GetGlobalExtents() * sizeFactor;
    // The corner index encodes the signs: 4 means -x, 2 means +y, 1 means +z, so corner 6 is (-x,
    // +y, -z). kTriangles relies on this order.
    const Vector3f points[8] = {Vector3f(e.x, -e.y, -e.z),  Vector3f(e.x, -e.y, e.z),  Vector3f(e.x, e.y, -e.z),
                                Vector3f(e.x, e.y, e.z),    Vector3f(-e.x, -e.y, -e.z), Vector3f(-e.x, -e.y, e.z),
                                Vector3f(-e.x, e.y, -e.z),  Vector3f(-e.x, e.y, e.z)};
    return CreateSkeletonFromMesh(points, 8, boxcollider::kTriangles, 12);
}
