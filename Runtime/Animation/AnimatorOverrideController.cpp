#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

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
}

IMPLEMENT_OBJECT_CLASS(AnimatorOverrideController)

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label, int mode)
    : RuntimeAnimatorController(label, mode), m_ControllerLink(this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    ClearBindings();
    m_ControllerLink.Clear();
}

void AnimatorOverrideController::PostLoad(int mode)
{
    Super::PostLoad(mode);
}

void AnimatorOverrideController::InitializeClass() {}

RuntimeAnimatorController* AnimatorOverrideController::GetSourceController() const { return m_Controller.Dereference(); }
AnimatorControllerConstant* AnimatorOverrideController::GetControllerConstant() { return nullptr; }
AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings() { return m_AnimationSetBindings; }
AnimationClipVector AnimatorOverrideController::GetAnimationClips() const { return AnimationClipVector(); }
EngineString AnimatorOverrideController::StringFromID(UInt32) const { return EngineString(); }
AnimationClipVector AnimatorOverrideController::GetDependencyClips() const { return AnimationClipVector(); }
void AnimatorOverrideController::RebuildBindings() { ClearBindings(); }
void AnimatorOverrideController::ClearBindings() { m_AnimationSetBindings = nullptr; }
void AnimatorOverrideController::OnInvalidateBindings() { ClearBindings(); }
