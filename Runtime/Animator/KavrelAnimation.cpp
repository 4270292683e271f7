/*
 * Supplies bone matrices to skinned meshes from an Animator's skeleton pose rather than from bone
 * transforms. Binding turns bone name hashes into 16-bit skeleton node indices, and that map is
 * what the matrix query and the pose job later read. The query uses the evaluated pose once it is
 * ready and until then builds a temporary one from the avatar's default pose. The job does the
 * same node lookup on a pose handed to it in its record, then applies the base matrix and any bind
 * poses. One process-wide instance is created, installed as the animation interface and deleted
 * here.
 */
#include "Runtime/Animator/KavrelAnimation.h"

#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/XformMath.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/Transform.h"

namespace anim = tavrin::animation;
namespace xmath = tavrin::animation::xmath;

namespace
{
KavrelAnimation* s_Animation = nullptr;

// Node index of a pose whose nodes a 16-bit bone map can name.
constexpr UInt32 kMaxMappedNode = 0xFFFEu;

// Scale and translation pass through as stored, but the rotation is normalised first, since a
// quaternion of another length would distort the matrix. With a pose of 20 nodes, index 19 reads
// the last node and index 20 gives identity.
Matrix4x4f NodeMatrix(const anim::SkeletonPose& pose, UInt16 node)
{
    Matrix4x4f m;
    // A map made for another skeleton names nodes this pose lacks: identity, never a read past it.
    if (node >= pose.count || pose.m_X.IsNull())
    {
        m.SetIdentity();
        return m;
    }
    const tavrin::math::xform& x = pose.m_X[node];
    const xmath::float4 q = xmath::Normalize(x.q);
    m.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w), Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}

// The bound avatar constant, else the one of the Animator's Avatar; either with a skeleton of nodes. Not
// bound here: a bind clears the records first, and the renderer asking drops its bone map (our argument) then.
const anim::AvatarConstant* AvatarWithSkeleton(Animator& animator)
{
    const anim::AvatarConstant* constant = animator.GetEvaluationSet().avatarConstant;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        if (Avatar* avatar = animator.GetAvatar())
            constant = avatar->GetAvatarConstant();
    // The fallback can itself lack a skeleton, so the test is repeated. Zero nodes are refused
    // because the caller writes node 0 without a check.
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull() || constant->m_AvatarSkeleton->nodeCount == 0)
        return nullptr;
    return constant;
}
} // namespace

// Null means no pose has been output yet, which callers treat as a normal state. The pointer is to
// the evaluation set's own output, so the caller must not free it.
const void* KavrelAnimation::GetSkeletonPose(Animator& animator)
{
    const AnimatorEvaluationSet& set = animator.GetEvaluationSet();
    if (set.avatarConstant == nullptr || set.memory == nullptr || set.output == nullptr ||
        !set.memory->m_SkeletonPoseOutputReady)
        return nullptr;
    return set.output->m_SkeletonPoseOutput;
}

bool KavrelAnimation::GetSkinnedBoneMatrices(Animator& animator, const UInt16* skeletonIndices, int count,
                                             Matrix4x4f* out)
{
    if (count < 0 || (count > 0 && (skeletonIndices == nullptr || out == nullptr)))
        return false;
    if (const void* ready = GetSkeletonPose(animator))
    {
        const anim::SkeletonPose& pose = *static_cast<const anim::SkeletonPose*>(ready);
        for (int i = 0; i < count; ++i)
            out[i] = NodeMatrix(pose, skeletonIndices[i]);
        return true;
    }
    // Not evaluated yet: the avatar's default pose placed at the Animator's transform.
    const anim::AvatarConstant* avatar = AvatarWithSkeleton(animator);
    GameObject* go = animator.GetGameObjectOrNull();
    if (avatar == nullptr || avatar->m_DefaultPose.IsNull() || go == nullptr)
        return false;
    const anim::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    tavrin::memory::TavrinAllocator temp(kMemTempAlloc);
    anim::SkeletonPose* pose = anim::CreateSkeletonPose(skeleton, temp);
    // A pose with fewer nodes than the skeleton is refused, because the global pass below walks
    // the skeleton.
    if (pose == nullptr || pose->count < skeleton.nodeCount)
    {
        anim::DestroySkeletonPose(pose, temp);
        return false;
    }
    anim::CopySkeletonPose(*avatar->m_DefaultPose, *pose);
    // Must sit between the copy and the global pass: the copy would overwrite it, and the pass
    // carries node 0's placement down to its descendants.
    pose->m_X[0] = WorldXform(*static_cast<Transform*>(go->GetTransformComponent()));
    anim::SkeletonPoseComputeGlobal(skeleton, *pose, *pose);
    for (int i = 0; i < count; ++i)
        out[i] = NodeMatrix(*pose, skeletonIndices[i]);
    anim::DestroySkeletonPose(pose, temp);
    return true;
}

