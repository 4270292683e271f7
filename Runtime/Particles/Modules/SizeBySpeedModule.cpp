#include "Runtime/Particles/Modules/SizeBySpeedModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void SizeBySpeedModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t fromIndex,
                               size_t toIndex) const
{
}

void SizeBySpeedModule::CheckConsistency() {}
