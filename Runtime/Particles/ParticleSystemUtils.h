#pragma once
// Helpers shared by the core and the modules: the fixed timestep, automatic seeds, the matrix
// between a module's space and the simulation space, a particle's world
// position and velocity, killing with death sub-emitters and the sub-emitter
// trigger.
#include <cstddef>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class MinMaxAABB;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;
struct ParticleEmissionState;
struct SubEmitterEmissionData;

// A box of world-space displacements seen from the emitter's axes: only the
// inverse rotation applies, displacements do not move with the emitter.
void RotateDisplacementBoundsIntoLocal(MinMaxAABB& bounds, const Matrix4x4f& localToWorld);

// The time manager's fixed timestep; 0.02 without a time manager (tools and fuzzers run without one).
float ParticleFixedDeltaTime();

// The process-wide counter (4919 at start) plus one; the first call gives 4920. Main thread.
UInt32 NextAutomaticRandomSeed();

// True and the module-to-simulation matrix when the two spaces differ; else the identity and false.
bool GetSimulationSpaceTransform(Matrix4x4f& outMatrix, bool simulationInWorldSpace, bool moduleInWorldSpace,
                                 const Matrix4x4f& localToWorld);
// Both directions (forward as above, back the other way); two identities and false when the spaces agree.
bool GetSimulationSpaceTransforms(Matrix4x4f& outForward, Matrix4x4f& outBack, bool simulationInWorldSpace,
                                  bool moduleInWorldSpace, const Matrix4x4f& localToWorld);

// World position and velocity (velocity + animatedVelocity) of particle index.
void GetParticleWorldPositionAndVelocity(Vector3f& outPosition, Vector3f& outVelocity,
                                         const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                         const ParticleSystemParticles& ps, size_t index);

// Death sub-emitters fire, then the last particle moves into index and count decreases.
void KillParticleWithDeathSubEmitters(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                      ParticleSystemParticles& ps, size_t index, size_t& count);

// A sub-emitter event: queued while the parent updates on a job, else emitted at once into the
// target's incoming particles. Returns the particle count.
int TriggerSubEmitter(ParticleEmissionState& emissionState, const SubEmitterEmissionData& subEmitter,
                      const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                      const ParticleSystemParticles& ps, int kind, int subEmitterIndex, size_t particleIndex,
                      float t0, float dt, float limit);
