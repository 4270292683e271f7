#include "Runtime/UI/UIRegistration.h"

void DeclareUIClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
}
