#include "Runtime/Particles/Modules/ClampVelocityModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                 ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const
{
}

void ClampVelocityModule::CheckConsistency() {}
