#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
constexpr UInt32 kColorRandomOffset = 0x591BC05Cu;
}

void ColorModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t fromIndex,
                         size_t toIndex) const
{
    MultiplyColorsByGradient(gradient, kColorRandomOffset, ps, colors, fromIndex, toIndex, NormalizedAge);
}

void ColorModule::CheckConsistency() { gradient.CheckConsistency(); }
