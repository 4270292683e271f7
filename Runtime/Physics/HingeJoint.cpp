/*
 * Turns the hinge's limits, spring and motor, kept in degrees, into a revolute descriptor in
 * radians. Each setter stores its value and rebuilds through Create when the game object is
 * active; on an inactive one the value waits for the next Create. Frame and collision changes skip
 * that path and edit the live kit joint through a read-back.
 */
#include "Runtime/Physics/HingeJoint.h"
#include <utility>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/JointKit.h"
#include "Runtime/Physics/Rigidbody.h"

namespace Velmo
{
IMPLEMENT_OBJECT_CLASS(HingeJoint)

HingeJoint::HingeJoint(MemLabelId label, int mode) : Joint(label, mode) {}

HingeJoint::~HingeJoint() {}

void HingeJoint::SetEnableCollision(bool value)
{
    physics3d::RevoluteJointDesc desc;
    ReloadCollisionFlag(desc, value);
    Joint::SetEnableCollision(value);
}

// The limits come by value, so clamping and swapping affect the descriptor alone and m_Limits
// keeps what was stored.
void HingeJoint::ConvertLimits(JointLimits limits, physics3d::RevoluteJointDesc& desc) const
{
    for (float* value : {&limits.min, &limits.max})
    {
        // A max of 400 is reported and becomes 360, which is 2 pi radians in the descriptor.
        if (*value < -360.0f || *value > 360.0f)
        {
            ErrorStringObject("Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.",
                              this);
            *value = *value < 0.0f ? -360.0f : 360.0f;
        }
    }
    desc.limit.low = {JointDegreesToRadians(limits.min), limits.minBounce, limits.minHardness};
    desc.limit.high = {JointDegreesToRadians(limits.max), limits.maxBounce, limits.maxHardness};
    // Whole records change places, so bounce and hardness stay with their angle: min 90 and max
    // -30 give low -30 and high 90, in radians.
    if (desc.limit.low.value > desc.limit.high.value)
        std::swap(desc.limit.low, desc.limit.high);
}

void HingeJoint::Create()
{
    physics3d::RevoluteJointDesc desc;
    // The saved state goes in first; the fields written below then override its motor, limits,
    // spring and flags.
    SaveSimulatingState(desc);
    desc.motor.velTarget = JointDegreesToRadians(m_Motor.targetVelocity);
    desc.motor.maxForce = m_Motor.force;
    desc.motor.freeSpin = m_Motor.freeSpin != 0;
    ConvertLimits(m_Limits, desc);
    desc.spring.spring = m_Spring.spring;
    desc.spring.damper = m_Spring.damper;
    desc.spring.targetValue = JointDegreesToRadians(m_Spring.targetPosition);
    // Assigned rather than or-ed in, so a switch turned off also clears the flag that a saved
    // state brought along.
    desc.flags = (m_UseLimits ? physics3d::kRevoluteLimitEnabled : 0) |
                 (m_UseMotor ? physics3d::kRevoluteMotorEnabled : 0) |
                 (m_UseSpring ? physics3d::kRevoluteSpringEnabled : 0);
    SetupJointDesc(desc, 0);
    LoadOrCreate(desc);
}

void HingeJoint::ApplyChanges(int flags)
{
    physics3d::RevoluteJointDesc desc;
    ApplyFrames(desc, flags);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    CreateIfActive();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    CreateIfActive();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    CreateIfActive();
}

void HingeJoint::SetUseLimits(bool value)
{
    m_UseLimits = value;
    CreateIfActive();
}

void HingeJoint::SetUseMotor(bool value)
{
    m_UseMotor = value;
    CreateIfActive();
}

void HingeJoint::SetUseSpring(bool value)
{
    m_UseSpring = value;
    CreateIfActive();
}
} // namespace Velmo

void RegisterHingeJointClass() { DeclareClass<Velmo::HingeJoint>(); }
