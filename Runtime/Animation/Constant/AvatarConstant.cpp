#include "Runtime/Animation/Constant/AvatarConstant.h"
#include <new>

namespace tavrin::animation
{

Hand::Hand()
{
    for (SInt32& index : m_HandBoneIndex)
        index = -1;
}

Human::Human()
{
    for (size_t i = 0; i < kBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_ColliderIndex[i] = -1;
    }
}

SInt32 FindSkeletonNode(const Skeleton& skeleton, UInt32 id)
{
    return -1;
}

bool IsSkeletonValid(const Skeleton& skeleton, const char** reason)
{
    return true;
}

AvatarConstant* CreateAvatarConstant(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AvatarConstant), alignof(AvatarConstant));
    return memory != nullptr ? new (memory) AvatarConstant() : nullptr;
}

bool IsAvatarConstantValid(const AvatarConstant& constant, const char** reason)
{
    return true;
}

} // namespace tavrin::animation
