#include "Runtime/Animation/AnimationManager.h"

namespace animstate
{
AnimationManager* gAnimationManager = nullptr;
}

AnimationManager::~AnimationManager() { Clear(); }
void AnimationManager::Update() {}
void AnimationManager::Clear()
{
    m_Animations.Clear();
    m_FixedAnimations.Clear();
}
AnimationManager* GetAnimationManagerPtr() { return animstate::gAnimationManager; }
AnimationManager& GetAnimationManager() { return *animstate::gAnimationManager; }
void InitializeAnimationManager() {}
void CleanupAnimationManager() {}
void InitializeAnimationClass() {}
void CleanupAnimationClass() {}
void FireAnimationEvent(AnimationEvent&, AnimationState*, Animation&) {}
int AnimationStateNetworkProvider::GetNetworkAnimationStateCount(Animation&) { return 0; }
void AnimationStateNetworkProvider::GetNetworkAnimationState(Animation&, void*, int) {}
void AnimationStateNetworkProvider::SetNetworkAnimationState(Animation&, const void*, int) {}
