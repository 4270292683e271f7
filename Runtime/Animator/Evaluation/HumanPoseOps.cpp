/*
 * Does arithmetic on human poses: muscles are plain floats that add and scale, while the root and
 * the four goal transforms need rotation-aware steps. Adding, subtracting, weighting and blending
 * each pass one lambda for floats and one for transforms to EachMuscle and EachTransform, which
 * apply them where a HumanPoseMask selects. Mirroring and folding work on muscle numbers directly
 * and so depend on the order of m_DoFArray. Look-at values and goal weights are written only by
 * ResetHumanPose; the other operations leave them as they were in the output pose.
 */
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include "Runtime/Animator/Evaluation/HandPose.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{
namespace
{
using math::float4;
using math::xform;

// Bit layout of a HumanPoseMask: the root, then one bit per body muscle, one per goal and one per
// whole hand. Muscle i has bit 1 + i, so the muscles straddle both words: muscle 30 is the top bit
// of word0 and muscle 31 the lowest of word1.
constexpr UInt32 kRootBit = 0;
constexpr UInt32 kFirstMuscleBit = 1;
constexpr UInt32 kFirstGoalBit = 53;
constexpr UInt32 kLeftHandBit = 57;
constexpr UInt32 kRightHandBit = 58;
constexpr UInt32 kBodyMuscles = UInt32(HumanPose::kDoFCount);
constexpr UInt32 kFingerMuscles = UInt32(HandPose::kDoFCount);
constexpr UInt32 kGoals = UInt32(HumanPose::kGoalCount);

// bit must be below 64, since a larger shift of a 32-bit word is undefined. Goal 0, bit 53, is
// read as word1 >> 21.
bool MaskBit(const HumanPoseMask& mask, UInt32 bit)
{
    return ((bit < 32 ? mask.word0 >> bit : mask.word1 >> (bit - 32)) & 1u) != 0;
}

void SetMaskBit(HumanPoseMask& mask, UInt32 bit, bool on)
{
    // A reference, so the assignment below lands in the caller's mask. Bit 57 becomes flag 1 << 25
    // in word1.
    UInt32& word = bit < 32 ? mask.word0 : mask.word1;
    const UInt32 flag = 1u << (bit % 32);
    word = on ? (word | flag) : (word & ~flag);
}

HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    HumanPoseMaskSetAll(mask);
    return mask;
}

// f(out, a, b) on every body and finger muscle that mask selects. out may be
// a or b: each value is read before it is written.
template<class F>
void EachMuscle(HumanPose& out, const HumanPose& a, const HumanPose& b, const HumanPoseMask& mask, F f)
{
    for (UInt32 i = 0; i < kBodyMuscles; ++i)
        if (MaskBit(mask, kFirstMuscleBit + i))
            f(out.m_DoFArray[i], a.m_DoFArray[i], b.m_DoFArray[i]);
    // One bit switches all finger muscles of a hand together; a mask cannot select a single
    // finger.
    if (MaskBit(mask, kLeftHandBit))
        for (UInt32 d = 0; d < kFingerMuscles; ++d)
            f(out.m_LeftHandPose.m_DoFArray[d], a.m_LeftHandPose.m_DoFArray[d], b.m_LeftHandPose.m_DoFArray[d]);
    if (MaskBit(mask, kRightHandBit))
        for (UInt32 d = 0; d < kFingerMuscles; ++d)
            f(out.m_RightHandPose.m_DoFArray[d], a.m_RightHandPose.m_DoFArray[d], b.m_RightHandPose.m_DoFArray[d]);
}

// f(out, a, b) on the four goals' transforms, then the root's, as mask selects.
template<class F>
void EachTransform(HumanPose& out, const HumanPose& a, const HumanPose& b, const HumanPoseMask& mask, F f)
{
    // Only m_X is handed to f, so m_WeightT and m_WeightR stay out of reach of every operation
    // built on this walk.
    for (UInt32 g = 0; g < kGoals; ++g)
        if (MaskBit(mask, kFirstGoalBit + g))
            f(out.m_GoalArray[g].m_X, a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    if (MaskBit(mask, kRootBit))
        f(out.m_RootX, a.m_RootX, b.m_RootX);
}
} // namespace

// ---- common operations ----

void ResetHumanPose(HumanPose& pose)
{
    pose.m_RootX = xform();
    pose.m_LookAtPosition = float4(0, 0, 0, 0);
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = xform();
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
    }
    ResetHandPose(pose.m_LeftHandPose);
    ResetHandPose(pose.m_RightHandPose);
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
}

