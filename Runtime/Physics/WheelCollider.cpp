/*
 * Builds a wheel shape on the attached Rigidbody's actor and keeps it in step with the component's
 * settings. Create fills a description from the fields and hands it to FinalizeCreate. From then
 * on the setters of stored settings write the field first, then push it to the shape if there is
 * one and wake the actor, so a setting made before creation is not lost. Motor torque, brake
 * torque and steer angle live only in the shape and start again at zero with each new one. Ground
 * contact and axle speed are read straight from the shape.
 */
#include "Runtime/Physics/WheelCollider.h"
#include <algorithm>
#include <cmath>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(WheelCollider)

namespace wheelcollider
{
// What Reset and the contextual reset give both curves.
const WheelFrictionCurve kResetFriction = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
// Handed to wakeUp each time a setting or the transform changes.
constexpr float kWakeCounter = 0.4f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Copies the curve unscaled; of the wheel's settings only radius, suspension distance and center
// depend on the transform.
physics3d::TireFunctionDesc ToKit(const WheelFrictionCurve& c)
{
    physics3d::TireFunctionDesc f;
    f.extremumSlip = c.extremumSlip;
    f.extremumValue = c.extremumValue;
    f.asymptoteSlip = c.asymptoteSlip;
    f.asymptoteValue = c.asymptoteValue;
    f.stiffnessFactor = c.stiffnessFactor;
    return f;
}

physics3d::SpringDesc ToKit(const JointSpring& s)
{
    physics3d::SpringDesc d;
    d.spring = s.spring;
    d.damper = s.damper;
    // The kit's name for the spring's target position.
    d.targetValue = s.targetPosition;
    return d;
}
} // namespace wheelcollider

void RegisterWheelColliderClass() { DeclareClass<WheelCollider>(); }

// Runtime-added wheels keep the curve defaults (1, 0.02, 2, 0.01, 1000000)
// until Reset or loading replaces them.
WheelCollider::WheelCollider(MemLabelId label, int mode) : Super(label, mode) {}
WheelCollider::~WheelCollider() { Cleanup(); }

// Loading writes the fields directly, so a shape that already exists still has the old values.
// Passing each field to its own setter stores nothing new but does push it, since the setters push
// even when the value is unchanged. Without a shape there is nothing to do, as Create reads the
// fields later.
void WheelCollider::PostLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionDistance(m_SuspensionDistance);
        SetSuspensionSpring(m_SuspensionSpring);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
        SetMass(m_Mass);
    }
    Super::PostLoad(mode);
}

// Writes the fields without going through the setters, so nothing is pushed to a shape from here.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    // Clears the damper and target as well, before the spring gets its own value.
    m_SuspensionSpring = JointSpring();
    m_SuspensionSpring.spring = 1.0f;
    m_ForwardFriction = wheelcollider::kResetFriction;
    m_SidewaysFriction = wheelcollider::kResetFriction;
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

