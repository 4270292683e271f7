#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

void DeclareAnimationClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    // The Animation class's start and end hold the module's: the clip-modified
    // callback, the manager with its hook and the network provider.
    RegisterClassID(Animation::kClassID, &Animation::RegisterClass, &InitializeAnimationClass, nullptr,
                    &CleanupAnimationClass);
    DeclareAnimationClipClass(); // Motion with it, as its base
    DeclareClass<RuntimeAnimatorController>();
    DeclareClass<Avatar>();
    DeclareMotionClass();
    DeclareClass<AnimatorOverrideController>();
}
