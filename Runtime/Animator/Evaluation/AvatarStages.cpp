/*
 * Carries an evaluated pose through the avatar: the frame advances by root motion, the human pose
 * becomes skeleton pose A, the feet are held and solved by IK, and the human bones land on avatar
 * nodes. The stages pass data on through pose A and the second output human pose, so RetargetStage
 * has to run before IKStage, and IKStage before HumanToAvatarSkeleton. AvatarMemory keeps the
 * avatar frame and both feet between frames. A stage whose records are missing returns without
 * writing. Separate helpers copy nodes between skeleton poses and bound values.
 */
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/AnimatorValueBindings.h"
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/HumanIK.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/HumanTwist.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

float RotationAngleBetween(const math::float4& a, const math::float4& b)
{
    // A quaternion and its negative are the same rotation, hence the absolute value; the cap keeps
    // rounding from pushing acos out of its domain. A dot of 0.7071 gives 2 · 0.7854, a quarter
    // turn.
    return 2.0f * std::acos(std::min(std::fabs(xmath::Dot(a, b)), 1.0f));
}

math::xform ComposeAvatarDelta(const AvatarConstant& avatar, const math::xform& avatarX, const math::xform& delta)
{
    math::xform d = delta;
    // Only the translation is scaled: with a human scale of 0.9, a delta of 1 along z becomes 0.9
    // before it is composed with the frame, while rotation and scale pass unchanged.
    if (IsHumanAvatar(avatar))
        d.t = xmath::Scale(d.t, avatar.m_Human->m_Scale);
    return xmath::Compose(avatarX, d);
}

