#pragma once
// Size over lifetime: multiplies the render sizes by a curve at each particle's normalised age.
#include <cstddef>
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;

class SizeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SizeModule"; }

    // sizes: the render sizes, indexed like the particles.
    void Update(const ParticleSystemParticles& ps, float* sizes, size_t fromIndex, size_t toIndex) const;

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
