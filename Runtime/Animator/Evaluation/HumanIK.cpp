/*
 * Bends a posed human skeleton toward a look target and the limb goals, working in place on a
 * local and a global pose. Each turn is worked out on global rotations and written back to local
 * ones, and a chain's globals are rebuilt from the locals before a later step reads them, so the
 * order of solve and rebuild matters. The look-at comes first because it moves the spine that the
 * arms hang from; limb positions follow, then end rotations, which also hand twist to the middle
 * bone. The globals of the spine, chest and head must match the locals on entry. The locals carry
 * the result: the last end rotations are not written to the global pose.
 */
#include "Runtime/Animator/Evaluation/HumanIK.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/JointMuscles.h"
#include "Runtime/Animator/Evaluation/LimbIK.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

namespace
{
namespace humanik
{

using math::float4;
using math::xform;

// Human bone numbers the pass reads by name.
constexpr UInt32 kHips = 0, kSpine = 7, kChest = 8, kNeck = 9, kHead = 10, kLeftEye = 21, kRightEye = 22;

const float4 kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// The pass's vectors are differences of positions that carry a w lane along:
// lengths and arcs are over x, y, z only.
float4 Xyz(const float4& v) { return float4(v.x, v.y, v.z, 0.0f); }
float Length3(const float4& v) { return xmath::Length(Xyz(v)); }

// A NaN fails both comparisons and gives 0, so a NaN weight switches its step off.
float Clamp01(float x) { return x > 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f); }

// The arc from c to u with its vector part scaled by weight, not normalised;
// false when there is none (a zero vector, or c and u opposite).
bool WeightedArc(const float4& c, const float4& u, float weight, float4& arc)
{
    float4 a;
    if (!xmath::ArcBetween(Xyz(c), Xyz(u), a))
        return false;
    // Once normalised, the tangent of the half angle is scaled by weight, not the angle itself: a
    // 90° arc at weight 0.5 has a half-angle tangent of 0.5 and turns about 53°, not 45°. Weight 1
    // keeps the whole arc, weight 0 gives no turn.
    arc = float4(a.x * weight, a.y * weight, a.z * weight, a.w);
    return true;
}

const Axes* NodeAxes(const Human& human, UInt32 node)
{
    // A missing bone's -1, cast to UInt32, becomes 4294967295 and fails the range test, so callers
    // may pass it and get no axes.
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || node >= skeleton->nodeCount)
        return nullptr;
    const SInt32 axes = skeleton->m_Node[node].m_AxesId;
    return axes >= 0 && UInt32(axes) < skeleton->axesCount ? &skeleton->m_AxesArray[axes] : nullptr;
}

// The look-at's working state, holding references to the caller's two poses. Head and spine must
// be valid nodes; an eye may be -1.
struct LookAt
{
    const Human& human;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;
    SInt32 head, spine, leftEye, rightEye;
    float4 eyesOffset; // the eyes' midpoint in the head's frame
    bool hasEyes;

    float4 Frame(SInt32 node) const { return NodeAxisRotation(human, UInt32(node), global.m_X[node].q); }

    float4 EyesMidpoint() const
    {
        const xform& h = global.m_X[head];
        // Without both eyes the head's own position stands in for the midpoint.
        return hasEyes ? xmath::Add(h.t, xmath::Rotate(h.q, xmath::Mul(h.s, eyesOffset))) : h.t;
    }

    // Turns node by the weighted aim of the head's look direction from origin toward target.
    void Aim(SInt32 node, const float4& origin, const float4& target, float weight)
    {
        const float4 f = AimRotation(global.m_X[node].t, origin, Frame(head), float4(0.0f, 1.0f, 0.0f, 0.0f), target,
                                     float4(weight, weight, weight, weight));
        // Only this node's global rotation changes here. The nodes below it keep their old globals
        // until the caller rebuilds the chain.
        global.m_X[node].q = xmath::Normalize(xmath::QuatMul(f, global.m_X[node].q));
        SkeletonPoseComputeLocalRotationChain(skeleton, global, local, node, node);
    }

