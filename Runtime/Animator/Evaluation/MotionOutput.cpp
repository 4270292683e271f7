/*
 * Folds root-motion records by copying, weighted sum, override or additive layering. Apart from
 * the reset, each operation turns its flags into a Groups value through TakingPart, and
 * ForEachField then hands every selected field to a lambda that combines dst with its source. The
 * gravity weight is no xform, so it is handled separately under the delta flag. Fields of
 * unselected groups keep what dst held, except in the weighted sum, which clears every group
 * first.
 */
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include <cmath>
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

namespace
{

using math::float4;
using math::xform;

// A pointer to member names a field without an object, so one lambda can reach the same field in
// dst and in its source.
typedef xform MotionOutput::*XformField;

// The field groups, each ended by a null member.
const XformField kDeltaGroup[] = {&MotionOutput::m_DX, nullptr};
const XformField kMotionGroup[] = {&MotionOutput::m_MotionX, &MotionOutput::m_MotionStartX,
                                   &MotionOutput::m_MotionStopX, nullptr};
const XformField kFeetGroup[] = {&MotionOutput::m_PrevRootX, &MotionOutput::m_PrevLeftFootX,
                                 &MotionOutput::m_PrevRightFootX, nullptr};
const XformField kTargetGroup[] = {&MotionOutput::m_TargetX, nullptr};

struct Groups
{
    bool delta;
    bool motion;
    bool feet;
    bool target;
};

// The groups are chosen independently: a human without root motion whose mask has all leg bits but
// not bit 0 of word0 takes part with the feet alone, while a non-human with root motion takes part
// with delta and motion.
Groups TakingPart(bool rootMotion, bool human, const HumanPoseMask& mask)
{
    const bool root = (mask.word0 & 1u) != 0;
    return Groups{rootMotion || (human && root), rootMotion, human && HumanPoseMaskHasLegs(mask), human && root};
}

// Calls f on every xform field of every taking-part group.
template<class F>
void ForEachField(const Groups& groups, F f)
{
    // An unselected group becomes a null list, which the inner loop skips. A selected list is
    // walked up to its null member, so a list without that end would be read past its bounds.
    const XformField* lists[] = {groups.delta ? kDeltaGroup : nullptr, groups.motion ? kMotionGroup : nullptr,
                                 groups.feet ? kFeetGroup : nullptr, groups.target ? kTargetGroup : nullptr};
    for (const XformField* list : lists)
        for (; list != nullptr && *list != nullptr; ++list)
            f(*list);
}

} // namespace

void InitMotionOutput(MotionOutput& out)
{
    out = MotionOutput();
}

void CopyMotionOutput(MotionOutput& dst, const MotionOutput& src, bool rootMotion, bool human,
                      const HumanPoseMask& mask)
{
    const Groups groups = TakingPart(rootMotion, human, mask);
    ForEachField(groups, [&](XformField f) { dst.*f = src.*f; });
    if (groups.delta)
        dst.m_GravityWeight = src.m_GravityWeight;
}

void BlendMotionOutputs(MotionOutput& dst, const MotionOutput* const* sources, const float* weights, int count,
                        bool rootMotion, bool human, const HumanPoseMask& mask)
{
    const Groups groups = TakingPart(rootMotion, human, mask);
    // The zero quaternion is the start of a sum, not a rotation; the normalising pass below makes
    // it one for the selected groups. Scales are not accumulated and stay 1. dst must not be among
    // the sources, because it is cleared before they are read.
    const xform cleared{float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(1, 1, 1, 1)};
    // Every group is cleared, taking part or not.
    ForEachField(Groups{true, true, true, true}, [&](XformField f) { dst.*f = cleared; });
    dst.m_GravityWeight = 0.0f;

    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float w = weights[i];
        const MotionOutput& src = *sources[i];
        total += w;
        ForEachField(groups, [&](XformField f) {
            xform& d = dst.*f;
            const xform& s = src.*f;
            d.t = xmath::Add(d.t, xmath::Scale(s.t, w));
            // Hemisphere of the running sum: the first source always adds as it is.
            d.q = xmath::Add(d.q, xmath::Scale(s.q, xmath::Dot(d.q, s.q) < 0.0f ? -w : w));
        });
        if (groups.delta)
            dst.m_GravityWeight += w * src.m_GravityWeight;
    }

    // Missing weight is filled with the identity rotation.
    const float rest = std::fmin(std::fmax(1.0f - total, 0.0f), 1.0f);
    // Weights 0.5 and 0.25 leave a rest of 0.25, which is added to w before normalising; with no
    // sources the result is the identity. Translations get no such filling and stay a plain
    // weighted sum.
    ForEachField(groups, [&](XformField f) {
        xform& d = dst.*f;
        d.q = xmath::Normalize(xmath::Add(d.q, float4(0, 0, 0, rest)));
    });
    // The gravity weight is averaged instead: values 1 and 0 under weights 0.5 and 0.25 give 0.5 /
    // 0.75, about 0.67.
    if (groups.delta && total > 0.0f)
        dst.m_GravityWeight /= total;
}

void BlendMotionOutputOverride(MotionOutput& dst, const MotionOutput& src, float weight, bool rootMotion, bool human,
                               const HumanPoseMask& mask)
{
    // The negated test also sends a NaN weight to the copy, so it never enters the blend
    // arithmetic.
    if (!(weight < 1.0f))
    {
        CopyMotionOutput(dst, src, rootMotion, human, mask);
        return;
    }
    const Groups groups = TakingPart(rootMotion, human, mask);
    const float w = weight;
    ForEachField(groups, [&](XformField f) {
        xform& d = dst.*f;
        const xform& s = src.*f;
        d.t = xmath::Lerp(d.t, s.t, w);
        // q and −q are the same rotation; flipping the source onto dst's side makes the blend take
        // the shorter way.
        const float4 sq = std::signbit(xmath::Dot(d.q, s.q)) ? xmath::Neg(s.q) : s.q;
        d.q = xmath::Normalize(xmath::Lerp(d.q, sq, w));
        d.s = xmath::GeometricBlend(d.s, s.s, w);
    });
    if (groups.delta)
        dst.m_GravityWeight += w * (src.m_GravityWeight - dst.m_GravityWeight);
}

void BlendMotionOutputAdditive(MotionOutput& dst, const MotionOutput& src, float weight, bool rootMotion, bool human,
                               const HumanPoseMask& mask)
{
    const Groups groups = TakingPart(rootMotion, human, mask);
    const float w = weight;
    ForEachField(groups, [&](XformField f) {
        xform& d = dst.*f;
        const xform& s = src.*f;
        const float4 t = xmath::Scale(s.t, w);
        const float4 q = xmath::ScaleRotation(s.q, w);
        const float4 sc = xmath::SignedPower(s.s, w);
        // The translation comes first because it is scaled and turned by dst's scale and rotation
        // as they were before this layer.
        d.t = xmath::Add(d.t, xmath::Rotate(d.q, xmath::Mul(d.s, t)));
        d.q = xmath::Normalize(xmath::QuatMul(d.q, q));
        d.s = xmath::Mul(d.s, sc);
    });
    if (groups.delta)
        dst.m_GravityWeight += w * src.m_GravityWeight;
}

} // namespace tavrin::animation
