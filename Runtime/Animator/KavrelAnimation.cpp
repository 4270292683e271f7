#include "Runtime/Animator/KavrelAnimation.h"

const void* KavrelAnimation::GetSkeletonPose(Animator&) { return nullptr; }
bool KavrelAnimation::GetSkinnedBoneMatrices(Animator&, const UInt16*, int, Matrix4x4f*) { return false; }
AnimatorPoseJobFunction KavrelAnimation::GetPoseJobFunction() { return nullptr; }
bool KavrelAnimation::BindSkinnedBones(Animator&, const UInt32*, int, UInt16*) { return false; }
void CreateKavrelAnimation() {}
void DestroyKavrelAnimation() {}
SInt32 SkinMatricesFromPose(void*) { return 0; }