    // The target moved into the cone about the look direction that clamp weight c opens.
    float4 Clamp(const float4& target, float c) const
    {
        const float4 origin = EyesMidpoint();
        const float4 v = xmath::Sub(target, origin);
        const float s = Length3(v);
        // The look direction is -y of the head's axis frame; a is the point straight ahead at the
        // target's distance.
        const float4 a = xmath::Scale(xmath::Rotate(Frame(head), float4(0.0f, 1.0f, 0.0f, 0.0f)), -s);
        float4 k0;
        if (!xmath::ShortestArc(Xyz(a), Xyz(v), k0))
            return target;
        // A quaternion and its negative are the same rotation. With w at least 0, w is the cosine
        // of half the angle and can be compared with limit.
        if (k0.w < 0.0f)
            k0 = xmath::Neg(k0);
        // The cosine of half the cone's angle from the look direction: c = 0.5 gives cos 45° =
        // 0.707, so targets up to 90° off pass unchanged.
        const float limit = std::cos((1.0f - c) * 180.0f * 0.0174533f * 0.5f);
        if (!(limit > k0.w))
            return target;
        // k runs from 0 at the cone's edge to 1 for a target directly behind, which ends up
        // straight ahead. With c = 0.5 and a target 120° off, k0.w is 0.5, k is 0.293, and the
        // result lies about 75° off. limit is above k0.w, hence above 0, so the reciprocal is
        // finite.
        const float k = (limit - k0.w) * xmath::Rcp(limit);
        const float keep = 1.0f - k;
        // Not normalised: the rotation also rescales a.
        const float4 k1(k0.x * keep, k0.y * keep, k0.z * keep, limit + (1.0f - limit) * k);
        return xmath::Add(origin, xmath::Rotate(k1, a));
    }

    void Solve(const float4& weights, float4 target)
    {
        const float c = Clamp01(weights.x), b = Clamp01(weights.y), h = Clamp01(weights.z), e = Clamp01(weights.w);
        if (c > 0.0f)
            target = Clamp(target, c);
        if (b > 0.0f)
        {
            const SInt32 chest = HumanBoneNode(human, kChest);
            // With a chest the spine takes half the weight, and the chest then aims at full weight
            // from the rebuilt pose. Without one the spine takes it all.
            Aim(spine, global.m_X[head].t, target, chest >= 0 ? 0.5f * b : b);
            SkeletonPoseComputeGlobalChain(skeleton, local, global, head, spine);
            if (chest >= 0)
            {
                Aim(chest, global.m_X[head].t, target, b);
                SkeletonPoseComputeGlobalChain(skeleton, local, global, head, spine);
            }
        }
        if (h > 0.0f)
        {
            const SInt32 neck = HumanBoneNode(human, kNeck);
            if (neck >= 0)
                Aim(neck, EyesMidpoint(), target, 0.5f * h);
            // Turning the head also moves the eyes' midpoint, so the aim is repeated from the new
            // origin. The squared weight offsets the repeats: at h = 0.5 each step has weight
            // 0.25.
            for (int step = 0; step < 3; ++step)
            {
                Aim(head, EyesMidpoint(), target, h * h);
                SkeletonPoseComputeGlobalChain(skeleton, local, global, head, head);
            }
        }
        if (e > 0.0f)
        {
            for (const SInt32 eye : {leftEye, rightEye})
            {
                if (eye < 0)
                    continue;
                // The earlier turns rebuilt globals only as far as the head, so the eye's chain is
                // brought up to date before its position and rotation are read.
                SkeletonPoseComputeGlobalChain(skeleton, local, global, eye, spine);
                const float4& p = global.m_X[eye].t;
                // The pivot is also the origin, so a single turn at full weight is exact. An eye
                // looks along +x of its axis frame, unlike the head's -y.
                const float4 f = AimRotation(p, p, Frame(eye), float4(-1.0f, 0.0f, 0.0f, 0.0f), target,
                                             float4(e, e, e, e));
                global.m_X[eye].q = xmath::Normalize(xmath::QuatMul(f, global.m_X[eye].q));
                SkeletonPoseComputeLocalRotationChain(skeleton, global, local, eye, eye);
            }
        }
    }
};

// The three joints of a limb as skeleton nodes, from columns 1 to 3 of the goal's row in
// kGoalBoneTable.
struct GoalNodes
{
    SInt32 top, mid, end;
};

