/*
 * Holds two bodies in their relative pose by filling a six-degree-of-freedom descriptor and
 * handing it to the shared Joint code. Create starts from locked motions, takes over a simulating
 * joint's state, then adds bodies, flags and frames. The collision and frame changes instead read
 * the live kit joint back and load it again.
 */
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/JointKit.h"
#include "Runtime/Physics/Rigidbody.h"

namespace Velmo
{
IMPLEMENT_OBJECT_CLASS(FixedJoint)

namespace fixedjoint
{
// Every motion locked: the bodies keep their relative pose.
physics3d::D6JointDesc LockedDesc()
{
    physics3d::D6JointDesc desc;
    desc.xMotion = desc.yMotion = desc.zMotion = physics3d::kMotionLocked;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = physics3d::kMotionLocked;
    return desc;
}
} // namespace fixedjoint

FixedJoint::FixedJoint(MemLabelId label, int mode) : Joint(label, mode) {}

FixedJoint::~FixedJoint() {}

void FixedJoint::SetEnableCollision(bool value)
{
    physics3d::D6JointDesc desc;
    ReloadCollisionFlag(desc, value);
    Joint::SetEnableCollision(value);
}

void FixedJoint::Create()
{
    physics3d::D6JointDesc desc = fixedjoint::LockedDesc();
    // Comes before SetupJointDesc, because a saved state written afterwards would replace the
    // break limits, flags and actors set there.
    SaveSimulatingState(desc);
    SetupJointDesc(desc, 0);
    LoadOrCreate(desc);
}

void FixedJoint::ApplyChanges(int flags)
{
    physics3d::D6JointDesc desc;
    ApplyFrames(desc, flags);
}
} // namespace Velmo

void RegisterFixedJointClass() { DeclareClass<Velmo::FixedJoint>(); }
