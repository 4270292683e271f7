#pragma once
// Human pose records' common operations (reset, clear, copies, folding the
// muscles of absent optional bones, goal axis offsets) and the pose algebra
// that layers, blend trees and clips combine poses with in muscle space.
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/HumanPose.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

// ---- common operations ----
void ResetHumanPose(HumanPose& pose);
// Root and goal transforms identity, body and finger muscles 0; look-at, weights, grab frames kept.
void ClearHumanPose(HumanPose& pose);
// Root and goal transforms unless musclesOnly; body and finger muscles always.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly);
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
// Muscles of an absent neck, chest or shoulder into their neighbour's.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
// The constant axis rotation of goal 0 ... 3 (identity past them).
math::float4 HumanGoalAxisOffset(UInt32 goal);
// A layer's body mask as it applies to this human: the finger bits (57, 58)
// only where the human has that hand.
HumanPoseMask HumanLayerMask(const HumanPoseMask& mask, const Human& human);

// ---- algebra ----
// W(x, w): t·w, rotation scaled toward identity, scale raised to w.
math::xform WeightXform(const math::xform& x, float w);
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& out, const HumanPose& a, float weight);
// M(x): x mirrored left to right (t.x, q.y and q.z negated).
math::xform MirrorXform(const math::xform& x);
// The rotation of goal 0 ... 3 after its mirror, turned half about y (a foot)
// or about z (a hand) so the goal's frame faces its new side.
math::float4 MirrorGoalTurn(const math::float4& q, UInt32 goal);
void HumanPoseMirror(HumanPose& pose);
// out must not be one of poses.
void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, UInt32 count);
void HumanPoseOverrideBlend(HumanPose& pose, const HumanPose& layer, float weight, const HumanPoseMask& mask);
void HumanPoseAdditiveBlend(HumanPose& pose, const HumanPose& layer, float weight, const HumanPoseMask& mask);

} // namespace tavrin::animation
