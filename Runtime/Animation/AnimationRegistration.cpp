#include "Runtime/Animation/AnimationRegistration.h"

void DeclareAnimationClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
}
