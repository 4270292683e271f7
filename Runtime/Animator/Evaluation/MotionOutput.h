#pragma once
// The root-motion record of a clip, leaf, state or layer, and the blends the
// state and controller evaluations fold them with. Each operation works
// field group by field group; a group takes part only when the avatar kind
// and the layer's body mask call for it.
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"

namespace tavrin::animation
{

// All 59 bits of a body mask (the upper five bits of word1 stay clear).
inline void HumanPoseMaskSetAll(HumanPoseMask& mask)
{
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0x07FFFFFFu;
}
// Bits 19 … 34, the sixteen leg muscles, all set.
inline bool HumanPoseMaskHasLegs(const HumanPoseMask& mask)
{
    return (mask.word0 & 0xFFF80000u) == 0xFFF80000u && (mask.word1 & 0x7u) == 0x7u;
}

struct alignas(16) MotionOutput
{
    math::xform m_DX;
    math::xform m_MotionX;
    math::xform m_MotionStartX;
    math::xform m_MotionStopX;
    math::xform m_PrevRootX;
    math::xform m_PrevLeftFootX;
    math::xform m_PrevRightFootX;
    math::xform m_TargetX;
    float m_GravityWeight = 0.0f;
};

// Eight identity xforms, gravity weight 0.
void InitMotionOutput(MotionOutput& out);
// The whole xforms of every taking-part group, the gravity weight with the delta group.
void CopyMotionOutput(MotionOutput& dst, const MotionOutput& src, bool rootMotion, bool human,
                      const HumanPoseMask& mask);
// Weighted sum of count outputs; missing weight fills in the identity rotation.
void BlendMotionOutputs(MotionOutput& dst, const MotionOutput* const* sources, const float* weights, int count,
                        bool rootMotion, bool human, const HumanPoseMask& mask);
// Override layer: src over dst by weight (a weight not below 1 copies).
void BlendMotionOutputOverride(MotionOutput& dst, const MotionOutput& src, float weight, bool rootMotion, bool human,
                               const HumanPoseMask& mask);
// Additive layer: dst composed with src scaled by weight.
void BlendMotionOutputAdditive(MotionOutput& dst, const MotionOutput& src, float weight, bool rootMotion, bool human,
                               const HumanPoseMask& mask);

} // namespace tavrin::animation
