/*
 * Keeps a thin capsule in the physics scene matching a segment along local y, given by a centre
 * and a length. ComputeHeight and ComputeWorldPose derive size and pose from the two fields and
 * the transform; Create builds the shape, and the setters, PostLoad and transform changes push new
 * values to a shape that exists. Without a shape the setters just store the fields, which Create
 * reads later.
 */
#include "Runtime/Physics/RaycastCollider.h"
#include <cmath>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(RaycastCollider)

namespace raycastcollider
{
// Half a turn about x, applied after the transform's rotation.
const Quaternionf kUpsideDown(1.0f, 0.0f, 0.0f, -4.371139e-08f);
} // namespace raycastcollider

void RegisterRaycastColliderClass() { DeclareClass<RaycastCollider>(); }

RaycastCollider::RaycastCollider(MemLabelId label, int mode) : Super(label, mode) {}
RaycastCollider::~RaycastCollider() { Cleanup(); }

void RaycastCollider::PostLoad(int mode)
{
    // The fields already hold their values; the setters are called for their push to the shape,
    // which they do even when the value is unchanged.
    if (m_Shape != nullptr)
    {
        SetLength(m_Length);
        SetCenter(m_Center);
    }
    Super::PostLoad(mode);
}

void RaycastCollider::Reset()
{
    Super::Reset();
    m_Length = 1.0f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void RaycastCollider::ContextualReset()
{
    AABB bounds;
    if (GetGameObjectOrNull() != nullptr && CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
    {
        // Half the height reaches from the centre to the bottom: bounds 2 high give length 1.
        SetLength(bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetLength(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

float RaycastCollider::ComputeHeight() const
{
    // Length 2 under a y scale of -1.5 gives 3; a scale of 0 gives the floor, so the height stays
    // above zero.
    return std::max(0.00001f, std::fabs(m_Length * physicsbody::TransformOf(*this)->GetLossyScale().y));
}

void RaycastCollider::ComputeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    const Transform& transform = *physicsbody::TransformOf(*this);
    // With centre y 0 and length 1 the pose sits at local y -0.5, before the transform is applied.
    position = transform.TransformPoint(Vector3f(m_Center.x, m_Center.y - m_Length * 0.5f, m_Center.z));
    rotation = transform.GetRotation() * raycastcollider::kUpsideDown;
}

void RaycastCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Collider::Cleanup();
    physics3d::ShapeDesc desc = physicsbody::DefaultShapeDesc(physics3d::ShapeType::Capsule);
    // The radius follows m_IsTrigger at build time and, unlike the height, is not scaled.
    desc.radius = m_IsTrigger ? kRaycastColliderTriggerRadius : kRaycastColliderRadius;
    desc.height = ComputeHeight();
    desc.capsuleFlags |= 1;
    FinalizeCreate(desc, true, ignore);
}

void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setHeight(ComputeHeight());
}

bool RaycastCollider::GetRelativePose(const Transform&, const Transform& body, Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    ComputeWorldPose(position, rotation);
    Matrix4x4f world;
    // Position and rotation only: the scale is already in the shape's height.
    world.SetTR(position, rotation);
    return RelativePoseOf(world, body, out);
}

void RaycastCollider::TransformChanged(int flags)
{
    if (m_Shape == nullptr)
        return;
    // No parent-change handling and no mass update here.
    PlaceShape();
    if (flags & kColliderScaleChanged)
        ScaleChanged();
}

void RaycastCollider::SetStaticPose()
{
    if (m_Shape == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    ComputeWorldPose(position, rotation);
    // Moves the actor itself, so its orientation includes the half turn.
    physics3d::Actor& actor = m_Shape->getActor();
    actor.setGlobalPosition(physicsbody::ToKit(position));
    actor.setGlobalOrientationQuat(physicsbody::ToKit(rotation));
}

void RaycastCollider::SetLength(float length)
{
    if (length != m_Length)
        m_Length = length;
    if (m_Shape != nullptr)
        m_Shape->setHeight(ComputeHeight());
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    if (!(center == m_Center))
        m_Center = center;
    // The scale flag is left out because a new centre does not change the height.
    if (m_Shape != nullptr)
        TransformChanged(kColliderPositionChanged | kColliderRotationChanged);
}
