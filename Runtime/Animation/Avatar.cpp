#include "Runtime/Animation/Avatar.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

Avatar::Avatar(MemLabelId label, int mode)
    : NamedObject(label, mode), allocator(tavrin::memory::ChainedAllocator::kClipBlockSize), users(this)
{
}

Avatar::~Avatar()
{
    users.Clear();
    m_TOS.clear();
    allocator.Reset();
}

void Avatar::PostLoad(int mode) {}
void Avatar::CheckConsistency() {}
bool Avatar::IsHuman() const { return false; }
const EngineString* Avatar::FindTOS(UInt32 id) const { return nullptr; }
void Avatar::SetAvatarConstant(tavrin::animation::AvatarConstant* constant, const TOSMap& tos) {}
tavrin::animation::AvatarConstant* Avatar::EnsureAvatarConstant(size_t reserve) { return m_Avatar; }
void Avatar::DropAvatarConstant() {}
void Avatar::ValidateAfterRead(bool failed) {}

IMPLEMENT_OBJECT_CLASS(Avatar)
