#pragma once
// The start values of new particles (lifetime, speed, colour, size, rotation),
// the gravity multiplier, the emitter-velocity share and the particle cap; its
// update runs first in every step. Always enabled.
#include <algorithm>
#include <cstddef>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;
struct ProceduralEmission;

class InitialModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InitialModule"; }

    InitialModule();

    // Seeds the generator with the system's randomSeed, or for 0 with automaticSeed
    // (drawn here when that is 0 too).
    void ResetSeed(const ParticleSystemReadOnlyState& roState, UInt32 automaticSeed = 0);
    // Start values for [fromIndex, particle count); time is the step's cycle time.
    void Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
               ParticleSystemParticles& ps, const Matrix4x4f& emitMatrix, size_t fromIndex, float time);
    // Appends the still-living particles of one procedural emission.
    void StartAged(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                   ParticleSystemParticles& ps, const ProceduralEmission& batch);
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const;
    // In simulation space; zero without physics. During an update, from the gravity
    // PrepareUpdate took.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const;
    void CheckConsistency();

    // Above this a stored cap would size the buffers past memory.
    static constexpr int kMaxParticleCap = 100000;
    // The particles emission may hold: maxNumParticles in [0, kMaxParticleCap],
    // also when the field was written directly rather than through a transfer.
    size_t GetParticleBudget() const { return size_t(std::clamp(maxNumParticles, 0, kMaxParticleCap)); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    int maxNumParticles = 1000;

    RandomGenerator random; // run-time only
};

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(inheritVelocity, "inheritVelocity");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
}
