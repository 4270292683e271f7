#pragma once
// The Animator module's side of skinning: skinned mesh renderers under an
// Animator without a transform hierarchy take their bone matrices from the
// Animator's skeleton pose through this process-wide interface object.
#include "Runtime/Scene/AnimationInterface.h"

class KavrelAnimation final : public IAnimation
{
public:
    const void* GetSkeletonPose(Animator& animator) override;
    bool GetSkinnedBoneMatrices(Animator& animator, const UInt16* skeletonIndices, int count,
                                Matrix4x4f* out) override;
    AnimatorPoseJobFunction GetPoseJobFunction() override;
    bool BindSkinnedBones(Animator& animator, const UInt32* boneNameHashes, int count, UInt16* out) override;
};

// At the Animator class's init and clean-up.
void CreateKavrelAnimation();
void DestroyKavrelAnimation();
// The pose job: base × node TRS × bind pose per bone (userData an AnimatorPoseJob*).
SInt32 SkinMatricesFromPose(void* job);
