#pragma once
// Avatar (class 90, base NamedObject): the skeleton an Animator drives, its
// human description and root-motion bone, in one AvatarConstant that lives in
// the avatar's own ChainedAllocator, and the table of IDs to texts (m_TOS).
// Users (Animators) hear "OnDidModifyAvatar" after a load and on destruction.
// A stored avatar that its stream cannot hold or whose indices leave its
// arrays is refused with an error and loads empty (no constant).
#include <map>
#include <utility>
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/ObjectUserList.h"

class Avatar : public NamedObject
{
    DECLARE_OBJECT_CLASS(Avatar, NamedObject, kAvatarClassID)
public:
    typedef std::map<UInt32, EngineString> TOSMap;

    Avatar(MemLabelId label, int mode);
    ~Avatar() override;

    void PostLoad(int mode) override;
    // Rebuilds m_HumanSkeletonIndexArray when its count differs from the
    // human skeleton's node count.
    void CheckConsistency() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // May be null: never loaded or written, or refused on load.
    tavrin::animation::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    // A constant with a Human whose skeleton has at least one node.
    bool IsHuman() const;

    const TOSMap& GetTOS() const { return m_TOS; }
    // The text of id, or null.
    const EngineString* FindTOS(UInt32 id) const;
    UInt32 GetAvatarSize() const { return m_AvatarSize; }
    ObjectUserList& GetUsers() { return users; }
    tavrin::memory::ChainedAllocator& GetAllocator() { return allocator; }

    // For builders: constant must live in GetAllocator() (or be null);
    // "OnDidModifyAvatar" goes to the users.
    void SetAvatarConstant(tavrin::animation::AvatarConstant* constant, const TOSMap& tos);

private:
    // The constant, made fresh (with a first block of reserve bytes) when absent.
    tavrin::animation::AvatarConstant* EnsureAvatarConstant(size_t reserve);
    // Drops the constant and the table: every block goes back at once.
    void DropAvatarConstant();
    // After a read: refuses (error, empty) what failed or is inconsistent.
    void ValidateAfterRead(bool failed, const char* reason);

    tavrin::memory::ChainedAllocator allocator;
    tavrin::animation::AvatarConstant* m_Avatar = nullptr;
    TOSMap m_TOS;
    UInt32 m_AvatarSize = 0;
    ObjectUserList users;
};

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    using tavrin::animation::AvatarConstant;
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapping())
        return; // the constant holds no object references
    else
    {
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        if constexpr (TransferFunction::IsTypeTree())
        {
            AvatarConstant scratch;
            transfer.Transfer(m_Avatar != nullptr ? *m_Avatar : scratch, "m_Avatar");
            tavrin::TransferNameTable(transfer, m_TOS, "m_TOS");
        }
        else
        {
            tavrin::BlobTransferContext context;
            context.allocator = &allocator;
            {
                tavrin::BlobTransferScope scope(transfer, context);
                const size_t reserve = tavrin::BoundStoredBlobSize(transfer, m_AvatarSize);
                AvatarConstant scratch;
                AvatarConstant* constant = EnsureAvatarConstant(reserve);
                if (constant == nullptr)
                    context.Fail("its memory could not be had");
                transfer.Transfer(constant != nullptr ? *constant : scratch, "m_Avatar");
            }
            tavrin::TransferNameTable(transfer, m_TOS, "m_TOS");
            if constexpr (TransferFunction::IsReading())
                ValidateAfterRead(tavrin::BlobTransferFailed(transfer) || context.failed, context.reason);
        }
    }
}
