#include "Runtime/Animator/Animator.h"

#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Transform.h"

Animator::Animator(MemLabelId label, int mode)
    : Behaviour(label, mode)
    , m_RecordAllocator(kMemAnimation)
    , m_SamplingAllocator(tavrin::memory::ChainedAllocator::kWorkspaceBlockSize)
    , m_ContainedRenderers(kMemDynamicArray)
    , m_AvatarLink(this)
    , m_ControllerLink(this)
{
}

Animator::~Animator()
{
    m_AvatarLink.Clear();
    m_ControllerLink.Clear();
    ClearContainedRenderers();
    ClearSamplingRecords();
}

IMPLEMENT_OBJECT_CLASS(Animator)

void Animator::InitializeClass() { InitializeAnimatorManager(); }
void Animator::CleanupClass() { CleanupAnimatorManager(); }

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = true;
    m_HasTransformHierarchy = true;
}

void Animator::PostLoad(int mode) { Super::PostLoad(mode); }
void Animator::Deactivate(int deactivationMode) { Super::Deactivate(deactivationMode); }
void Animator::AddToManager() {}
void Animator::RemoveFromManager() {}

void Animator::Rebind() {}
void Animator::ClearBindings() {}
bool Animator::IsInitialized() { return false; }
const tavrin::animation::AvatarConstant* Animator::GetAvatarConstant() { return nullptr; }
Avatar* Animator::GetAvatar() const { return m_Avatar; }
RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const { return m_Controller; }
bool Animator::IsHuman() const { return false; }
Transform& Animator::GetAvatarRoot() { return *static_cast<Transform*>(GetGameObject()->GetTransformComponent()); }
bool Animator::HasControllerMemory() const { return false; }
void Animator::CreateAvatarRecords(AnimatorEvaluationSet&, tavrin::memory::Allocator&) {}
void Animator::CreateControllerRecords(AnimatorEvaluationSet&, const AnimatorControllerConstant*,
                                       const AnimationSetBindings*, tavrin::memory::Allocator&)
{
}
void Animator::DestroyEvaluationSet(AnimatorEvaluationSet& set, tavrin::memory::Allocator&) { set = AnimatorEvaluationSet(); }
void Animator::ClearSamplingRecords() {}
void Animator::InitializeVisibilityCulling() {}
void Animator::SetVisible(bool visible) { m_Visible = visible; }
void Animator::ClearContainedRenderers() { m_ContainedRenderers.clear(); }
void Animator::OnTransformChanged(int) {}
void Animator::OnAddComponent(Component&) {}
void Animator::PrepareForEvaluation(float, float) {}
void Animator::EvaluateJob() {}
void Animator::FireAnimationEvents() {}
void Animator::UpdateRootMotion() {}
void Animator::ApplyBuiltinRootMotion() {}
void Animator::SendOnAnimatorIK(int) {}
void Animator::RetargetJob() {}
void Animator::IKJob() {}
void Animator::WriteJob() {}
void Animator::WriteBack(float) {}
UInt32 Animator::GetLayerCount() const { return 0; }
void Animator::SetWritePending(bool) {}
void Animator::SetIKPending(bool) {}
bool Animator::GetLayerIKPass(UInt32) const { return false; }
bool Animator::SetFloat(UInt32, float) { return false; }
bool Animator::GetFloat(UInt32, float* value)
{
    if (value != nullptr)
        *value = 0.0f;
    return false;
}
bool Animator::GetCurrentAnimatorStateInfo(int, AnimatorStateReport* info)
{
    if (info != nullptr)
        *info = AnimatorStateReport();
    return false;
}
bool Animator::IsInTransition(int) { return false; }
void Animator::SetCullingMode(int mode) { m_CullingMode = mode; }
void Animator::SetUpdateMode(int mode) { m_UpdateMode = mode; }
void Animator::SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
void Animator::SetAvatar(Avatar* avatar) { m_Avatar = avatar; }
void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller) { m_Controller = controller; }
void Animator::RendererEvent(void*, Object*, int) {}
void Animator::UpdateInManager() {}
bool Animator::AnyContainedRendererVisible() const { return false; }
