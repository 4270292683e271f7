/*
 * Sets up the constant data of an avatar and checks that its parts agree. Human data starts from
 * defaults in which no bone or collider is assigned and the masses are normalized. Validation
 * works from the skeletons outwards: their node counts must hold before poses and index arrays are
 * measured against them. It stops at the first failure and passes a fixed text back through an
 * optional reason pointer.
 */
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include <new>

namespace tavrin::animation
{

// -1 marks a finger bone that has no skeleton node; validation accepts it as such.
Hand::Hand()
{
    for (SInt32& index : m_HandBoneIndex)
        index = -1;
}

Human::Human() { InitHuman(*this); }

void InitHuman(Human& human)
{
    human.m_RootX = math::xform();
    human.m_Skeleton.Reset();
    human.m_SkeletonPose.Reset();
    human.m_LeftHand.Reset();
    human.m_RightHand.Reset();
    human.m_HandlesCount = 0;
    human.m_Handles.Reset();
    human.m_ColliderCount = 0;
    human.m_ColliderArray.Reset();
    // The sum in single precision, bone by bone, as the masses are stored.
    float total = 0.0f;
    // The defaults are summed first so that each can be stored as a share of the whole, which
    // makes the stored masses add up to 1 apart from rounding. If the total were 80, a bone of 2
    // would store 0.025.
    for (float mass : DefaultHumanBoneMass)
        total += mass;
    for (size_t i = 0; i < Human::kBoneCount; ++i)
    {
        human.m_HumanBoneIndex[i] = -1;
        human.m_HumanBoneMass[i] = DefaultHumanBoneMass[i] / total;
        human.m_ColliderIndex[i] = -1;
    }
    human.m_Scale = 1.0f;
    human.m_ArmTwist = 0.5f;
    human.m_ForeArmTwist = 0.5f;
    human.m_UpperLegTwist = 0.5f;
    human.m_LegTwist = 0.5f;
    human.m_ArmStretch = 0.05f;
    human.m_LegStretch = 0.05f;
    human.m_FeetSpacing = 0.0f;
    human.m_HasLeftHand = false;
    human.m_HasRightHand = false;
}

// Linear search that gives the index of the first node with this ID, so a duplicate further on is
// not found. The result is -1 when the skeleton has no IDs or none matches.
SInt32 FindSkeletonNode(const Skeleton& skeleton, UInt32 id)
{
    if (skeleton.m_ID.IsNull())
        return -1;
    for (UInt32 i = 0; i < skeleton.nodeCount; ++i)
    {
        if (skeleton.m_ID[i] == id)
            return (SInt32)i;
    }
    return -1;
}

namespace
{
// Returns false in every case, so a check can report and fail in one return statement. The text is
// stored as a pointer, not copied, so it must outlive the call; the callers pass string literals.
bool AvatarFail(const char** reason, const char* text)
{
    if (reason != nullptr)
        *reason = text;
    return false;
}

// Every entry -1 or below limit.
bool AvatarIndicesWithin(const SInt32* indices, size_t count, UInt32 limit)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The sign is tested before the cast, since -1 as unsigned would be far above any limit.
        // With a limit of 3, the values -1, 0 and 2 pass while -2 and 3 fail; with a limit of 0
        // only -1 passes.
        if (indices[i] < -1 || (indices[i] >= 0 && (UInt32)indices[i] >= limit))
            return false;
    }
    return true;
}

// A missing skeleton counts as 0 nodes, so index arrays checked against it may hold nothing but
// -1.
UInt32 AvatarNodeCount(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->nodeCount;
}

// An empty pose is no pose; otherwise one transform per node.
bool AvatarPoseFits(const OffsetPtr<SkeletonPose>& pose, UInt32 nodeCount)
{
    return pose.IsNull() || pose->count == 0 || pose->count == nodeCount;
}
} // namespace

bool IsSkeletonValid(const Skeleton& skeleton, const char** reason)
{
    // Must come first, because the loop below reads the node array.
    if (skeleton.nodeCount > 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
        return AvatarFail(reason, "a skeleton's nodes or IDs are missing");
    for (UInt32 i = 0; i < skeleton.nodeCount; ++i)
    {
        const Node& node = skeleton.m_Node[i];
        // A parent must have a smaller index than its child: node 2 may name 0, 1 or -1, and node
        // 0 only -1. This rules out cycles and lets one forward pass reach parents before
        // children.
        if (node.m_ParentId < -1 || (node.m_ParentId >= 0 && (UInt32)node.m_ParentId >= i))
            return AvatarFail(reason, "a skeleton node's parent does not precede it");
        if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && (UInt32)node.m_AxesId >= skeleton.axesCount))
            return AvatarFail(reason, "a skeleton node's axes index leaves the axes array");
    }
    if (skeleton.axesCount > 0 && skeleton.m_AxesArray.IsNull())
        return AvatarFail(reason, "a skeleton's axes are missing");
    return true;
}

