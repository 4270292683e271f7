#pragma once
// AnimatorController (class 91, base RuntimeAnimatorController): the asset an
// Animator plays. It owns the controller constant blob in its own chained
// allocator (sized from the stored m_ControllerSize), the table of name IDs
// to names (m_TOS), its clip list, and, built once after loading, the
// animation set bindings. A stored blob that its stream cannot hold or whose
// indices leave their arrays is refused with an error and loads without a
// constant, so Animators make no controller records for it. Main thread.
#include <map>
#include "Runtime/Animation/AnimationClip.h" // the clip references' type names in type trees
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class AnimatorController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, kAnimatorControllerClassID)
public:
    typedef std::map<UInt32, EngineString> TOSMap;
    static constexpr int kTransferVersion = 2;

    AnimatorController(MemLabelId label, int mode);
    // Tells the users, then every block of the blob goes at once.
    ~AnimatorController() override;

    // Registers the clip users and builds the set bindings (once, with a constant).
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- the controller operations ----
    AnimatorControllerConstant* GetControllerConstant() override { return m_Controller; }
    // Built on first request (clip users registered first); null without a constant.
    AnimationSetBindings* GetAnimationSetBindings() override;
    AnimationClipVector GetAnimationClips() const override;
    // The m_TOS text of id; "" when absent.
    EngineString StringFromID(UInt32 id) const override;
    AnimationClipVector GetDependencyClips() const override { return GetAnimationClips(); }

    // Registers the "OnDidModifyMotion" forwarding and the blob's field renames.
    static void InitializeClass();

    const TOSMap& GetTOS() const { return m_TOS; }
    UInt32 GetControllerSize() const { return m_ControllerSize; }
    dynamic_array<PPtr<AnimationClip>>& GetClips() { return m_AnimationClips; }
    const dynamic_array<PPtr<AnimationClip>>& GetClips() const { return m_AnimationClips; }
    tavrin::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    // The stored bindings without building them.
    AnimationSetBindings* PeekAnimationSetBindings() const { return m_AnimationSetBindings; }

    // For builders and tests: constant must live in GetAllocator() (or be
    // null); the bindings are dropped and the users told.
    void SetControllerConstant(AnimatorControllerConstant* constant, const TOSMap& tos, UInt32 controllerSize);
    // Drops the bindings and tells the users (a clip changed).
    void OnInvalidateBindings();

private:
    // The constant, made fresh (with a first block of reserve bytes) when absent.
    AnimatorControllerConstant* EnsureControllerConstant(size_t reserve);
    // Drops the bindings, the constant and the table: every block goes back at once.
    void DropControllerConstant();
    void ClearBindings();
    // After a read: refuses (error, no constant) what failed or does not validate.
    void ValidateAfterRead(bool failed, const char* reason);

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips;
    tavrin::memory::ChainedAllocator m_Allocator;
    AnimatorControllerConstant* m_Controller = nullptr;
    UInt32 m_ControllerSize = 0;
    // The bindings are rebuilt whenever a clip changes: on the heap, so a
    // rebuild gives the old ones back instead of growing the blob's chain.
    tavrin::memory::TavrinAllocator m_BindingAllocator;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    TOSMap m_TOS;
};

// Installs the Animator's AnimatorConstantServices (layers, masks, parameters,
// leaf capacity read from the blob); from the Animator's class init.
void InstallAnimatorControllerServices();
// Puts the default services back when ours are installed.
void UninstallAnimatorControllerServices();

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        return; // the blob holds no object references
    }
    else
    {
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        if constexpr (TransferFunction::IsTypeTree())
        {
            AnimatorControllerConstant scratch;
            transfer.Transfer(m_Controller != nullptr ? *m_Controller : scratch, "m_Controller");
            tavrin::TransferNameTable(transfer, m_TOS, "m_TOS");
            transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        }
        else
        {
            // A writer is given no allocator: empty members are written as
            // default records without filling them in.
            tavrin::BlobTransferContext context;
            context.allocator = TransferFunction::IsReading() ? &m_Allocator : nullptr;
            {
                tavrin::BlobTransferScope scope(transfer, context);
                AnimatorControllerConstant scratch;
                AnimatorControllerConstant* constant = m_Controller;
                if constexpr (TransferFunction::IsReading())
                {
                    // A read replaces the whole blob; its bindings go with it.
                    const UInt32 storedSize = m_ControllerSize;
                    DropControllerConstant();
                    m_ControllerSize = storedSize;
                    constant = EnsureControllerConstant(tavrin::BoundStoredBlobSize(transfer, m_ControllerSize));
                    if (constant == nullptr)
                        context.Fail("its memory could not be had");
                }
                transfer.Transfer(constant != nullptr ? *constant : scratch, "m_Controller");
            }
            tavrin::TransferNameTable(transfer, m_TOS, "m_TOS");
            transfer.Transfer(m_AnimationClips, "m_AnimationClips");
            if constexpr (TransferFunction::IsReading())
                ValidateAfterRead(tavrin::BlobTransferFailed(transfer) || context.failed, context.reason);
        }
        transfer.Align();
    }
}
