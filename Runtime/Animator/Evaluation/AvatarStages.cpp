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

void ValuesToSkeletonPose(UInt32 count, const SkeletonPose& defaultPose, const ValueArray& values,
                          const NodeBinding* bindings, SkeletonPose& skeletonPose, const SInt32* excluded,
                          UInt32 first)
{
    for (UInt32 i = first; i < count; ++i)
    {
        if (excluded != nullptr && excluded[i] != -1)
            continue;
        const NodeBinding& b = bindings[i];
        const math::xform& d = defaultPose.m_X[i];
        math::xform& x = skeletonPose.m_X[i];
        x.t = Bound(b.positionIndex, values.positionCount) ? values.positionValues[b.positionIndex] : d.t;
        x.q = Bound(b.rotationIndex, values.rotationCount) ? values.rotationValues[b.rotationIndex] : d.q;
        x.s = Bound(b.scaleIndex, values.scaleCount) ? values.scaleValues[b.scaleIndex] : d.s;
    }
}

void SkeletonPoseToValues(UInt32 count, const SkeletonPose& skeletonPose, const NodeBinding* bindings,
                          ValueArray& values)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        const NodeBinding& b = bindings[i];
        const math::xform& x = skeletonPose.m_X[i];
        if (Bound(b.positionIndex, values.positionCount))
            values.positionValues[b.positionIndex] = x.t;
        if (Bound(b.rotationIndex, values.rotationCount))
            values.rotationValues[b.rotationIndex] = x.q;
        if (Bound(b.scaleIndex, values.scaleCount))
            values.scaleValues[b.scaleIndex] = x.s;
    }
}

} // namespace tavrin::animation
