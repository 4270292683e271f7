#pragma once
// Hand poses: finger muscles into the finger bones' local rotations.
// The finger and degree-of-freedom names are MuscleBindingNames.h's.
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/HumanPose.h"
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

const char* PhalangeName(UInt32 phalange);
void ResetHandBoneIndices(Hand& hand);
void ResetHandPose(HandPose& pose);
// The 20 finger muscles only.
void CopyHandDoFs(const HandPose& source, HandPose& destination);
// Every present finger bone's local rotation from its muscles.
void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose,
                            SkeletonPose& skeletonPose);

} // namespace tavrin::animation