void ClearHumanPose(HumanPose& pose)
{
    // The pose stands in for both inputs as well, which is harmless because the lambda ignores
    // them.
    EachMuscle(pose, pose, pose, FullMask(), [](float& o, float, float) { o = 0.0f; });
    EachTransform(pose, pose, pose, FullMask(), [](xform& o, const xform&, const xform&) { o = xform(); });
}

void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    if (!musclesOnly)
        EachTransform(destination, source, source, FullMask(), [](xform& o, const xform& s, const xform&) { o = s; });
    std::copy(std::begin(source.m_DoFArray), std::end(source.m_DoFArray), destination.m_DoFArray);
    CopyHandDoFs(source.m_LeftHandPose, destination.m_LeftHandPose);
    CopyHandDoFs(source.m_RightHandPose, destination.m_RightHandPose);
}

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // A full mask selects everything, so the plain copy gives the same result as the bit-by-bit
    // path below.
    const HumanPoseMask full = FullMask();
    if (mask.word1 == full.word1 && mask.word0 == full.word0)
    {
        CopyHumanPose(destination, source, false);
        return;
    }
    // What the mask leaves out is cleared, not kept.
    for (UInt32 i = 0; i < kBodyMuscles; ++i)
        destination.m_DoFArray[i] = MaskBit(mask, kFirstMuscleBit + i) ? source.m_DoFArray[i] : 0.0f;
    // Left before right, matching kLeftHandBit + h. Each pair holds the destination first, while
    // CopyHandDoFs takes the source first, hence second before first in the call.
    const std::pair<HandPose*, const HandPose*> hands[2] = {
        {&destination.m_LeftHandPose, &source.m_LeftHandPose}, {&destination.m_RightHandPose, &source.m_RightHandPose}};
    for (UInt32 h = 0; h < 2; ++h)
    {
        if (MaskBit(mask, kLeftHandBit + h))
            CopyHandDoFs(*hands[h].second, *hands[h].first);
        else
            std::fill(std::begin(hands[h].first->m_DoFArray), std::end(hands[h].first->m_DoFArray), 0.0f);
    }
    for (UInt32 g = 0; g < kGoals; ++g)
        destination.m_GoalArray[g].m_X = MaskBit(mask, kFirstGoalBit + g) ? source.m_GoalArray[g].m_X : xform();
    destination.m_RootX = MaskBit(mask, kRootBit) ? source.m_RootX : xform();
}

// Lets a neighbouring bone perform the motion of a bone the skeleton lacks. With no neck, a neck
// muscle of 0.2 and a head muscle of 0.3 become 0 and 0.5. Since each source muscle is zeroed,
// folding the same pose again adds nothing more.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    auto fold = [m](UInt32 into, UInt32 from, float share) {
        m[into] += share * m[from];
        m[from] = 0.0f;
    };
    // Indices follow the HumanBone enum: 9 is the neck, 8 the chest, 11 and 12 the left and right
    // shoulders.
    const SInt32* bones = human.m_HumanBoneIndex;
    if (bones[9] < 0) // neck into head
        for (UInt32 k = 0; k < 3; ++k)
            fold(9 + k, 6 + k, 1.0f);
    if (bones[8] < 0) // chest into spine
        for (UInt32 k = 0; k < 3; ++k)
            fold(0 + k, 3 + k, 1.0f);
    if (bones[11] < 0) // shoulder down-up and front-back into the arm's
    {
        // The arm takes only a share of the shoulder's muscle: 0.4 in muscle 34 adds 0.06 to
        // muscle 36, and 0.4 in muscle 35 adds 0.1125 to muscle 37. The right side below uses the
        // same shares, nine muscles further on.
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (bones[12] < 0)
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}

math::float4 HumanGoalAxisOffset(UInt32 goal)
{
    // 0.70710701 as it is stored, a little above the rounded 1/√2.
    static const float4 kOffsets[kGoals] = {
        float4(0.5f, -0.5f, 0.5f, 0.5f),
        float4(0.5f, -0.5f, 0.5f, 0.5f),
        float4(0.70710701f, 0.0f, 0.70710701f, 0.0f),
        float4(0.0f, 0.70710701f, 0.0f, 0.70710701f),
    };
    return goal < kGoals ? kOffsets[goal] : float4(0, 0, 0, 1);
}

