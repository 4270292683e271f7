#pragma once
// Colour by speed: multiplies the render colours by a gradient over the
// particle's speed mapped from range.x..range.y to 0..1.
#include <cstddef>
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorBySpeedModule"; }

    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t fromIndex, size_t toIndex) const;
    // range.x = min(x, y - 0.001).
    void CheckConsistency();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", 0x200000);
    }

    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
