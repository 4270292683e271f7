#pragma once
// External forces: the wind zones' pull on the particles, times a multiplier.
// The zones are gathered once per system update into the state.
#include <cstddef>
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

// One per wind source, built once per system update into the state's windZones.
struct WindZoneRecord
{
    Vector3f position; // world
    Vector3f forward;  // world, not normalised
    int mode = 0;      // 0 directional, 1 spherical, other values do nothing
    float radius = 0.0f;
    float strength = 0.0f;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ExternalForcesModule"; }

    // When the core prepares an update of a system whose module is enabled.
    void BuildWindZones(ParticleSystemState& state) const;
    // After the update: records freed, count 0, pointer null.
    static void FreeWindZones(ParticleSystemState& state);
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const;
    // A non-finite multiplier reads as 1; runs after every transfer.
    void CheckConsistency();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
        CheckConsistency();
    }

    float multiplier = 1.0f;
};