// The memory comes from the allocator and the object is constructed in place, so it must be
// released through that allocator and not with delete. Gives null when the allocation fails.
AvatarConstant* CreateAvatarConstant(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AvatarConstant), alignof(AvatarConstant));
    return memory != nullptr ? new (memory) AvatarConstant() : nullptr;
}

bool IsAvatarConstantValid(const AvatarConstant& constant, const char** reason)
{
    const OffsetPtr<Skeleton>* skeletons[] = {&constant.m_AvatarSkeleton, &constant.m_RootMotionSkeleton};
    for (const OffsetPtr<Skeleton>* skeleton : skeletons)
    {
        // A missing skeleton is accepted; on failure the reason has already been set by the inner
        // check.
        if (!skeleton->IsNull() && !IsSkeletonValid(**skeleton, reason))
            return false;
    }
    const UInt32 nodes = AvatarNodeCount(constant.m_AvatarSkeleton);
    if (!AvatarPoseFits(constant.m_AvatarSkeletonPose, nodes) || !AvatarPoseFits(constant.m_DefaultPose, nodes) ||
        !AvatarPoseFits(constant.m_RootMotionSkeletonPose, AvatarNodeCount(constant.m_RootMotionSkeleton)))
        return AvatarFail(reason, "a skeleton pose does not have one transform per node");
    // A count of 0 means that there are no name IDs, which is allowed; a partial table is not.
    if (constant.m_SkeletonNameIDCount != 0 && constant.m_SkeletonNameIDCount != nodes)
        return AvatarFail(reason, "the skeleton name IDs do not have one entry per node");
    if (constant.m_RootMotionBoneIndex < -1 || (constant.m_RootMotionBoneIndex >= 0 && (UInt32)constant.m_RootMotionBoneIndex >= nodes))
        return AvatarFail(reason, "the root-motion bone leaves the skeleton");
    if (!AvatarIndicesWithin(constant.m_RootMotionSkeletonIndexArray.Get(), constant.m_RootMotionSkeletonIndexCount, nodes))
        return AvatarFail(reason, "a root-motion skeleton index leaves the skeleton");
    if (!AvatarIndicesWithin(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount, nodes))
        return AvatarFail(reason, "a human skeleton index leaves the avatar skeleton");
    // Without a human the avatar is accepted here, as the remaining checks need the human's own
    // skeleton and arrays.
    if (constant.m_Human.IsNull())
        return true;
    const Human& human = *constant.m_Human;
    if (!human.m_Skeleton.IsNull() && !IsSkeletonValid(*human.m_Skeleton, reason))
        return false;
    const UInt32 humanNodes = AvatarNodeCount(human.m_Skeleton);
    if (!AvatarPoseFits(human.m_SkeletonPose, humanNodes))
        return AvatarFail(reason, "a skeleton pose does not have one transform per node");
    // The reverse array is limited by the human skeleton, the forward one above by the avatar's.
    // With 60 avatar nodes and 25 human nodes, forward entries stay below 60 and reverse entries
    // below 25.
    if (!AvatarIndicesWithin(constant.m_HumanSkeletonReverseIndexArray.Get(), constant.m_HumanSkeletonReverseIndexCount, humanNodes))
        return AvatarFail(reason, "a human skeleton reverse index leaves the human skeleton");
    if (!AvatarIndicesWithin(human.m_HumanBoneIndex, Human::kBoneCount, humanNodes))
        return AvatarFail(reason, "a human bone index leaves the human skeleton");
    if (!AvatarIndicesWithin(human.m_ColliderIndex, Human::kBoneCount, human.m_ColliderCount))
        return AvatarFail(reason, "a human collider index leaves the collider array");
    // Hand bones index the human skeleton, not one of their own, and either hand may be missing.
    const OffsetPtr<Hand>* hands[] = {&human.m_LeftHand, &human.m_RightHand};
    for (const OffsetPtr<Hand>* hand : hands)
    {
        if (!hand->IsNull() && !AvatarIndicesWithin((*hand)->m_HandBoneIndex, Hand::kBoneCount, humanNodes))
            return AvatarFail(reason, "a hand bone index leaves the human skeleton");
    }
    return true;
}

} // namespace tavrin::animation
