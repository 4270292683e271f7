#pragma once
// Conversions between the engine's math records and the kit layer's, for
// the joint files.
#include <utility>
#include "Platform/Physics3D/Physics3DJoint.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Physics/JointRecords.h"

namespace jointkit
{
inline physics3d::Vec3 ToKit(const Vector3f& v) { return physics3d::Vec3{v.x, v.y, v.z}; }
inline physics3d::Quat ToKit(const Quaternionf& q) { return physics3d::Quat{q.x, q.y, q.z, q.w}; }
inline Vector3f FromKit(const physics3d::Vec3& v) { return Vector3f(v.x, v.y, v.z); }

// A soft limit in the kit's units (limit in radians when it is an angle).
inline physics3d::SoftLimitDesc ToKit(const SoftJointLimit& limit, bool angle)
{
    physics3d::SoftLimitDesc desc;
    desc.value = angle ? JointDegreesToRadians(limit.limit) : limit.limit;
    desc.restitution = limit.bounciness;
    desc.spring = limit.spring;
    desc.damping = limit.damper;
    return desc;
}
// The low and high angle limits, exchanged when the low one is above.
inline physics3d::SoftLimitPairDesc ToKitPair(const SoftJointLimit& low, const SoftJointLimit& high)
{
    physics3d::SoftLimitPairDesc pair{ToKit(low, true), ToKit(high, true)};
    if (pair.low.value > pair.high.value)
        std::swap(pair.low, pair.high);
    return pair;
}
inline physics3d::DriveDesc ToKit(const JointDrive& drive)
{
    physics3d::DriveDesc desc;
    desc.driveType = static_cast<uint32_t>(drive.mode);
    desc.spring = drive.positionSpring;
    desc.damping = drive.positionDamper;
    desc.forceLimit = drive.maximumForce;
    return desc;
}
} // namespace jointkit
