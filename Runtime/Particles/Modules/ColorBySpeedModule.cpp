#include "Runtime/Particles/Modules/ColorBySpeedModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void ColorBySpeedModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t fromIndex,
                                size_t toIndex) const
{
}

void ColorBySpeedModule::CheckConsistency() {}
