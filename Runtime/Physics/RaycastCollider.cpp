#include "Runtime/Physics/RaycastCollider.h"
#include <cmath>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(RaycastCollider)

namespace raycastcollider
{
// Half a turn about x, applied after the transform's rotation.
const Quaternionf kUpsideDown(1.0f, 0.0f, 0.0f, -4.371139e-08f);

physics3d::Pose PoseOfMatrix(const Matrix4x4f& m)
{
    Matrix3x3f rotation;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation.Get(r, c) = m.Get(r, c);
    Quaternionf q;
    MatrixToQuaternion(rotation, q);
    const Vector3f p = m.GetPosition();
    return physics3d::Pose{{p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}};
}

void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    static_cast<RaycastCollider&>(receiver).TransformChanged(data.GetInt());
}
} // namespace raycastcollider


void RegisterRaycastColliderClass() { DeclareClass<RaycastCollider>(); }

void RaycastCollider::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &raycastcollider::OnTransformChangedMessage, kMessageParameterInt);
}

RaycastCollider::RaycastCollider(MemLabelId label, int mode) : Super(label, mode) {}
RaycastCollider::~RaycastCollider() { Cleanup(); }

void RaycastCollider::PostLoad(int mode)
{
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
        SetLength(bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
        return;
    }
    SetLength(1.0f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

float RaycastCollider::ComputeHeight() const
{
    const Transform* transform = static_cast<const Transform*>(GetGameObject()->GetTransformComponent());
    return std::max(0.00001f, std::fabs(m_Length * transform->GetLossyScale().y));
}

void RaycastCollider::ComputeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    const Transform& transform = *static_cast<const Transform*>(GetGameObject()->GetTransformComponent());
    position = transform.TransformPoint(Vector3f(m_Center.x, m_Center.y - m_Length * 0.5f, m_Center.z));
    rotation = transform.GetRotation() * raycastcollider::kUpsideDown;
}

void RaycastCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Collider::Cleanup();
    physics3d::ShapeDesc desc;
    desc.type = physics3d::ShapeType::Capsule;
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

bool RaycastCollider::GetRelativePose(const Transform& collider, const Transform& body, Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    ComputeWorldPose(position, rotation);
    Matrix4x4f world;
    world.SetTR(position, rotation);
    return RelativePoseOf(world, collider, body, out);
}

void RaycastCollider::TransformChanged(int flags)
{
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = static_cast<Rigidbody*>(m_Shape->getActor().userData))
    {
        Matrix4x4f pose;
        const Transform& own = *static_cast<const Transform*>(GetGameObject()->GetTransformComponent());
        const Transform& bodyTransform = *static_cast<const Transform*>(body->GetGameObject()->GetTransformComponent());
        if (GetRelativePose(own, bodyTransform, pose))
            m_Shape->setLocalPose(raycastcollider::PoseOfMatrix(pose));
    }
    else
        SetStaticPose();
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
    physics3d::Actor& actor = m_Shape->getActor();
    actor.setGlobalPosition(physics3d::Vec3{position.x, position.y, position.z});
    actor.setGlobalOrientationQuat(physics3d::Quat{rotation.x, rotation.y, rotation.z, rotation.w});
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
    if (m_Shape != nullptr)
        TransformChanged(kColliderPositionChanged | kColliderRotationChanged);
}
