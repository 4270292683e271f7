#pragma once
// The joint records in the kit layer's units, for the joint files.
#include <utility>
#include "Platform/Physics3D/Physics3DJoint.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/JointRecords.h"

// A soft limit in the kit's units (limit in radians when it is an angle).
inline physics3d::SoftLimitDesc ToKitLimit(const SoftJointLimit& limit, bool angle)
{
    physics3d::SoftLimitDesc desc;
    desc.value = angle ? JointDegreesToRadians(limit.limit) : limit.limit;
    desc.restitution = limit.bounciness;
    desc.spring = limit.spring;
    desc.damping = limit.damper;
    return desc;
}
// The low and high angle limits, exchanged when the low one is above.
inline physics3d::SoftLimitPairDesc ToKitLimitPair(const SoftJointLimit& low, const SoftJointLimit& high)
{
    physics3d::SoftLimitPairDesc pair{ToKitLimit(low, true), ToKitLimit(high, true)};
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}
inline physics3d::DriveDesc ToKitDrive(const JointDrive& drive)
{
    physics3d::DriveDesc desc;
    desc.driveType = static_cast<uint32_t>(drive.mode);
    desc.spring = drive.positionSpring;
    desc.damping = drive.positionDamper;
    desc.forceLimit = drive.maximumForce;
    return desc;
}
