#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/ParticleSystemState.h"

EmissionModule::EmissionModule() : ParticleSystemModule(true) {}

unsigned int EmissionModule::CalculateEmissionCount(ParticleEmissionState& emissionState,
                                                    unsigned int& continuousCount, const Vector3f& emitterVelocity,
                                                    float t0, float t1, float dt, float lengthInSec) const
{
    continuousCount = 0;
    return 0;
}

unsigned int EmissionModule::CountBursts(float from, float to) const
{
    return 0;
}

void EmissionModule::CheckConsistency() {}