HumanPoseMask HumanLayerMask(const HumanPoseMask& mask, const Human& human)
{
    // Starts from the layer's own mask and can only clear hand bits: a hand the mask leaves out
    // stays out even if the human has it.
    HumanPoseMask result = mask;
    SetMaskBit(result, kLeftHandBit, MaskBit(mask, kLeftHandBit) && human.m_HasLeftHand);
    SetMaskBit(result, kRightHandBit, MaskBit(mask, kRightHandBit) && human.m_HasRightHand);
    return result;
}

// ---- algebra ----

math::xform WeightXform(const math::xform& x, float w)
{
    // Scale is weighted by a power because scales combine by multiplying: 4 at w = 0.5 becomes 2,
    // and two such halves multiply back to 4.
    xform r;
    r.t = xmath::Scale(x.t, w);
    r.q = xmath::ScaleRotation(x.q, w);
    r.s = xmath::SignedPower(x.s, w);
    return r;
}

void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    const HumanPoseMask all = FullMask();
    EachMuscle(out, a, b, all, [](float& o, float x, float y) { o = x + y; });
    // The order matters: y is applied inside x's frame, so swapping a and b changes the transforms
    // though not the muscles.
    EachTransform(out, a, b, all, [](xform& o, const xform& x, const xform& y) { o = xmath::Compose(x, y); });
}

// The counterpart of HumanPoseAdd: a is expressed in b's frame, so for transforms of scale 1,
// adding the result onto b gives a again. Muscles of 0.7 and 0.2 leave 0.5.
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    const HumanPoseMask all = FullMask();
    EachMuscle(out, a, b, all, [](float& o, float x, float y) { o = x - y; });
    // b's scale is not divided out: the difference always has scale 1.
    EachTransform(out, a, b, all, [](xform& o, const xform& x, const xform& y) {
        const float4 inverse = xmath::QuatConj(y.q);
        // A new xform is the identity, and r.s is left at that value on purpose; building in o
        // instead would keep the old scale.
        xform r;
        r.t = xmath::Rotate(inverse, xmath::Sub(x.t, y.t));
        r.q = xmath::Normalize(xmath::QuatMul(inverse, x.q));
        o = r;
    });
}

void HumanPoseWeight(HumanPose& out, const HumanPose& a, float weight)
{
    // The weight is not clamped: 0 empties the muscles, and values above 1 exaggerate the pose.
    const HumanPoseMask all = FullMask();
    EachMuscle(out, a, a, all, [weight](float& o, float x, float) { o = weight * x; });
    EachTransform(out, a, a, all, [weight](xform& o, const xform& x, const xform&) { o = WeightXform(x, weight); });
}

math::xform MirrorXform(const math::xform& x)
{
    // Reflection in the x = 0 plane keeps turns about x and reverses turns about y and z: +30°
    // about y becomes -30°. Applying it twice restores x.
    xform m = x;
    m.t.x = -x.t.x;
    m.q.y = -x.q.y;
    m.q.z = -x.q.z;
    return m;
}

math::float4 MirrorGoalTurn(const math::float4& q, UInt32 goal)
{
    const float4 halfTurn = goal < 2 ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0);
    // Multiplying on the right makes the half turn happen about the goal's own axis rather than
    // the parent's.
    return xmath::Normalize(xmath::QuatMul(q, halfTurn));
}

