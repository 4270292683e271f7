#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void ColorModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t fromIndex,
                         size_t toIndex) const
{
}
