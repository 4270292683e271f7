#include "Runtime/Particles/ParticlesRegistration.h"

void DeclareParticlesClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
}
