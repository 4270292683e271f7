#include "Runtime/Animator/AnimatorRegistration.h"

void DeclareAnimatorClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
}