void AdvanceAvatarX(const AvatarConstant& avatar, const AvatarInput&, const AvatarOutput& output, AvatarMemory& memory)
{
    if ((!IsHumanAvatar(avatar) && !HasRootMotionBone(avatar)) || output.m_MotionOutput == nullptr)
        return;
    memory.m_AvatarX = ComposeAvatarDelta(avatar, memory.m_AvatarX, output.m_MotionOutput->m_DX);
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
    // The three parts are looked up independently, so a node with only its rotation bound still
    // takes position and scale from the fallback.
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
    // Nodes below first and excluded nodes keep whatever the pose already held; they are not reset
    // to the default.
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

namespace
{
using math::float4;
using math::xform;

// A pose buffer of the human skeleton, whole.
bool HoldsHumanSkeleton(const SkeletonPose* pose, const Skeleton& skeleton)
{
    return pose != nullptr && !pose->m_X.IsNull() && pose->count >= skeleton.nodeCount;
}

// The human stages' records: a human avatar whose workspace holds poses A, B, C of its human skeleton.
bool HumanStagesReady(const AvatarConstant& avatar, const AvatarWorkspace& workspace)
{
    if (!IsHumanAvatar(avatar))
        return false;
    const Skeleton& skeleton = *avatar.m_Human->m_Skeleton;
    return HoldsHumanSkeleton(workspace.m_BodySkeletonPoseA, skeleton) &&
           HoldsHumanSkeleton(workspace.m_BodySkeletonPoseB, skeleton) &&
           HoldsHumanSkeleton(workspace.m_BodySkeletonPoseC, skeleton);
}

// Sideways along a foot's horizontal x axis: the left foot toward -x, the right toward +x.
float4 FeetSpacingOffset(const Human& human, bool isLeft, const float4& footRotation)
{
    // The flattened axis is not made unit length again, so a tilted foot is moved less. With
    // spacing 0.1, scale 1 and the x axis raised 60 degrees, the horizontal part is 0.5 and the
    // offset 0.05.
    float4 side = xmath::Rotate(footRotation, float4(1.0f, 0.0f, 0.0f, 0.0f));
    side.y = 0.0f;
    return xmath::Scale(side, human.m_FeetSpacing * human.m_Scale * (isLeft ? -1.0f : 1.0f));
}

// The speed a foot may move at: the foot's own plus the avatar frame's; none
// below the hold threshold, twice as much above the fast one.
float AllowedSpeed(float speed, float hold, float fast)
{
    // Written as a negated test so that a NaN speed also gives 0. With hold 0.1 and fast 1, a
    // speed of 0.05 gives 0, 0.5 gives 0.5 and 1.5 gives 3.
    if (!(speed > hold))
        return 0.0f;
    return speed > fast ? 2.0f * speed : speed;
}

// from turned toward to by the fraction k of the angle between them.
float4 TurnToward(const float4& from, const float4& to, float k)
{
    // The difference is expressed in from's own frame, which is why the partial turn is multiplied
    // on the right of from below.
    float4 d = xmath::QuatMul(xmath::QuatConj(from), to);
    // Negating gives the same rotation with a half angle of at most 90 degrees, so the turn takes
    // the shorter way.
    if (d.w < 0.0f)
        d = xmath::Neg(d);
    const float half = std::acos(std::min(d.w, 1.0f));
    const float s = std::sin(half);
    // Equal orientations have no axis and would divide by zero.
    if (!(s > 0.0f))
        return from;
    // The vector part is axis · sin(half); f rescales it to axis · sin(k · half). For 90 degrees
    // and k = 0.5, half is 45 degrees and f = 0.3827 / 0.7071 = 0.541.
    const float f = std::sin(k * half) / s;
    return xmath::Normalize(xmath::QuatMul(from, float4(d.x * f, d.y * f, d.z * f, std::cos(k * half))));
}

} // namespace

void RetargetStage(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                   const AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (controller == nullptr || !HumanStagesReady(avatar, workspace) || output.m_HumanPoseBaseOutput == nullptr ||
        output.m_HumanPoseOutput == nullptr || workspace.m_HumanPose == nullptr)
        return;
    HumanPose& first = *output.m_HumanPoseBaseOutput;
    HumanPose& second = *output.m_HumanPoseOutput;
    HumanPose& scratch = *workspace.m_HumanPose;
    ResetHumanPose(scratch);
    const HumanPose* extra = nullptr;
    // With this flag the second pose replaces the first and no extra pose is passed on. With fewer
    // than two layers and no flag, the first pose is used alone.
    if (input.m_CopySecondHumanPose)
        CopyHumanPose(first, second, false);
    else if (controller->m_LayerCount >= 2)
    {
        // The second pose is about to become the work pose: its goals and muscles are read from the copy.
        CopyHumanPose(scratch, second, false);
        extra = &scratch;
    }
    HumanPoseToSkeletonPose(*avatar.m_Human, first, extra, memory.m_AvatarX, second, *workspace.m_BodySkeletonPoseA,
                            *workspace.m_BodySkeletonPoseB);
    // The feet come last because StabilizeFoot edits the goals that the conversion above leaves in
    // the second pose.
    if (workspace.m_IKOnFeet != 0)
    {
        StabilizeFoot(true, avatar, input, memory, workspace, output);
        StabilizeFoot(false, avatar, input, memory, workspace, output);
    }
}

void StabilizeFoot(bool isLeft, const AvatarConstant& avatar, const AvatarInput& input, const AvatarMemory& memory,
                   const AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!IsHumanAvatar(avatar) || output.m_HumanPoseOutput == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    HumanGoal& goal = output.m_HumanPoseOutput->m_GoalArray[isLeft ? 0 : 1];
    // Both weights are set even when nothing is held back below, so IKStage finds the foot goals
    // active and solves them.
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    const float dt = input.m_DeltaTime;
    // Without time passing no speed can be measured: the goal is left where the pose put it.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt > 0.0f)
    {
        // The kept foot is what the IK was given, spacing included: compared without it, or a held foot
        // would step sideways by the spacing every frame.
        const xform& kept = isLeft ? memory.m_LeftFootX : memory.m_RightFootX;
        xform previous = kept;
        // The spacing depends on rotation, so it is removed with the kept foot's own rotation, the
        // one it was added with at the end of the previous call.
        previous.t = xmath::Sub(kept.t, FeetSpacingOffset(human, isLeft, kept.q));
        const float invDt = xmath::Rcp(dt);

        // The goal and the avatar frames are in world units, the foot speeds in the clip's: the
        // distances are brought back by the human scale and the avatar frame's.
        const float worldScale = human.m_Scale * memory.m_AvatarX.s.x;
        // A scale of zero or less cannot be inverted; distances are then compared unscaled.
        const float toClip = worldScale > 0.0f ? xmath::Rcp(worldScale) : 1.0f;
        const float actualT = xmath::Length(xmath::Sub(goal.m_X.t, previous.t)) * toClip * invDt;
        const float avatarT = xmath::Length(xmath::Sub(workspace.m_AvatarX.t, memory.m_AvatarX.t)) * toClip * invDt;
        const float footT = isLeft ? workspace.m_LeftFootSpeedT : workspace.m_RightFootSpeedT;
        // The allowed speed becomes a fraction of this frame's step. If the foot may move at 0.3
        // and the goal moved at 1.2, the lerp covers 0.25 of the way from the previous position.
        // An allowed speed of 0 pins the foot. The result of AllowedSpeed is never negative, so
        // past the comparison actualT is positive and can be inverted.
        const float allowedT = AllowedSpeed(footT + avatarT, 0.1f, 1.0f);
        if (actualT > allowedT)
            goal.m_X.t = xmath::Lerp(previous.t, goal.m_X.t, allowedT * xmath::Rcp(actualT));

        const float actualQ = RotationAngleBetween(goal.m_X.q, previous.q) * invDt;
        const float avatarQ = RotationAngleBetween(workspace.m_AvatarX.q, memory.m_AvatarX.q) * invDt;
        const float footQ = isLeft ? workspace.m_LeftFootSpeedQ : workspace.m_RightFootSpeedQ;
        // Angles need no unit conversion, unlike the distances above. The limits are 10 and 100
        // degrees per second in radians.
        const float allowedQ = AllowedSpeed(footQ + avatarQ, 0.17453292f, 1.7453292f);
        if (actualQ > allowedQ)
            goal.m_X.q = TurnToward(previous.q, goal.m_X.q, allowedQ * xmath::Rcp(actualQ));
    }
    // Added last and with the final rotation, so the spacing takes no part in the speed test and
    // the next frame can subtract the same offset.
    goal.m_X.t = xmath::Add(goal.m_X.t, FeetSpacingOffset(human, isLeft, goal.m_X.q));
}

void IKStage(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
             AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (controller == nullptr || !HumanStagesReady(avatar, workspace) || output.m_HumanPoseOutput == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    HumanPose& pose = *output.m_HumanPoseOutput;
    SkeletonPose& a = *workspace.m_BodySkeletonPoseA;

    const float4& look = pose.m_LookAtWeight;
    // One positive weight is enough to run the solve; with none, the global pose and the IK are
    // skipped.
    bool active = look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f;
    for (const HumanGoal& goal : pose.m_GoalArray)
        active = active || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f;

    // Set even without IK, since HumanToAvatarSkeleton reads the root from pose A.
    a.m_X[0] = pose.m_RootX;
    if (active)
    {
        SkeletonPoseComputeGlobal(*human.m_Skeleton, a, *workspace.m_BodySkeletonPoseB);
        HumanIK(human, pose, a, *workspace.m_BodySkeletonPoseB, *workspace.m_BodySkeletonPoseC);
    }
    // Kept whether or not the solve ran; StabilizeFoot measures the next frame's foot speed from
    // these.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    // Weights last for one solve. They may only be cleared after HumanIK has read them.
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 0.0f;
}

void HumanToAvatarSkeleton(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output,
                           const AvatarMemory& memory, AvatarWorkspace& workspace)
{
    if (!HumanStagesReady(avatar, workspace) || output.m_SkeletonPoseOutput == nullptr ||
        avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeletonPose.IsNull())
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    const UInt32 humanCount = humanSkeleton.nodeCount;
    const UInt32 avatarCount = avatarSkeleton.nodeCount;
    SkeletonPose& out = *output.m_SkeletonPoseOutput;
    const SInt32* map = avatar.m_HumanSkeletonIndexArray.Get();
    // The chains below start at human node 1, so the skeleton needs two nodes, and the map must
    // cover each human node that the final loop looks up.
    if (humanCount < 2 || map == nullptr || avatar.m_HumanSkeletonIndexCount < humanCount || out.m_X.IsNull() ||
        out.count < avatarCount || avatar.m_AvatarSkeletonPose->count < avatarCount)
        return;
    const SInt32 h = map[0];
    if (h < 0 || UInt32(h) >= avatarCount)
        return;

    // The twist works on a copy in B, so pose A keeps the result of the IK.
    SkeletonPose& b = *workspace.m_BodySkeletonPoseB;
    CopySkeletonPose(*workspace.m_BodySkeletonPoseA, b);
    HumanTwistSolve(human, b, *workspace.m_BodySkeletonPoseC);

    // Starting from the avatar's default pose gives nodes without a human counterpart a valid
    // local transform.
    CopySkeletonPose(*avatar.m_AvatarSkeletonPose, out);
    out.m_X[0] = memory.m_AvatarX;
    // The human root stands in for avatar node h: its child keeps its world placement under h's.
    SkeletonPoseComputeGlobalChain(avatarSkeleton, out, out, h, 0);
    // Human node 1 and the root become global before the root is replaced by avatar node h's
    // global transform. Going back to local then yields node 1 relative to h. With no rotation or
    // scaling, a child at height 1.1 under a root at 1.0 has local height 0.1; under h at 0.95 it
    // gets 0.15 and stays at 1.1.
    SkeletonPoseComputeGlobalChain(humanSkeleton, b, b, 1, 0);
    b.m_X[0] = out.m_X[h];
    SkeletonPoseComputeLocalChain(avatarSkeleton, out, out, h, 0);
    SkeletonPoseComputeLocalChain(humanSkeleton, b, b, 1, 0);
    // The loop below also copies human node 0 to map[0], which is h. Loading h's local transform
    // here makes that copy leave h as it is; the global one used above would be wrong there.
    b.m_X[0] = out.m_X[h];
    // Human nodes the avatar skeleton lacks have nowhere to land.
    for (UInt32 i = 0; i < humanCount; ++i)
        if (map[i] >= 0 && UInt32(map[i]) < avatarCount)
            out.m_X[map[i]] = b.m_X[i];
}

} // namespace tavrin::animation
