#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorConstantServices.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

IMPLEMENT_OBJECT_CLASS(AnimatorController)

AnimatorController::AnimatorController(MemLabelId label, int mode)
    : RuntimeAnimatorController(label, mode), m_AnimationClips(kMemDynamicArray),
      m_Allocator(tavrin::memory::ChainedAllocator::kClipBlockSize)
{
}

AnimatorController::~AnimatorController()
{
    NotifyUsersOfDestruction();
    DropControllerConstant();
    m_AnimationClips.clear();
    m_AnimationClips.shrink_to_fit();
    ClearDependencies();
}

void AnimatorController::InitializeClass()
{
}

void AnimatorController::PostLoad(int mode)
{
    Super::PostLoad(mode);
}

AnimationSetBindings* AnimatorController::GetAnimationSetBindings()
{
    return IsBeingDestroyed() ? nullptr : m_AnimationSetBindings;
}

AnimationClipVector AnimatorController::GetAnimationClips() const
{
    return AnimationClipVector(m_AnimationClips.begin(), m_AnimationClips.end());
}

EngineString AnimatorController::StringFromID(UInt32 id) const
{
    TOSMap::const_iterator found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : EngineString();
}

void AnimatorController::SetControllerConstant(AnimatorControllerConstant* constant, const TOSMap& tos,
                                               UInt32 controllerSize)
{
    ClearBindings();
    m_Controller = constant;
    m_TOS = tos;
    m_ControllerSize = controllerSize;
    NotifyUsers(kOnDidModifyAnimatorController);
}

void AnimatorController::OnInvalidateBindings()
{
    ClearBindings();
    if (!IsBeingDestroyed())
        NotifyUsers(kOnDidModifyAnimatorController);
}

AnimatorControllerConstant* AnimatorController::EnsureControllerConstant(size_t reserve)
{
    if (m_Controller != nullptr)
        return m_Controller;
    if (reserve > 0 && !m_Allocator.Reserve(reserve))
        return nullptr;
    m_Controller = tavrin::animation::CreateControllerConstant(m_Allocator);
    return m_Controller;
}

void AnimatorController::ClearBindings()
{
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
}

void AnimatorController::DropControllerConstant()
{
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_TOS.clear();
    m_Allocator.Reset();
}

void AnimatorController::ValidateAfterRead(bool failed, const char* reason)
{
}

void InstallAnimatorControllerServices()
{
}

void UninstallAnimatorControllerServices()
{
}
