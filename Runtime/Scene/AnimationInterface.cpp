/*
 * Stores two independent interface pointers in plain globals without locking; setting a slot
 * replaces the previous pointer and does not delete the object it pointed to.
 */
#include "Runtime/Scene/AnimationInterface.h"

namespace
{
IAnimation* g_Animation = nullptr;
IAnimationStateNetworkProvider* g_AnimationStateNetworkProvider = nullptr;
} // namespace

IAnimation* GetIAnimation() { return g_Animation; }
void SetIAnimation(IAnimation* animation) { g_Animation = animation; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return g_AnimationStateNetworkProvider; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider)
{
    g_AnimationStateNetworkProvider = provider;
}
