#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystem.h"

int SubModule::GetSubEmitterCount(int kind) const
{
    return 0;
}

int SubModule::GetBirthSubEmitters(ParticleSystem** subEmitters) const
{
    return 0;
}

int SubModule::GetCollisionSubEmitters(ParticleSystem** subEmitters) const
{
    return 0;
}

int SubModule::GetDeathSubEmitters(ParticleSystem** subEmitters) const
{
    return 0;
}

int SubModule::GetSubEmitterPtrs(ParticleSystem** subEmitters) const
{
    return 0;
}

void SubModule::TriggerBirthSubEmitters(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                        ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex,
                                        float dt) const
{
}
