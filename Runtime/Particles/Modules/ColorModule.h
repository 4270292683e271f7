#pragma once
// Colour over lifetime: multiplies the render colours by a gradient at each
// particle's normalised age.
#include <cstddef>
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;

class ColorModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorModule"; }

    // colors: the render colours, indexed like the particles.
    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t fromIndex, size_t toIndex) const;

    // Bad stored gradients read as the default; runs after every transfer.
    void CheckConsistency();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        CheckConsistency();
    }

    MinMaxGradient gradient;
};