// Fits the wheel to the object's renderer or mesh and goes through the setters, so a live shape
// follows at once. A half height of 0.5 gives radius 0.5 and suspension distance 0.05. Spring and
// mass keep their values.
void WheelCollider::ContextualReset()
{
    AABB bounds;
    if (GetGameObjectOrNull() != nullptr && CalculateLocalAABBFromRendererOrMesh(GetGameObjectOrNull(), bounds))
    {
        SetCenter(bounds.m_Center);
        SetRadius(bounds.m_Extent.y);
        SetSuspensionDistance(0.1f * bounds.m_Extent.y);
    }
    else
    {
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(wheelcollider::kResetFriction);
    SetSidewaysFriction(wheelcollider::kResetFriction);
}

// The radius in world units, by the y scale alone. The absolute value copes with mirrored objects
// and the lower limit with a zero scale: radius 0.5 gives 1.5 at scale -3 and 1e-5 at scale 0.
float WheelCollider::GetScaledRadius() const
{
    return std::max(std::fabs(m_Radius * physicsbody::TransformOf(*this)->GetLossyScale().y), kWheelMinimum);
}

float WheelCollider::GetScaledSuspensionDistance() const
{
    return std::max(std::fabs(m_SuspensionDistance * physicsbody::TransformOf(*this)->GetLossyScale().y),
                    kWheelMinimum);
}

void WheelCollider::Create(Rigidbody* ignore)
{
    // A wheel owns one shape at a time, so the old one goes first, even if no body is found below
    // and no new one follows.
    if (m_Shape != nullptr)
        Cleanup();
    physics3d::ShapeDesc desc = physicsbody::DefaultShapeDesc(physics3d::ShapeType::Wheel);
    desc.group = 0;
    // The scene's second fixed material.
    desc.materialIndex = 2;
    desc.radius = GetScaledRadius();
    desc.wheel.suspensionTravel = GetScaledSuspensionDistance();
    desc.wheel.suspension = wheelcollider::ToKit(m_SuspensionSpring);
    desc.wheel.longitudalTireForceFunction = wheelcollider::ToKit(m_ForwardFriction);
    desc.wheel.lateralTireForceFunction = wheelcollider::ToKit(m_SidewaysFriction);
    // The field can be written without SetMass, so the limit is applied here too; a mass of 0
    // gives 100000 instead of a division by zero.
    desc.wheel.inverseWheelMass = 1.0f / std::max(m_Mass, kWheelMinimum);
    desc.wheel.wheelFlags = 6;
    desc.wheel.motorTorque = 0.0f;
    desc.wheel.brakeTorque = 0.0f;
    desc.wheel.steerAngle = 0.0f;
    m_IsTrigger = false;
    // Checked before FinalizeCreate because a wheel, unlike a collider that can stand alone, needs
    // a body. After this return m_Shape is null, so setters only store and queries give 0 or
    // false.
    if (FindNewAttachedRigidbody(ignore) == nullptr)
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", this);
        return;
    }
    FinalizeCreate(desc, false, ignore);
}

// A sleeping body is not simulated, so a changed wheel would have no effect on it until something
// else woke it.
void WheelCollider::WakeActor()
{
    if (m_Shape != nullptr)
        m_Shape->getActor().wakeUp(wheelcollider::kWakeCounter);
}

// Radius and suspension distance are the two shape values derived from the scale, so both are
// computed again from the unscaled fields.
void WheelCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setRadius(GetScaledRadius());
    m_Shape->setSuspensionTravel(GetScaledSuspensionDistance());
    WakeActor();
}

bool WheelCollider::GetRelativePose(const Transform& collider, const Transform& body, Matrix4x4f& out) const
{
    return ComputePoseInBody(collider, body, m_Center, out);
}

void WheelCollider::SetStaticPose() { SetStaticPoseFromTransform(m_Center); }

// The shape is placed again whatever the flags say; only the scale flag is tested, because the
// sizes need pushing just in that case.
void WheelCollider::TransformChanged(int flags)
{
    if (m_Shape == nullptr)
        return;
    // No parent-change handling and no mass update here.
    PlaceShape();
    if (flags & kColliderScaleChanged)
        ScaleChanged();
    WakeActor();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    // The comparison guards only the store. The shape is updated even for an equal value, which
    // PostLoad depends on.
    if (!(center == m_Center))
        m_Center = center;
    if (m_Shape == nullptr)
        return;
    // A new center moves the shape but not its size, so the scale flag is left out and
    // ScaleChanged is skipped.
    TransformChanged(kColliderPositionChanged | kColliderRotationChanged);
    WakeActor();
}

