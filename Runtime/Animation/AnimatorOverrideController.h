#pragma once
// AnimatorOverrideController (class 221, base RuntimeAnimatorController): a
// controller that plays another controller's state machine with some clips
// replaced. It forwards the controller operations to its source, rewrites
// the clip list by its (original, override) pairs and builds its own binding
// set from the rewritten list on first request. A change of the source
// ("OnDidModifyAnimatorController") or of a clip ("OnDidModifyMotion")
// drops the set and tells its own users to rebind. Main thread only.
#include "Runtime/Animation/AnimationClip.h" // the pairs' type names in type trees
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "AnimationClipOverride"; }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController, kAnimatorOverrideControllerClassID)
public:
    AnimatorOverrideController(MemLabelId label, int mode);
    // Frees the set, leaves the source's user list, then the base tells the users.
    ~AnimatorOverrideController() override;

    // Links into the source's user list, then tells its own users.
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- the controller operations ----
    AnimatorControllerConstant* GetControllerConstant() override;
    AnimationSetBindings* GetAnimationSetBindings() override;
    AnimationClipVector GetAnimationClips() const override;
    EngineString StringFromID(UInt32 id) const override;
    AnimationClipVector GetDependencyClips() const override;
    virtual void RebuildBindings();
    virtual void ClearBindings();

    // The class's message handlers.
    static void InitializeClass();

    RuntimeAnimatorController* GetSourceController() const;
    PPtr<RuntimeAnimatorController> GetSourceControllerReference() const { return m_Controller; }
    void SetSourceController(PPtr<RuntimeAnimatorController> controller) { m_Controller = controller; }
    dynamic_array<AnimationClipOverride>& GetClips() { return m_Clips; }
    const dynamic_array<AnimationClipOverride>& GetClips() const { return m_Clips; }
    // The stored set without building one.
    AnimationSetBindings* PeekAnimationSetBindings() const { return m_AnimationSetBindings; }
    bool IsLinkedToSource() const { return m_ControllerLink.IsLinked(); }

    // Drops the set and tells the users (the handlers of both messages).
    void OnInvalidateBindings();
    tavrin::memory::Allocator& GetAllocator() { return m_Allocator; }

private:
    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    tavrin::memory::TavrinAllocator m_Allocator;
    ObjectUserLink m_ControllerLink;
    // A chain of overrides back to this one is reported once.
    mutable bool m_ReportedCycle = false;
};

// In the header: the content builder runs the field lists with its text backends.
template<class TransferFunction>
void AnimationClipOverride::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_OriginalClip, "m_OriginalClip");
    transfer.Transfer(m_OverrideClip, "m_OverrideClip");
}

template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}
