#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

InitialModule::InitialModule() : ParticleSystemModule(true) {}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& roState) {}

void InitialModule::Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps, const Matrix4x4f& emitMatrix, size_t fromIndex, float time)
{
}

void InitialModule::StartAged(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                              ParticleSystemParticles& ps, const ProceduralEmission& batch)
{
}

void InitialModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                           ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const
{
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const
{
    return Vector3f();
}

void InitialModule::CheckConsistency() {}
