#include "Runtime/Animator/AnimatorManager.h"

#include "Runtime/Animator/Animator.h"

namespace
{
AnimatorManager* s_Manager = nullptr;
}

AnimatorManager::AnimatorManager() : m_Normal(kMemDynamicArray), m_Physics(kMemDynamicArray) {}
AnimatorManager::~AnimatorManager() {}
void AnimatorManager::UpdateFixedPass1() {}
void AnimatorManager::UpdateFixedPass2() {}
void AnimatorManager::UpdatePass1() {}
void AnimatorManager::UpdatePass2() {}
void AnimatorManager::AddAnimator(Animator&) {}
void AnimatorManager::RemoveAnimator(Animator&) {}
bool AnimatorManager::ShouldUpdate(float deltaTime, float timeScale, float unscaledDeltaTime)
{
    return deltaTime > 0.0f || (timeScale < 1e-6f && timeScale > -1e-6f && unscaledDeltaTime > 0.0f);
}

AnimatorManager* GetAnimatorManagerPtr() { return s_Manager; }
void InitializeAnimatorManager()
{
    if (s_Manager == nullptr)
        s_Manager = new AnimatorManager();
}
void CleanupAnimatorManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}
void UpdateAnimators(Animator* const*, size_t, float, bool, bool, float) {}
