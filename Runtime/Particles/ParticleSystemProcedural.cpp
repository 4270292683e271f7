// Bounds, culling, the procedural catch-up of culled systems, Simulate and prewarm.
#include "Runtime/Particles/ParticleSystem.h"

void ParticleSystem::UpdateBounds(const ParticleSystemParticles& ps, ParticleSystemState& state) {}

bool ParticleSystem::CheckSupportsProcedural() const
{
    return false;
}

bool ParticleSystem::IsCullable() const
{
    return false;
}

void ParticleSystem::Cull() {}

void ParticleSystem::CullIfPossible() {}

void ParticleSystem::Uncull() {}

void ParticleSystem::Simulate(float time, bool restart) {}

void ParticleSystem::AutoPrewarm() {}

bool ParticleSystem::ComputePrewarmStart(float& outStart, float time)
{
    outStart = 0.0f;
    return false;
}

float ParticleSystem::GetSubEmitterChainLifetime(float base) const
{
    return 0.0f;
}

void ParticleSystem::QueueProceduralEmission(float cycleTime, float step, unsigned int continuousCount,
                                             unsigned int count)
{
}

void ParticleSystem::SimulateProcedurally(ParticleSystemParticles& ps) {}
