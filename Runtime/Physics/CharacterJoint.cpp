/*
 * Puts a twist-and-swing joint on the kit's six-degree-of-freedom joint and keeps it in step with
 * the component's fields. Create builds the whole descriptor from those fields and ends by setting
 * the drive orientation. Later edits take one of two ways: a new twist or swing limit goes through
 * CreateIfActive, while an axis or collision change reads the live descriptor back, alters it and
 * loads it again. GetGlobalFrame stores the configuration rotation that UpdateDriveTarget uses to
 * express the drive target in the joint's frame.
 */
#include "Runtime/Physics/CharacterJoint.h"
#include <cmath>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/JointKit.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/Transform.h"



namespace Velmo
{
IMPLEMENT_OBJECT_CLASS(CharacterJoint)

namespace characterjoint
{
// value clamped into low..high; NaN becomes low.
float ClampLimit(float value, float low, float high)
{
    // Both comparisons below are false for NaN, so without this test it would come out unchanged.
    if (std::isnan(value))
        return low;
    return value < low ? low : (value > high ? high : value);
}
} // namespace characterjoint

CharacterJoint::CharacterJoint(MemLabelId label, int mode) : Joint(label, mode) {}

CharacterJoint::~CharacterJoint() {}

void CharacterJoint::Reset()
{
    Joint::Reset();
    m_SwingAxis = Vector3f(0.0f, 1.0f, 0.0f);
    // Assigning a fresh SoftJointLimit first puts its other members back to their defaults too,
    // not just the angle set after it.
    m_LowTwistLimit = SoftJointLimit();
    m_LowTwistLimit.limit = -20.0f;
    m_HighTwistLimit = SoftJointLimit();
    m_HighTwistLimit.limit = 70.0f;
    m_Swing1Limit = SoftJointLimit();
    m_Swing1Limit.limit = 40.0f;
    m_Swing2Limit = SoftJointLimit();
    m_RotationDriveType = 0;
    m_RotationDriveSpring = 50.0f;
    m_RotationDriveDamper = 5.0f;
    m_RotationDriveMaximumForce = 20.0f;
}

void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    m_LowTwistLimit.limit = characterjoint::ClampLimit(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = characterjoint::ClampLimit(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = characterjoint::ClampLimit(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = characterjoint::ClampLimit(m_Swing2Limit.limit, 0.0f, 180.0f);
}

void CharacterJoint::LimitAngularMotions(physics3d::D6JointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physics3d::kMotionLimited;
}

// The live joint is edited through its descriptor only if ReadBack succeeds; the base class is
// told in either case, so the setting is not lost without a kit joint.
void CharacterJoint::SetEnableCollision(bool value)
{
    physics3d::D6JointDesc desc;
    if (ReadBack(desc))
    {
        LimitAngularMotions(desc);
        SetCollisionFlag(desc, value);
        LoadKitJoint(desc);
    }
    Joint::SetEnableCollision(value);
}

void CharacterJoint::GetGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    MakeGlobalFrame(GetUsableAxis(), m_SwingAxis, false, anchor, axis, normal);

    Matrix3x3f rows;
    rows.SetBasisTransposed(axis, normal, Cross(axis, normal));
    Quaternionf frame;
    MatrixToQuaternion(rows, frame);
    // The joint frame with the body's present rotation taken out. With the body at identity it is
    // simply the frame.
    m_ConfigurationRotation = frame * Conjugate(physicsbody::TransformOf(*this)->GetRotation());
}

void CharacterJoint::Create()
{
    physics3d::D6JointDesc desc;
    SaveSimulatingState(desc);
    desc.xMotion = desc.yMotion = desc.zMotion = physics3d::kMotionLocked;
    LimitAngularMotions(desc);
    desc.twistLimit = ToKitLimitPair(m_LowTwistLimit, m_HighTwistLimit);
    desc.swing1Limit = ToKitLimit(m_Swing1Limit, true);
    desc.swing2Limit = ToKitLimit(m_Swing2Limit, true);
    physics3d::DriveDesc drive;
    drive.driveType = m_RotationDriveType;
    drive.spring = m_RotationDriveSpring;
    drive.damping = m_RotationDriveDamper;
    drive.forceLimit = m_RotationDriveMaximumForce;
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = drive;
    desc.driveAngularVelocity = physicsbody::ToKit(m_TargetAngularVelocity);
    desc.flags |= physics3d::kD6SlerpDrive;
    SetupJointDesc(desc, 0);
    LoadOrCreate(desc);
    // Comes last because it writes to m_Joint and skips that write while the pointer is null.
    UpdateDriveTarget(physicsbody::TransformOf(*this)->GetRotation());
}

// Rebuilds only the frames selected by flags on the descriptor read back. Limits are not refilled
// here, which is why their setters use CreateIfActive instead.
void CharacterJoint::ApplyChanges(int flags)
{
    physics3d::D6JointDesc desc;
    if (GetActiveGameObject() == nullptr || !ReadBack(desc))
        return;
    LimitAngularMotions(desc);
    SetupJointDescFrames(desc, flags);
    LoadKitJoint(desc);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    ApplyChanges(kJointAxes);
}

void CharacterJoint::UpdateDriveTarget(const Quaternionf& rotation)
{
    const float length = Magnitude(rotation);
    m_ReferenceRotation = length < 1e-5f ? Quaternionf::identity() : rotation / length;
    // Conjugating by the configuration rotation turns the inverse of the reference rotation into
    // joint space. An identity reference cancels out and gives an identity drive orientation.
    if (m_Joint != nullptr)
        m_Joint->setDriveOrientation(
            physicsbody::ToKit(m_ConfigurationRotation * Conjugate(m_ReferenceRotation) * Conjugate(m_ConfigurationRotation)));
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    CreateIfActive();
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    CreateIfActive();
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    CreateIfActive();
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    CreateIfActive();
}
} // namespace Velmo

void RegisterCharacterJointClass() { DeclareClass<Velmo::CharacterJoint>(); }
