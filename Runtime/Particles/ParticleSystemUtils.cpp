#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

UInt32 NextAutomaticRandomSeed()
{
    return 0;
}

bool GetSimulationSpaceTransform(Matrix4x4f& outMatrix, bool simulationInWorldSpace, bool moduleInWorldSpace,
                                 const Matrix4x4f& localToWorld)
{
    outMatrix = Matrix4x4f();
    return false;
}

bool GetSimulationSpaceTransforms(Matrix4x4f& outForward, Matrix4x4f& outBack, bool simulationInWorldSpace,
                                  bool moduleInWorldSpace, const Matrix4x4f& localToWorld)
{
    outForward = Matrix4x4f();
    outBack = Matrix4x4f();
    return false;
}

void GetParticleWorldPositionAndVelocity(Vector3f& outPosition, Vector3f& outVelocity,
                                         const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                         const ParticleSystemParticles& ps, size_t index)
{
    outPosition = Vector3f();
    outVelocity = Vector3f();
}

void KillParticleWithDeathSubEmitters(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                      ParticleSystemParticles& ps, size_t index, size_t& count)
{
}

int TriggerSubEmitter(ParticleEmissionState& emissionState, const SubEmitterEmissionData& subEmitter,
                      const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                      const ParticleSystemParticles& ps, int kind, int subEmitterIndex, size_t particleIndex,
                      float t0, float dt, float limit)
{
    return 0;
}
