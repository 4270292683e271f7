#pragma once
// A joint's local rotation as muscle values (limit-normalised angles about
// its axes) and back, and turning a rotation so that its bone points like
// another while keeping its own twist.
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

// Muscles (x, y, z, 0) of the node's local rotation in pose.
math::float4 NodeRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& pose, UInt32 node);
// Writes the node's local rotation from muscles (w ignored); t and s untouched.
void NodeMusclesToRotation(const Skeleton& skeleton, SkeletonPose& pose, const math::float4& muscles, UInt32 node);
// The node's rotation for zero muscles: normalize(m_PreQ · conj(m_PostQ)); identity without axes.
math::float4 NodeRestRotation(const Skeleton& skeleton, UInt32 node);
// Turns rotation so that the node's bone axis points where target points it;
// opposite bone axes (xmath::ShortestArc finds no arc) leave it unchanged.
void AimNodeAxis(const Skeleton& skeleton, const math::float4& target, math::float4& rotation, UInt32 node);

} // namespace tavrin::animation