void WheelCollider::SetRadius(float radius)
{
    if (radius != m_Radius)
        m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    // The field keeps the unscaled radius and the shape gets the scaled one, so GetRadius returns
    // what was set.
    m_Shape->setRadius(GetScaledRadius());
    WakeActor();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (distance != m_SuspensionDistance)
        m_SuspensionDistance = distance;
    if (m_Shape == nullptr)
        return;
    m_Shape->setSuspensionTravel(GetScaledSuspensionDistance());
    WakeActor();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (m_Shape == nullptr)
        return;
    m_Shape->setSuspension(wheelcollider::ToKit(m_SuspensionSpring));
    WakeActor();
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (curve != m_ForwardFriction)
        m_ForwardFriction = curve;
    if (m_Shape == nullptr)
        return;
    m_Shape->setLongitudalTireForceFunction(wheelcollider::ToKit(m_ForwardFriction));
    WakeActor();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (curve != m_SidewaysFriction)
        m_SidewaysFriction = curve;
    if (m_Shape == nullptr)
        return;
    m_Shape->setLateralTireForceFunction(wheelcollider::ToKit(m_SidewaysFriction));
    WakeActor();
}

void WheelCollider::SetMass(float mass)
{
    // Zero and negative masses are raised to the minimum before they are stored, which keeps the
    // inverse below finite. A mass of 2 is sent as 0.5.
    if (mass != m_Mass)
        m_Mass = std::max(mass, kWheelMinimum);
    if (m_Shape == nullptr)
        return;
    m_Shape->setInverseWheelMass(1.0f / m_Mass);
    WakeActor();
}

// Not stored in the component: without a shape the call has no effect, and a shape created later
// starts at 0. The same goes for brake torque and steer angle.
void WheelCollider::SetMotorTorque(float torque)
{
    if (m_Shape != nullptr)
        m_Shape->setMotorTorque(torque);
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (m_Shape != nullptr)
        m_Shape->setBrakeTorque(torque);
}

void WheelCollider::SetSteerAngle(float degrees)
{
    // The kit takes radians, so 90 degrees is sent as about 1.571; GetSteerAngle divides by the
    // same factor to return degrees.
    if (m_Shape != nullptr)
        m_Shape->setSteerAngle(degrees * wheelcollider::kDegToRad);
}

float WheelCollider::GetMotorTorque() const { return m_Shape != nullptr ? m_Shape->desc().wheel.motorTorque : 0.0f; }
float WheelCollider::GetBrakeTorque() const { return m_Shape != nullptr ? m_Shape->desc().wheel.brakeTorque : 0.0f; }
float WheelCollider::GetSteerAngle() const
{
    return m_Shape != nullptr ? m_Shape->desc().wheel.steerAngle / wheelcollider::kDegToRad : 0.0f;
}

// Axle speed in revolutions per minute.
float WheelCollider::GetRpm() const
{
    // Turns radians per second into revolutions per minute: a speed of 10 gives about 95.5.
    return m_Shape != nullptr ? m_Shape->getAxleSpeed() * 60.0f / (2.0f * 3.14159265358979f) : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    WheelHit hit;
    return GetGroundHit(hit);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    // Cleared first, so a caller who ignores a false result doesn't read the previous contact.
    hit = WheelHit();
    if (m_Shape == nullptr)
        return false;
    physics3d::WheelContactData data;
    physics3d::Shape* other = m_Shape->getContact(data);
    if (other == nullptr)
        return false;
    // Relies on the touched shape's userData pointing to its Collider. The pointer is borrowed,
    // not owned by the hit.
    hit.collider = static_cast<Collider*>(other->userData);
    hit.point = physicsbody::FromKit(data.contactPoint);
    hit.normal = physicsbody::FromKit(data.contactNormal);
    hit.forwardDir = physicsbody::FromKit(data.longitudalDirection);
    hit.sidewaysDir = physicsbody::FromKit(data.lateralDirection);
    hit.force = data.contactForce;
    hit.forwardSlip = data.longitudalSlip;
    hit.sidewaysSlip = data.lateralSlip;
    return true;
}
