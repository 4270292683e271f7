#include "Runtime/Fonts/FontsRegistration.h"

void DeclareFontsClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
}
