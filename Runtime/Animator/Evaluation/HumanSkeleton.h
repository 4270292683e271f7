#pragma once
// A human pose (muscle space) as the local skeleton pose of the avatar's
// human skeleton: bone rotations from muscles, fingers from hand poses, the
// hips placed relative to the body's centre of mass and orientation.
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/HumanPose.h"
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

// The human bones, as m_HumanBoneIndex numbers them.
enum HumanBone : UInt32
{
    kBoneHips, kBoneLeftUpperLeg, kBoneRightUpperLeg, kBoneLeftLowerLeg, kBoneRightLowerLeg, kBoneLeftFoot,
    kBoneRightFoot, kBoneSpine, kBoneChest, kBoneNeck, kBoneHead, kBoneLeftShoulder, kBoneRightShoulder,
    kBoneLeftUpperArm, kBoneRightUpperArm, kBoneLeftLowerArm, kBoneRightLowerArm, kBoneLeftHand, kBoneRightHand,
    kBoneLeftToes, kBoneRightToes, kBoneLeftEye, kBoneRightEye, kBoneJaw
};
static_assert(kBoneJaw + 1 == Human::kBoneCount);

// The body muscle driving each human bone's joint muscles x (twist), y and z; -1 for none.
extern const SInt8 MuscleBoneTable[Human::kBoneCount][3];

// The first of the 15 bones every humanoid needs (hips, legs, feet, spine,
// head, arms, hands) that human lacks (or whose node leaves its skeleton), -1 when none.
// It also answers 0 (the hips) when the human has no skeleton or a reference
// pose short of it, whatever its bone indices: a caller naming the missing
// bone checks those first. Every function below does nothing (or answers a
// neutral value) for a human this does not pass, and for poses shorter than its skeleton.
SInt32 FindMissingRequiredHumanBone(const Human& human);
// The skeleton node of a human bone, -1 when absent, past the bone table or past the skeleton.
SInt32 HumanBoneNode(const Human& human, UInt32 bone);
// The human has every required bone and pose holds a transform for each node of its skeleton.
bool IsHumanPoseUsable(const Human& human, const SkeletonPose& pose);

void BoneMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local, UInt32 bone);
// Bones 1 ... 23, then the hands.
void MusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& local);
// (0, 0, 0, 0) for an absent bone.
math::float4 BodySegmentCenter(const Human& human, const SkeletonPose& global, UInt32 bone);
// The hips' position when the present bones weigh nothing.
math::float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global);
math::float4 HumanBodyRotation(const Human& human, const SkeletonPose& global);
// Builds local from pose (goals and final muscles from second when given);
// work and global are scratch (global left stale). work is written before
// second is read: it must be neither pose nor second.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* second,
                             const math::xform& root, HumanPose& work, SkeletonPose& local, SkeletonPose& global);

} // namespace tavrin::animation
