#include "Runtime/Particles/Modules/RotationBySpeedModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

void RotationBySpeedModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const
{
}

void RotationBySpeedModule::CheckConsistency() {}
