#pragma once
// The avatar stages after the controller evaluation: advancing the avatar
// frame by the root motion, the humanoid retarget (with foot stabilisation),
// IK and placement of the human skeleton into the avatar skeleton, and the
// copies between a skeleton pose and the bound values.
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Core/Misc/BaseTypes.h"

struct ValueArray;
struct NodeBinding;

namespace tavrin::animation
{

struct AvatarConstant;
struct AvatarInput;
struct AvatarOutput;
struct AvatarMemory;
struct AvatarWorkspace;

// The angle between two orientations, 2·acos(|dot|), in radians.
float RotationAngleBetween(const math::float4& a, const math::float4& b);
// avatarX ∘ delta, the delta's translation first scaled by the human scale for a human avatar.
math::xform ComposeAvatarDelta(const AvatarConstant& avatar, const math::xform& avatarX, const math::xform& delta);
// m_AvatarX = m_AvatarX ∘ the output's m_DX (its translation scaled by the
// human scale for a human), for a human avatar or one with a root motion bone.
void AdvanceAvatarX(const AvatarConstant& avatar, const AvatarInput& input, const AvatarOutput& output,
                    AvatarMemory& memory);
// Humanoid only, with a controller: the output human pose into workspace pose A
// (the human skeleton's local pose), then the feet stabilised when a state asks.
void RetargetStage(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                   const AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller);
// Foot goal 0 (isLeft) or 1 of the second output pose: weights 1, held to
// the speed the foot moves at in its clips plus the gap between the evaluated
// avatar frame and m_AvatarX, then the feet spacing. The goal and the kept
// foot are in the avatar's world frame (as the retarget leaves the goals and
// the IK stage keeps them), the kept foot with its spacing; the speeds are
// compared in the clip's units. In play the frame advances before the
// retarget, so that gap is only where the Transform did not follow the root
// motion (stopped by a collider, root motion off, moved by a script).
void StabilizeFoot(bool isLeft, const AvatarConstant& avatar, const AvatarInput& input, const AvatarMemory& memory,
                   const AvatarWorkspace& workspace, AvatarOutput& output);
// Humanoid only, with a controller: look-at and goals on workspace pose A;
// keeps the feet for the next frame and clears the weights.
void IKStage(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
             AvatarWorkspace& workspace, const ControllerConstant* controller);
// Humanoid only: twist spread, then every human bone's local transform onto
// its avatar node of the output skeleton pose (node 0 the avatar frame).
void HumanToAvatarSkeleton(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                           const AvatarMemory& memory, AvatarWorkspace& workspace);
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