GoalNodes GoalNodesOf(const Human& human, UInt32 goal)
{
    const SInt32* bones = kGoalBoneTable[goal];
    return {HumanBoneNode(human, UInt32(bones[1])), HumanBoneNode(human, UInt32(bones[2])),
            HumanBoneNode(human, UInt32(bones[3]))};
}

bool PosesHold(const Skeleton& skeleton, const SkeletonPose& a, const SkeletonPose& b)
{
    return a.count >= skeleton.nodeCount && b.count >= skeleton.nodeCount;
}

void SolvePass(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
               SkeletonPose& scratch)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    // The steps below index the head, spine and limb nodes without tests of their own and rely on
    // this one. On failure both poses stay untouched.
    if (skeleton == nullptr || FindMissingRequiredHumanBone(human) >= 0 || !PosesHold(*skeleton, local, global) ||
        scratch.count < skeleton->nodeCount)
        return;
    const SInt32 hips = HumanBoneNode(human, kHips);

    // Look-at: spine and chest, neck and head, then the eyes.
    LookAt look{human, *skeleton, local, global, HumanBoneNode(human, kHead), HumanBoneNode(human, kSpine),
                HumanBoneNode(human, kLeftEye), HumanBoneNode(human, kRightEye), float4(0, 0, 0, 0), false};
    const SkeletonPose* reference = human.m_SkeletonPose.Get();
    if (look.leftEye >= 0 && look.rightEye >= 0 && reference != nullptr &&
        reference->count > UInt32(std::max(look.leftEye, look.rightEye)))
    {
        const float4 sum = xmath::Add(reference->m_X[look.leftEye].t, reference->m_X[look.rightEye].t);
        look.eyesOffset = xmath::Scale(sum, 0.5f);
        look.hasEyes = true;
    }
    look.Solve(pose.m_LookAtWeight, pose.m_LookAtPosition);

    // Every goal position before any goal rotation.
    for (UInt32 g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightT > 0.0f))
            continue;
        const GoalNodes n = GoalNodesOf(human, g);
        // The look-at may have moved the spine above this limb, so the chain is rebuilt from the
        // hips down before the end's position is read.
        SkeletonPoseComputeGlobalChain(*skeleton, local, global, n.end, hips);
        const float w = Clamp01(goal.m_WeightT);
        const float4& end = global.m_X[n.end].t;
        const float4 target = xmath::Lerp(end, goal.m_X.t, w);
        // Goals 0 and 1 are legs, the rest arms. The goal's weight also scales the stretch: weight
        // 0.5 with a stretch of 0.1 gives 0.05.
        const float k = w * (g < 2 ? human.m_LegStretch : human.m_ArmStretch);
        StretchLimb(UInt32(n.top), UInt32(n.mid), UInt32(n.end), target, float4(k, k, k, k), local, global);
        // The stretch may have moved the joints, so the solver needs fresh globals. It gets the
        // full goal position and the weight, not the blended target.
        SkeletonPoseComputeGlobalChain(*skeleton, local, global, n.end, n.top);
        SolveLimbIK(*skeleton, UInt32(n.top), UInt32(n.mid), UInt32(n.end), goal.m_X.t, goal.m_WeightT, local,
                    global);
    }
    for (UInt32 g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0.0f))
            continue;
        const GoalNodes n = GoalNodesOf(human, g);
        SkeletonPoseComputeGlobalChain(*skeleton, local, global, n.end, hips);
        const float4 current = NodeAxisRotation(human, UInt32(n.end), global.m_X[n.end].q);
        float4 r = goal.m_X.q;
        // Flipping the sign keeps the blend on the shorter way round and its sum away from zero
        // before normalising.
        if (xmath::Dot(r, current) < 0.0f)
            r = xmath::Neg(r);
        const float4 q = xmath::Normalize(xmath::Lerp(current, r, Clamp01(goal.m_WeightR)));
        // Goal rotations are given in the end's axis frame, so the blend is taken there and then
        // converted back to a node rotation.
        SetGoalEndRotation(human, NodeAxisRotationInverse(human, UInt32(n.end), q), g, local, global, scratch);
    }
}

} // namespace humanik
} // namespace

math::float4 NodeAxisRotation(const Human& human, UInt32 node, const math::float4& q)
{
    const Axes* axes = humanik::NodeAxes(human, node);
    return axes == nullptr ? q : xmath::Normalize(xmath::QuatMul(q, axes->m_PostQ));
}

