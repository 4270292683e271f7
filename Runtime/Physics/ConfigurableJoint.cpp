/*
 * Translates the settings of a configurable joint into a six-axis kit descriptor and passes it on
 * to the kit. Changes take one of two routes. Settings such as motions and body order store their
 * field and call CreateIfActive, while Create fills a complete descriptor and lets CreateOrReload
 * update or replace the kit joint. Changes to the axes go through ApplyChanges, which deals with
 * the joint frames alone.
 */
#include "Runtime/Physics/ConfigurableJoint.h"
#include <utility>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/JointKit.h"
#include "Runtime/Physics/Rigidbody.h"



namespace Velmo
{
IMPLEMENT_OBJECT_CLASS(ConfigurableJoint)

ConfigurableJoint::ConfigurableJoint(MemLabelId label, int mode) : Joint(label, mode) {}

ConfigurableJoint::~ConfigurableJoint() {}

// The base class resets first, then the fields of this class. The target rotation needs the
// identity quaternion, since all zeros is not a rotation.
void ConfigurableJoint::Reset()
{
    Joint::Reset();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf::identity();
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

// The descriptor is a scratch object and is not filled from the fields; the new flag is passed
// along explicitly because the base class receives it only afterwards.
void ConfigurableJoint::SetEnableCollision(bool value)
{
    physics3d::D6JointDesc desc;
    ReloadCollisionFlag(desc, value);
    Joint::SetEnableCollision(value);
}

// Uses GetUsableAxis for the main axis but passes the secondary axis as stored.
// m_ConfiguredInWorldSpace and both axes feed this frame, which is why their setters need no full
// descriptor.
void ConfigurableJoint::GetGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    MakeGlobalFrame(GetUsableAxis(), m_SecondaryAxis, m_ConfiguredInWorldSpace, anchor, axis, normal);
}

// The kit names rotation by twist and swing: angular X becomes twist, Y swing1 and Z swing2. Twist
// has a low and a high limit, each swing a single one, and Y and Z share one drive. Frames and
// body slots are not set here; CreateOrReload adds those.
void ConfigurableJoint::FillDesc(physics3d::D6JointDesc& desc)
{
    SaveSimulatingState(desc);
    desc.xMotion = m_XMotion;
    desc.yMotion = m_YMotion;
    desc.zMotion = m_ZMotion;
    desc.twistMotion = m_AngularXMotion;
    desc.swing1Motion = m_AngularYMotion;
    desc.swing2Motion = m_AngularZMotion;
    // The second argument tells angular limits (true) from linear ones (false).
    desc.linearLimit = ToKitLimit(m_LinearLimit, false);
    desc.swing1Limit = ToKitLimit(m_AngularYLimit, true);
    desc.swing2Limit = ToKitLimit(m_AngularZLimit, true);
    desc.twistLimit = ToKitLimitPair(m_LowAngularXLimit, m_HighAngularXLimit);
    desc.xDrive = ToKitDrive(m_XDrive);
    desc.yDrive = ToKitDrive(m_YDrive);
    desc.zDrive = ToKitDrive(m_ZDrive);
    desc.swingDrive = ToKitDrive(m_AngularYZDrive);
    desc.twistDrive = ToKitDrive(m_AngularXDrive);
    desc.slerpDrive = ToKitDrive(m_SlerpDrive);
    desc.projectionMode = m_ProjectionMode;
    desc.projectionDistance = m_ProjectionDistance;
    // The field is in degrees and the kit takes radians, so the default of 5 becomes about 0.087.
    desc.projectionAngle = JointDegreesToRadians(m_ProjectionAngle);
    // Any non-zero drive mode selects the slerp drive, although all drives are copied above
    // regardless.
    desc.flags = m_RotationDriveMode != 0 ? physics3d::kD6SlerpDrive : 0;
    desc.drivePosition = physicsbody::ToKit(m_TargetPosition);
    desc.driveOrientation = physicsbody::ToKit(m_TargetRotation);
    desc.driveLinearVelocity = physicsbody::ToKit(m_TargetVelocity);
    desc.driveAngularVelocity = physicsbody::ToKit(m_TargetAngularVelocity);
}

// An existing kit joint is reloaded in place where possible. If it is found broken after that, it
// is released and a new one is made from the same descriptor; if the reload leaves no joint, the
// method stops without creating one.
void ConfigurableJoint::CreateOrReload(physics3d::D6JointDesc& desc)
{
    // With swapped bodies the own body takes slot 1, its frames with it.
    SetupJointDesc(desc, m_SwapBodies ? 1 : 0);
    if (m_Joint != nullptr)
    {
        LoadKitJoint(desc);
        if (m_Joint == nullptr || m_Joint->getState() != physics3d::kJointBroken)
            return;
        Release();
    }
    LoadOrCreate(desc);
}

void ConfigurableJoint::Create()
{
    physics3d::D6JointDesc desc;
    FillDesc(desc);
    CreateOrReload(desc);
}

// Skips FillDesc, so limits, drives and motions held in the fields are not pushed by this route.
void ConfigurableJoint::ApplyChanges(int flags)
{
    physics3d::D6JointDesc desc;
    ApplyFrames(desc, flags);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    ApplyChanges(kJointAxes);
}

void ConfigurableJoint::SetXMotion(int motion)
{
    m_XMotion = motion;
    CreateIfActive();
}

void ConfigurableJoint::SetYMotion(int motion)
{
    m_YMotion = motion;
    CreateIfActive();
}

void ConfigurableJoint::SetZMotion(int motion)
{
    m_ZMotion = motion;
    CreateIfActive();
}

void ConfigurableJoint::SetAngularXMotion(int motion)
{
    m_AngularXMotion = motion;
    CreateIfActive();
}

void ConfigurableJoint::SetAngularYMotion(int motion)
{
    m_AngularYMotion = motion;
    CreateIfActive();
}

void ConfigurableJoint::SetAngularZMotion(int motion)
{
    m_AngularZMotion = motion;
    CreateIfActive();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool value)
{
    m_ConfiguredInWorldSpace = value;
    ApplyChanges(kJointAxes);
}

// Needs the creation route, because the body slot is chosen in CreateOrReload and ApplyChanges
// would not reach it.
void ConfigurableJoint::SetSwapBodies(bool value)
{
    m_SwapBodies = value;
    CreateIfActive();
}
} // namespace Velmo

void RegisterConfigurableJointClass() { DeclareClass<Velmo::ConfigurableJoint>(); }
