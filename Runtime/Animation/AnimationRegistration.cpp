#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"

void DeclareAnimationClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<Animation>();
    DeclareAnimationClipClass(); // Motion with it, as its base
    DeclareMotionClass();
}
