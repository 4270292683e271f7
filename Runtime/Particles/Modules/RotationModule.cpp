#include "Runtime/Particles/Modules/RotationModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

void RotationModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                            ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const
{
}

void RotationModule::UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& ps) const {}