math::float4 NodeAxisRotationInverse(const Human& human, UInt32 node, const math::float4& q)
{
    const Axes* axes = humanik::NodeAxes(human, node);
    return axes == nullptr ? q : xmath::Normalize(xmath::QuatMul(q, xmath::QuatConj(axes->m_PostQ)));
}

math::float4 AimRotation(const math::float4& pivot, const math::float4& origin, const math::float4& frame,
                         const math::float4& axis, const math::float4& target, const math::float4& weights)
{
    const math::float4 toTarget = xmath::Sub(origin, target);
    const float s = humanik::Length3(toTarget);
    // The point the look direction reaches at the target's distance. The arc is measured from the
    // pivot, not the origin, so when the two differ one turn only comes near the target.
    const math::float4 along = xmath::Sub(origin, xmath::Scale(xmath::Rotate(frame, axis), s));
    math::float4 arc;
    if (!humanik::WeightedArc(xmath::Sub(along, pivot), xmath::Sub(target, pivot), weights.z, arc))
        return humanik::kIdentity;
    return xmath::Normalize(arc);
}

// Moves the end's twist about the mid bone into the mid, keeping the end's overall rotation. An
// end turned 40° about the mid bone's axis and otherwise at rest returns to rest, and the mid
// takes the 40°. Overwrites rotations in scratch.
void TransferEndTwistToMid(const Human& human, SkeletonPose& local, SkeletonPose& scratch, UInt32 midBone,
                           UInt32 endBone)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || !humanik::PosesHold(*skeleton, local, scratch))
        return;
    const SInt32 mid = HumanBoneNode(human, midBone), end = HumanBoneNode(human, endBone);
    if (mid < 0 || end < 0)
        return;
    // Rotations relative to the mid's parent.
    const SInt32 parent = skeleton->m_Node[mid].m_ParentId;
    // An identity parent makes the chain's results relative to it, so the mid's rotation can be
    // stored as a local one directly.
    if (parent >= 0)
        scratch.m_X[parent].q = humanik::kIdentity;
    SkeletonPoseComputeGlobalRotationChain(*skeleton, local, scratch, end, mid);
    const math::float4 midRotation = scratch.m_X[mid].q;
    const math::float4 endRotation = scratch.m_X[end].q;
    // The mid rotation that leaves the end at rest, turned so the mid bone points as before.
    math::float4 turned = xmath::QuatMul(endRotation, xmath::QuatConj(NodeRestRotation(*skeleton, UInt32(end))));
    AimNodeAxis(*skeleton, midRotation, turned, UInt32(mid));
    local.m_X[mid].q = turned;
    SkeletonPoseComputeGlobalRotationChain(*skeleton, local, scratch, end, mid);
    // The rebuild has just overwritten the end with its old local under the new mid. Restoring the
    // saved rotation makes the next call derive the local that preserves it.
    scratch.m_X[end].q = endRotation;
    SkeletonPoseComputeLocalRotationChain(*skeleton, scratch, local, end, end);
}

// Takes a global node rotation, without the axes' m_PostQ. The global rotation of the end's parent
// must be current; global itself is only read.
void SetGoalEndRotation(const Human& human, const math::float4& rotation, UInt32 goal, SkeletonPose& local,
                        SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || goal >= kGoalCount || !humanik::PosesHold(*skeleton, local, global))
        return;
    const SInt32 end = HumanBoneNode(human, UInt32(kGoalBoneTable[goal][3]));
    if (end < 0)
        return;
    const SInt32 parent = skeleton->m_Node[end].m_ParentId;
    const math::float4 parentRotation = parent >= 0 ? global.m_X[parent].q : humanik::kIdentity;
    local.m_X[end].q = xmath::Normalize(xmath::QuatMul(xmath::QuatConj(parentRotation), rotation));
    // If scratch is too small, this call does nothing and the end keeps the rotation just set,
    // without the twist transfer.
    TransferEndTwistToMid(human, local, scratch, UInt32(kGoalBoneTable[goal][2]), UInt32(kGoalBoneTable[goal][3]));
}

void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch)
{
    humanik::SolvePass(human, pose, local, global, scratch);
}

} // namespace tavrin::animation
