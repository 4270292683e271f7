#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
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
    // Animation's class start and end hold the module's: the clip-modified
    // callback, the manager with its hook and the network provider.
    DeclareClass<Animation>();
    DeclareAnimationClipClass(); // Motion with it, as its base
    DeclareClass<RuntimeAnimatorController>();
    DeclareClass<Avatar>();
    DeclareMotionClass();
    DeclareClass<AnimatorOverrideController>();
}