void HumanPoseMirror(HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    // Spine and chest, three muscles each. The first of each triple drives the joint's z axis in
    // MuscleBoneTable and keeps its sign; the y and x muscles, which lean and twist sideways,
    // flip.
    static const float kTrunkSigns[6] = {1, -1, -1, 1, -1, -1};
    static const float kHeadSigns[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (UInt32 i = 0; i < 6; ++i)
        m[i] *= kTrunkSigns[i];
    for (UInt32 i = 0; i < 12; ++i)
        m[6 + i] *= kHeadSigns[i];
    // Limb muscles change sides without a sign change: muscle 37 of the left arm trades places
    // with 46 of the right. The blocks are nine muscles per arm and eight per leg, so they must
    // stay in step with MuscleBoneTable.
    std::swap_ranges(m + 34, m + 43, m + 43); // arms
    std::swap_ranges(m + 18, m + 26, m + 26); // legs

    HumanGoal* goals = pose.m_GoalArray;
    std::swap(goals[0].m_X, goals[1].m_X);
    std::swap(goals[2].m_X, goals[3].m_X);
    for (UInt32 g = 0; g < kGoals; ++g)
    {
        xform& x = goals[g].m_X;
        x = MirrorXform(x);
        x.q = MirrorGoalTurn(x.q, g);
    }
    pose.m_RootX = MirrorXform(pose.m_RootX);
    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
}

void HumanPoseBlend(HumanPose& out, const HumanPose* const* poses, const float* weights, UInt32 count)
{
    const HumanPoseMask all = FullMask();
    // The rotation starts at zero, not at the identity, so that it adds no weight of its own to
    // the sum. Scale starts at 1 because scales are multiplied together.
    const xform start{float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(1, 1, 1, 1)};
    EachMuscle(out, out, out, all, [](float& o, float, float) { o = 0.0f; });
    EachTransform(out, out, out, all, [&start](xform& o, const xform&, const xform&) { o = start; });

    float total = 0.0f;
    for (UInt32 i = 0; i < count; ++i)
    {
        const float w = weights[i];
        const HumanPose& x = *poses[i];
        EachMuscle(out, out, x, all, [w](float& o, float sum, float v) { o = sum + w * v; });
        EachTransform(out, out, x, all, [w](xform& o, const xform& sum, const xform& v) {
            o.t = xmath::Add(sum.t, xmath::Scale(v.t, w));
            // Hemisphere of the running sum: the first pose always adds as it is.
            o.q = xmath::Add(sum.q, xmath::Scale(v.q, xmath::Dot(v.q, sum.q) < 0.0f ? -w : w));
            // A weighted geometric mean: scales 4 and 1 at 0.5 each give 2 · 1 = 2.
            o.s = xmath::Mul(sum.s, xmath::SignedPower(v.s, w));
        });
        total += w;
    }

    // Missing weight is filled with the identity rotation.
    const float rest = std::fmin(std::fmax(1.0f - total, 0.0f), 1.0f);
    // Weights adding up to 0.75 put 0.25 into q.w; with no poses the rotation becomes the identity
    // instead of a zero quaternion. Muscles get no such filling or normalizing, so a total of 0.5
    // leaves them at half strength.
    EachTransform(out, out, out, all, [rest](xform& o, const xform&, const xform&) {
        o.q.w += rest;
        o.q = xmath::Normalize(o.q);
    });
}

// Moves the pose toward the layer where the mask selects; the rest of the pose is kept, unlike in
// CopyHumanPoseMasked, which clears it.
void HumanPoseOverrideBlend(HumanPose& pose, const HumanPose& layer, float weight, const HumanPoseMask& mask)
{
    const float w = weight;
    if (w <= 0.0f)
        return;
    // A weight not below 1 (or not a number, as the motion output takes it) copies.
    if (!(w < 1.0f))
    {
        EachMuscle(pose, layer, layer, mask, [](float& o, float l, float) { o = l; });
        EachTransform(pose, layer, layer, mask, [](xform& o, const xform& l, const xform&) { o = l; });
        return;
    }
    // From 0.2 toward 0.8 at w = 0.25: 0.2 + 0.2 - 0.05 = 0.35.
    EachMuscle(pose, pose, layer, mask, [w](float& o, float p, float l) { o = p + w * l - w * p; });
    EachTransform(pose, pose, layer, mask, [w](xform& o, const xform& p, const xform& l) {
        // q and -q are the same rotation; choosing the sign nearer to p.q keeps the lerp on the
        // short way round.
        const float4 aligned = std::signbit(xmath::Dot(p.q, l.q)) ? xmath::Neg(l.q) : l.q;
        xform r;
        r.t = xmath::Lerp(p.t, l.t, w);
        r.q = xmath::Normalize(xmath::Lerp(p.q, aligned, w));
        r.s = xmath::GeometricBlend(p.s, l.s, w);
        o = r;
    });
}

void HumanPoseAdditiveBlend(HumanPose& pose, const HumanPose& layer, float weight, const HumanPoseMask& mask)
{
    const float w = weight;
    // A weight that is not a number is ignored here, while HumanPoseOverrideBlend copies the layer
    // for it. There is no upper limit: a weight of 2 adds the layer twice.
    if (!(w > 0.0f))
        return;
    EachMuscle(pose, pose, layer, mask, [w](float& o, float p, float l) { o = p + w * l; });
    EachTransform(pose, pose, layer, mask,
                  [w](xform& o, const xform& p, const xform& l) { o = xmath::Compose(p, WeightXform(l, w)); });
}

} // namespace tavrin::animation
