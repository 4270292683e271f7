/*
 * Carries the part of a joint that its concrete kinds share: anchors, axes, bodies, break limits
 * and the life of the kit joint. A derived Create fills its own descriptor, saves a simulating
 * state into it, calls SetupJointDesc and ends with LoadOrCreate. Smaller edits read the live
 * joint back, change part of the descriptor and load it again. m_OwnSlot, m_FramesSet and m_Joint
 * tie the steps together: they tell which descriptor slot is the own body's and whether the frames
 * must be computed anew.
 */
#include "Runtime/Physics/Joint.h"
#include <limits>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/JointKit.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"



namespace Velmo
{
IMPLEMENT_ABSTRACT_OBJECT_CLASS(Joint)

namespace jointframes
{
// Position and rotation of v's world point in the frame of transform (no scale).
Vector3f WorldToFrame(const Transform& transform, const Vector3f& worldPoint)
{
    // For an unrotated transform at (10, 0, 0), the world point (12, 1, 0) becomes (2, 1, 0).
    return RotateVectorByQuat(Conjugate(transform.GetRotation()), worldPoint - transform.GetPosition());
}
} // namespace jointframes

Joint::Joint(MemLabelId label, int mode)
    : Component(label, mode), m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint() { Release(); }

void Joint::PostLoad(int mode)
{
    Component::PostLoad(mode);
    // Create runs again even if a kit joint exists, so that loaded fields take effect; an inactive
    // object gives its kit joint up.
    if (GetActiveGameObject() != nullptr)
        Create();
    else
        Release();
}

void Joint::Reset()
{
    Component::Reset();
    AABB bounds;
    // The anchor goes to the top of the bounds, on the object's own y axis: centre y 0.5 and
    // extent 1 give (0, 1.5, 0). Without bounds it is the origin.
    if (CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
        m_Anchor = Vector3f(0.0f, bounds.m_Center.y + bounds.m_Extent.y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    Rigidbody* own = GetOwnBody();
    // A joint cannot tie a body to itself; with the reference cleared it is pinned to the world
    // instead.
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = nullptr;
}

void Joint::Deactivate(int deactivationMode)
{
    Release();
    Component::Deactivate(deactivationMode);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    // ApplyChanges is the derived class's and reaches a live kit joint. Without one the stored
    // value is used when Create next computes the frames.
    ApplyChanges(kJointAxes);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ApplyChanges(kJointAnchors);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    ApplyChanges(kJointAnchors);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    ApplyChanges(kJointFrames);
}

void Joint::SetEnableCollision(bool value) { m_EnableCollision = value; }

void Joint::GetGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    const Vector3f a = GetUsableAxis();
    // The normal is derived from the axis and the anchor: axis (1, 0, 0) and anchor (0, 1, 0) give
    // (0, 0, 1).
    MakeGlobalFrame(a, Cross(a, m_Anchor), false, anchor, axis, normal);
}

Vector3f Joint::GetUsableAxis() const
{
    // The test is on the squared length, so an axis shorter than about 0.003 counts as unset and x
    // is used.
    return SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
}

void Joint::MakeGlobalFrame(Vector3f a, Vector3f n, bool inWorld, Vector3f& anchor, Vector3f& axis,
                            Vector3f& normal) const
{
    const Transform& transform = *physicsbody::TransformOf(*this);
    // The anchor is in the object's space in both cases; inWorld concerns the axis and normal
    // alone.
    anchor = transform.TransformPoint(m_Anchor);
    OrthoNormalize(&a, &n);
    if (inWorld)
    {
        axis = a, normal = n;
        return;
    }
    const Quaternionf rotation = transform.GetRotation();
    axis = RotateVectorByQuat(rotation, a);
    normal = RotateVectorByQuat(rotation, n);
}

void Joint::Release()
{
    if (m_Joint == nullptr)
        return;
    // Without the kit its scenes and joints are gone already.
    if (GetPhysicsSDK() != nullptr)
        m_Joint->getScene().releaseJoint(m_Joint);
    // m_FramesSet stays as it is, so SetupJointDesc also tests m_Joint to see that a new joint
    // needs frames.
    m_Joint = nullptr;
}

Vector3f Joint::GetWorldConnectedAnchor(bool autoConfigure)
{
    Rigidbody* connected = GetActiveConnectedBody();
    // Automatic configuration also overwrites m_ConnectedAnchor: in the connected body's space, or
    // in world space without one. For an unrotated, unscaled body at (5, 0, 0) and a world anchor
    // (5, 2, 0), it stores (0, 2, 0) and returns (5, 2, 0).
    if (autoConfigure)
    {
        Vector3f anchor, axis, normal;
        GetGlobalFrame(anchor, axis, normal);
        if (connected == nullptr)
            return m_ConnectedAnchor = anchor;
        const Transform& transform = *physicsbody::TransformOf(*connected);
        m_ConnectedAnchor = transform.InverseTransformPoint(anchor);
        return transform.TransformPoint(m_ConnectedAnchor);
    }
    return connected != nullptr ? physicsbody::TransformOf(*connected)->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::SetupJointDescFrames(physics3d::JointDesc& desc, int flags)
{
    Vector3f anchor, axis, normal;
    GetGlobalFrame(anchor, axis, normal);
    // Called whatever the flags say, so an axis change can refresh m_ConnectedAnchor too, though
    // the descriptor's anchors are written under kJointAnchors alone.
    const Vector3f connectedAnchor = GetWorldConnectedAnchor(m_AutoConfigureConnectedAnchor);
    // The own body's frames go to its slot, the connected body's to the other.
    const int own = m_OwnSlot, other = 1 - m_OwnSlot;
    const Transform& transform = *physicsbody::TransformOf(*this);
    // Undoes the rotation without scale, so the local axes keep their unit length.
    const Quaternionf inverse = Conjugate(transform.GetRotation());
    if (flags & kJointAnchors)
        desc.localAnchor[own] = physicsbody::ToKit(jointframes::WorldToFrame(transform, anchor));
    if (flags & kJointAxes)
    {
        desc.localNormal[own] = physicsbody::ToKit(RotateVectorByQuat(inverse, normal));
        desc.localAxis[own] = physicsbody::ToKit(RotateVectorByQuat(inverse, axis));
    }
    // Both bodies receive the same world axis and normal, each in its own frame, which makes the
    // present pose the joint's rest pose.
    if (Rigidbody* connected = GetActiveConnectedBody())
    {
        const Transform& connectedTransform = *physicsbody::TransformOf(*connected);
        const Quaternionf connectedInverse = Conjugate(connectedTransform.GetRotation());
        if (flags & kJointAnchors)
            desc.localAnchor[other] = physicsbody::ToKit(jointframes::WorldToFrame(connectedTransform, connectedAnchor));
        if (flags & kJointAxes)
        {
            desc.localNormal[other] = physicsbody::ToKit(RotateVectorByQuat(connectedInverse, normal));
            desc.localAxis[other] = physicsbody::ToKit(RotateVectorByQuat(connectedInverse, axis));
        }
        return;
    }
    // With no active connected body the other side is the world, so world values go in unchanged.
    if (flags & kJointAnchors)
        desc.localAnchor[other] = physicsbody::ToKit(connectedAnchor);
    if (flags & kJointAxes)
    {
        desc.localNormal[other] = physicsbody::ToKit(normal);
        desc.localAxis[other] = physicsbody::ToKit(axis);
    }
}

namespace jointframes
{
// The body's actor in the physics scene, placed at its Transform's pose.
physics3d::Actor* PlacedActor(Rigidbody* body)
{
    if (body == nullptr)
        return nullptr;
    // The frames are computed from Transforms, so the actor must exist and stand at that same pose
    // before the kit joint is made.
    body->Create(true);
    body->SyncPoseFromTransform();
    return body->GetActor();
}
} // namespace jointframes

void Joint::SetupJointDesc(physics3d::JointDesc& desc, int ownIndex)
{
    desc.maxForce = JointForceToKit(m_BreakForce);
    desc.maxTorque = JointForceToKit(m_BreakTorque);
    desc.userData = this;
    // Set or cleared explicitly, since a saved descriptor may carry the earlier setting.
    SetCollisionFlag(desc, m_EnableCollision);

    const int own = ownIndex & 1;
    physics3d::Actor* ownActor = jointframes::PlacedActor(GetOwnBody());
    physics3d::Actor* connectedActor = jointframes::PlacedActor(GetActiveConnectedBody());
    // Compared before the slots are overwritten below. Other actors or another slot need a new kit
    // joint, and releasing the old one also forces new frames.
    if (desc.actor[own] != ownActor || desc.actor[1 - own] != connectedActor || m_OwnSlot != own)
        Release();
    desc.actor[own] = ownActor;
    desc.actor[1 - own] = connectedActor;
    // SetupJointDescFrames reads this slot, so it has to be set first.
    m_OwnSlot = own;

    // A kept joint retains its saved frames; taking them from the present pose would turn, say, a
    // hinge opened to 30 degrees into one at zero.
    if (!m_FramesSet || m_Joint == nullptr)
    {
        SetupJointDescFrames(desc, kJointFrames);
        m_FramesSet = true;
    }
}

Rigidbody* Joint::GetConnectedBody() const { return m_ConnectedBody; }

void Joint::SetConnectedBody(Rigidbody* body)
{
    m_ConnectedBody = body;
    // Create then sees a different actor in SetupJointDesc and replaces the kit joint.
    CreateIfActive();
}

void Joint::CreateIfActive()
{
    if (GetActiveGameObject() != nullptr)
        Create();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes force and torque together, so the unchanged one is passed again.
    if (m_Joint != nullptr)
        m_Joint->setBreakable(JointForceToKit(m_BreakForce), JointForceToKit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakable(JointForceToKit(m_BreakForce), JointForceToKit(m_BreakTorque));
}

GameObject* Joint::GetActiveGameObject() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr && gameObject->IsActive() ? gameObject : nullptr;
}

Rigidbody* Joint::GetOwnBody() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
}

Rigidbody* Joint::GetActiveConnectedBody() const
{
    Rigidbody* body = m_ConnectedBody;
    if (body == nullptr)
        return nullptr;
    GameObject* gameObject = body->GetGameObjectOrNull();
    // A connected body on an inactive object counts as none, so the joint is attached to the
    // world.
    return gameObject != nullptr && gameObject->IsActive() ? body : nullptr;
}

physics3d::Scene* Joint::GetScene() { return GetPhysicsScene(); }

bool Joint::SaveSimulatingState(physics3d::JointDesc& desc) const
{
    // A kit joint in another state, such as a broken one, is not saved; false then leaves the
    // caller's descriptor untouched.
    return m_Joint != nullptr && m_Joint->getState() == physics3d::kJointSimulating && m_Joint->saveToDesc(desc);
}

bool Joint::ReadBack(physics3d::JointDesc& desc) const { return m_Joint != nullptr && m_Joint->saveToDesc(desc); }

void Joint::LoadOrCreate(const physics3d::JointDesc& desc)
{
    // A refused descriptor leaves the joint without kit joint, silently.
    if (!desc.isValid())
    {
        Release();
        return;
    }
    if (m_Joint != nullptr)
    {
        // Loading into the existing kit joint avoids releasing and creating it again.
        m_Joint->loadFromDesc(desc);
        return;
    }
    if (physics3d::Scene* scene = GetScene())
    {
        m_Joint = scene->createJoint(desc);
        // Lets the kit joint lead back to this component.
        if (m_Joint != nullptr)
            m_Joint->userData = this;
    }
}

void Joint::LoadKitJoint(const physics3d::JointDesc& desc)
{
    // Unlike LoadOrCreate, this does not make a kit joint where there is none.
    if (m_Joint == nullptr)
        return;
    if (!desc.isValid())
        Release();
    else
        m_Joint->loadFromDesc(desc);
}

void Joint::ApplyFrames(physics3d::JointDesc& desc, int flags)
{
    // The read-back fills the descriptor with the live settings, so loading it changes just the
    // frames chosen by flags.
    if (GetActiveGameObject() == nullptr || !ReadBack(desc))
        return;
    SetupJointDescFrames(desc, flags);
    LoadKitJoint(desc);
}

void Joint::SetCollisionFlag(physics3d::JointDesc& desc, bool enable)
{
    if (enable)
        desc.jointFlags |= physics3d::kJointCollisionEnabled;
    else
        desc.jointFlags &= ~physics3d::kJointCollisionEnabled;
}

void Joint::ReloadCollisionFlag(physics3d::JointDesc& desc, bool enable)
{
    // Works from the value passed in, because the hinge and fixed joints call this before
    // m_EnableCollision is stored.
    if (!ReadBack(desc))
        return;
    SetCollisionFlag(desc, enable);
    LoadKitJoint(desc);
}
} // namespace Velmo

void RegisterJointClass() { DeclareClass<Velmo::Joint>(); }