AnimatorPoseJobFunction KavrelAnimation::GetPoseJobFunction() { return &SkinMatricesFromPose; }

// Stops at the first bone that has no node, so on false the entries before it are already written
// and the map must not be used. No bones at all succeeds, even with null arrays.
bool KavrelAnimation::BindSkinnedBones(Animator& animator, const UInt32* boneNameHashes, int count, UInt16* out)
{
    // Real bone transforms skin themselves.
    if (animator.GetHasTransformHierarchy())
        return false;
    const anim::AvatarConstant* avatar = animator.GetAvatarConstant();
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull() || count < 0)
        return false;
    if (count == 0)
        return true;
    if (boneNameHashes == nullptr || out == nullptr)
        return false;
    const anim::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    for (int i = 0; i < count; ++i)
    {
        const SInt32 node = anim::FindSkeletonNode(skeleton, boneNameHashes[i]);
        // 0xFFFF is kept to mean no node, so 65534 is the highest index stored. Without the limit,
        // node 65536 would wrap to 0 and bind to the root unnoticed.
        out[i] = node >= 0 && UInt32(node) <= kMaxMappedNode ? UInt16(node) : UInt16(0xFFFFu);
        if (out[i] != 0xFFFFu)
            continue;
        Avatar* asset = animator.GetAvatar();
        const EngineString message =
            FormatString("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar "
                         "is generated in optimized mode, or if the Avatar is valid for the attached "
                         "SkinnedMeshRenderer.",
                         asset != nullptr ? asset->GetName() : "");
        ErrorStringObject(message.c_str(), asset);
        return false;
    }
    return true;
}

SInt32 SkinMatricesFromPose(void* job)
{
    AnimatorPoseJob* record = static_cast<AnimatorPoseJob*>(job);
    if (record == nullptr || record->pose == nullptr || record->skeletonIndices == nullptr ||
        record->output == nullptr)
        return 0;
    const anim::SkeletonPose& pose = *static_cast<const anim::SkeletonPose*>(record->pose);
    const int count = int(record->boneCount);
    Matrix4x4f* out = record->output;
    for (int i = 0; i < count; ++i)
        out[i] = NodeMatrix(pose, record->skeletonIndices[i]);
    // The node matrices in out are both operand and destination in either branch, so no second
    // buffer is needed. Without bind poses the result is just base times node.
    if (record->bindPoses != nullptr)
        MatrixProduct4x4ArrayWithBase(record->base, out, record->bindPoses, out, count);
    else
        for (int i = 0; i < count; ++i)
            MultiplyMatrices4x4(record->base, out[i], out[i]);
    return 0;
}

// A repeated call keeps the existing instance but installs it again, replacing whatever held the
// slot.
void CreateKavrelAnimation()
{
    if (s_Animation == nullptr)
        s_Animation = new KavrelAnimation();
    SetIAnimation(s_Animation);
}

void DestroyKavrelAnimation()
{
    // Another installer may have taken the slot since: leave theirs in place.
    if (GetIAnimation() == s_Animation)
        SetIAnimation(nullptr);
    // Comes after the slot is cleared, so the interface never points at a deleted object.
    // Resetting the pointer lets a later create start afresh.
    delete s_Animation;
    s_Animation = nullptr;
}
