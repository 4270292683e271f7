#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/AnimatorValueBindings.h"

namespace tavrin::animation
{

void AdvanceAvatarX(const AvatarConstant&, const AvatarInput&, const AvatarOutput&, AvatarMemory&) {}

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
        x.t = Bound(b.positionIndex, values.m_PositionCount) ? values.m_PositionValues[b.positionIndex] : d.t;
        x.q = Bound(b.rotationIndex, values.m_QuaternionCount) ? values.m_QuaternionValues[b.rotationIndex] : d.q;
        x.s = Bound(b.scaleIndex, values.m_ScaleCount) ? values.m_ScaleValues[b.scaleIndex] : d.s;
    }
}

void SkeletonPoseToValues(UInt32 count, const SkeletonPose& skeletonPose, const NodeBinding* bindings,
                          ValueArray& values)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        const NodeBinding& b = bindings[i];
        const math::xform& x = skeletonPose.m_X[i];
        if (Bound(b.positionIndex, values.m_PositionCount))
            values.m_PositionValues[b.positionIndex] = x.t;
        if (Bound(b.rotationIndex, values.m_QuaternionCount))
            values.m_QuaternionValues[b.rotationIndex] = x.q;
        if (Bound(b.scaleIndex, values.m_ScaleCount))
            values.m_ScaleValues[b.scaleIndex] = x.s;
    }
}

} // namespace tavrin::animation
