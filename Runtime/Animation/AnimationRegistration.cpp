#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationClip.h"

void DeclareAnimationClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareAnimationClipClass(); // Motion with it, as its base
    DeclareMotionClass();
}
