#include "Runtime/Animator/AnimatorRegistration.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

void DeclareAnimatorClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    // Animator's class start holds the module's: the manager with its hooks,
    // the message handlers, the constant services and the field renames.
    DeclareClass<Animator>();
    DeclareClass<AnimatorController>();
}
