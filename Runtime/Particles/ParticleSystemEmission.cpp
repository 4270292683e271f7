// The time stepping of one system's update: sub-steps, emission, new
// particles and the sub-emitter hand-off.
#include "Runtime/Particles/ParticleSystem.h"

void ParticleSystem::UpdateSystem(ParticleSystemParticles& ps, float dt, bool fixedStep, bool procedural,
                                  int rayBudget)
{
}

float ParticleSystem::GetSubStepLength(bool fixedStep, float dt) const
{
    return 0.0f;
}

void ParticleSystem::RunSubSteps(ParticleSystemParticles& ps, size_t fromIndex, float step, bool procedural) {}

void ParticleSystem::SimulateStep(ParticleSystemParticles& ps, size_t fromIndex, float dt) {}

void ParticleSystem::Integrate(ParticleSystemParticles& ps, size_t fromIndex, float dt) {}

unsigned int ParticleSystem::CountEmission(ParticleEmissionState& emissionState, unsigned int& continuousCount,
                                           const Vector3f& emitterVelocity, float t0, float t1, float dt) const
{
    continuousCount = 0;
    return 0;
}

void ParticleSystem::EmitParticles(ParticleSystemParticles& ps, float cycleTime, float step,
                                   unsigned int continuousCount, unsigned int count, float remainingSteps)
{
}

void ParticleSystem::InitializeNewParticles(ParticleEmissionState& emissionState, const Vector3f& emitterVelocity,
                                            const Matrix4x4f& emissionMatrix, ParticleSystemParticles& ps,
                                            size_t firstNew, float step, float cycleTime,
                                            unsigned int continuousCount, float remainingSteps)
{
}

int ParticleSystem::InitSubEmitters()
{
    return 0;
}

int ParticleSystem::EstimateSubEmissionsPerStep(float dt, bool fixedStep) const
{
    return 0;
}

void ParticleSystem::ProcessPendingSubEmissions() {}

void ParticleSystem::EmitForSubEmitter(ParticleSystem& target, const PendingSubEmission& record, bool intoIncoming) {}

void ParticleSystem::PlayAsSubEmitter() {}
