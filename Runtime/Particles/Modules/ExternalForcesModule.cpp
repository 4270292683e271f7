#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

void ExternalForcesModule::BuildWindZones(ParticleSystemState& state) const {}

void ExternalForcesModule::FreeWindZones(ParticleSystemState& state) {}

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                  ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const
{
}
