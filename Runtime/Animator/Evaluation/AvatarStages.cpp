#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

void AdvanceAvatarX(const AvatarConstant& avatar, const AvatarInput&, const AvatarOutput& output, AvatarMemory& memory)
{
    const bool human = IsHumanAvatar(avatar);
    if ((!human && !HasRootMotionBone(avatar)) || output.m_MotionOutput == nullptr)
        return;
    math::xform delta = output.m_MotionOutput->m_DX;
    if (human)
        delta.t = xmath::Scale(delta.t, avatar.m_Human->m_Scale);
    memory.m_AvatarX = xmath::Compose(memory.m_AvatarX, delta);
}

namespace
{

// Indices outside the array count as unbound.
inline bool Bound(SInt32 index, UInt32 count)
{
    return index >= 0 && UInt32(index) < count;
}

} // namespace

math::xform NodeFromValues(const NodeBinding& binding, const ValueArray& values, const math::xform& fallback)
{
    math::xform x;
    x.t = Bound(binding.positionIndex, values.positionCount) ? values.positionValues[binding.positionIndex] : fallback.t;
    x.q = Bound(binding.rotationIndex, values.rotationCount) ? values.rotationValues[binding.rotationIndex] : fallback.q;
    x.s = Bound(binding.scaleIndex, values.scaleCount) ? values.scaleValues[binding.scaleIndex] : fallback.s;
    return x;
}

void NodeToValues(const NodeBinding& binding, const math::xform& x, ValueArray& values)
{
    if (Bound(binding.positionIndex, values.positionCount))
        values.positionValues[binding.positionIndex] = x.t;
    if (Bound(binding.rotationIndex, values.rotationCount))
        values.rotationValues[binding.rotationIndex] = x.q;
    if (Bound(binding.scaleIndex, values.scaleCount))
        values.scaleValues[binding.scaleIndex] = x.s;
}

void ValuesToSkeletonPose(UInt32 count, const SkeletonPose& defaultPose, const ValueArray& values,
                          const NodeBinding* bindings, SkeletonPose& skeletonPose, const SInt32* excluded,
                          UInt32 first)
{
    for (UInt32 i = first; i < count; ++i)
        if (excluded == nullptr || excluded[i] == -1)
            skeletonPose.m_X[i] = NodeFromValues(bindings[i], values, defaultPose.m_X[i]);
}

void SkeletonPoseToValues(UInt32 count, const SkeletonPose& skeletonPose, const NodeBinding* bindings,
                          ValueArray& values)
{
    for (UInt32 i = 0; i < count; ++i)
        NodeToValues(bindings[i], skeletonPose.m_X[i], values);
}

void RetargetStage(const AvatarConstant&, const AvatarInput&, AvatarOutput&, const AvatarMemory&, AvatarWorkspace&,
                   const ControllerConstant*)
{
}

void StabilizeFoot(bool, const AvatarConstant&, const AvatarInput&, const AvatarMemory&, const AvatarWorkspace&,
                   AvatarOutput&)
{
}

void IKStage(const AvatarConstant&, const AvatarInput&, AvatarOutput&, AvatarMemory&, AvatarWorkspace&,
             const ControllerConstant*)
{
}

void HumanToAvatarSkeleton(const AvatarConstant&, const AvatarInput&, AvatarOutput&, const AvatarMemory&,
                           AvatarWorkspace&)
{
}

} // namespace tavrin::animation
