#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

void DeclareAnimationClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareAnimationClipClass();
    DeclareClass<Avatar>();
    DeclareMotionClass();
}
