#pragma once
// The avatar stages after the controller evaluation that a generic avatar
// needs: advancing the avatar frame by the root motion, and the copies
// between a skeleton pose and the bound values. The humanoid stages join later.
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Core/Misc/BaseTypes.h"

struct ValueArray;
struct NodeBinding;

namespace tavrin::animation
{

struct AvatarConstant;
struct AvatarInput;
struct AvatarOutput;
struct AvatarMemory;

// m_AvatarX = m_AvatarX ∘ the output's m_DX (its translation scaled by the
// human scale for a human), for a human avatar or one with a root motion bone.
void AdvanceAvatarX(const AvatarConstant& avatar, const AvatarInput& input, const AvatarOutput& output,
                    AvatarMemory& memory);
// One node from its bound values, each unbound part (index outside its array) from fallback.
math::xform NodeFromValues(const NodeBinding& binding, const ValueArray& values, const math::xform& fallback);
// One node's bound parts into their values.
void NodeToValues(const NodeBinding& binding, const math::xform& x, ValueArray& values);
// Nodes first … count-1 whose excluded entry is -1 (all when excluded is null): each
// part from its bound value, from defaultPose where unbound.
void ValuesToSkeletonPose(UInt32 count, const SkeletonPose& defaultPose, const ValueArray& values,
                          const NodeBinding* bindings, SkeletonPose& skeletonPose, const SInt32* excluded,
                          UInt32 first);
// Every bound part of nodes 0 … count-1 into its value.
void SkeletonPoseToValues(UInt32 count, const SkeletonPose& skeletonPose, const NodeBinding* bindings,
                          ValueArray& values);

} // namespace tavrin::animation
