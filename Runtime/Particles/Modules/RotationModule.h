#pragma once
// Rotation over lifetime: angular velocity from a curve at each particle's normalised age.
#include <cstddef>
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

class RotationModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "RotationModule"; }

    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const;
    // The analytic contribution for every particle of the buffer.
    void UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& ps) const;

    // Bad stored curves read as the default; runs after every transfer.
    void CheckConsistency();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        CheckConsistency();
    }

    MinMaxCurve curve;
};
