/*
 * Manages the lifetime of an avatar's constant, which lives in the avatar's own allocator, and
 * tells its users when it changes. On a read, the constant is made if absent, filled and
 * validated, and a refused one is dropped along with its table. Dropping sends no notice itself;
 * users hear from PostLoad, SetAvatarConstant or the destructor.
 */
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

Avatar::Avatar(MemLabelId label, int mode)
    : NamedObject(label, mode), allocator(tavrin::memory::ChainedAllocator::kClipBlockSize), users(this)
{
}

Avatar::~Avatar()
{
    // Sent while the constant and table still exist, since the lines below release them.
    users.SendMessage(kOnDidModifyAvatar);
    users.Clear();
    m_TOS.clear();
    m_Avatar = nullptr;
    allocator.Reset();
}

void Avatar::PostLoad(int mode)
{
    Super::PostLoad(mode);
    users.SendMessage(kOnDidModifyAvatar);
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && !m_Avatar->m_Human.IsNull() && !m_Avatar->m_Human->m_Skeleton.IsNull() &&
           m_Avatar->m_Human->m_Skeleton->nodeCount > 0;
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsHuman())
        return;
    const tavrin::animation::Skeleton& human = *m_Avatar->m_Human->m_Skeleton;
    if (m_Avatar->m_HumanSkeletonIndexCount == human.nodeCount)
        return;
    // With 20 human nodes and a stored count of 0, this makes 20 entries. If allocation fails, the
    // old array and count stay paired.
    SInt32* indices = static_cast<SInt32*>(allocator.Allocate(sizeof(SInt32) * human.nodeCount, alignof(SInt32)));
    if (indices == nullptr)
        return;
    const tavrin::animation::Skeleton* skeleton = m_Avatar->m_AvatarSkeleton.Get();
    for (UInt32 i = 0; i < human.nodeCount; ++i)
        indices[i] = skeleton != nullptr ? tavrin::animation::FindSkeletonNode(*skeleton, human.m_ID[i]) : -1;
    m_Avatar->m_HumanSkeletonIndexArray = indices; // the old storage stays until the allocator resets
    m_Avatar->m_HumanSkeletonIndexCount = human.nodeCount;
}

const EngineString* Avatar::FindTOS(UInt32 id) const
{
    // The returned pointer refers into the map, so it dies when the table is cleared or its entry
    // goes.
    TOSMap::const_iterator found = m_TOS.find(id);
    return found != m_TOS.end() ? &found->second : nullptr;
}

void Avatar::SetAvatarConstant(tavrin::animation::AvatarConstant* constant, const TOSMap& tos)
{
    m_Avatar = constant;
    m_TOS = tos;
    users.SendMessage(kOnDidModifyAvatar);
}

tavrin::animation::AvatarConstant* Avatar::EnsureAvatarConstant(size_t reserve)
{
    // An existing constant is reused and reserve is ignored, so a repeated read fills it in place.
    if (m_Avatar != nullptr)
        return m_Avatar;
    // A stored constant then usually fits its one block.
    if (reserve > 0 && !allocator.Reserve(reserve))
        return nullptr;
    m_Avatar = tavrin::animation::CreateAvatarConstant(allocator);
    return m_Avatar;
}

void Avatar::DropAvatarConstant()
{
    m_Avatar = nullptr;
    m_TOS.clear();
    m_AvatarSize = 0;
    allocator.Reset();
}

void Avatar::ValidateAfterRead(bool failed, const char* reason)
{
    if (reason == nullptr)
        reason = "its stored data is corrupt or larger than the stream";
    // A failed read skips the validity check; otherwise the check can replace the default reason.
    if (!failed && m_Avatar != nullptr && tavrin::animation::IsAvatarConstantValid(*m_Avatar, &reason))
        return;
    ErrorStringObject(FormatString("The avatar '%s' is refused: %s", GetName(), reason).c_str(), this);
    DropAvatarConstant();
}

IMPLEMENT_OBJECT_CLASS(Avatar)
