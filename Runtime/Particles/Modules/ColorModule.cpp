/*
 * Hands the gradient to the shared colour multiply, with normalised age as the lookup time and
 * this module's own random offset.
 */
#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void ColorModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t fromIndex,
                         size_t toIndex) const
{
    MultiplyColorsByGradient(gradient, kParticleRandomOffsetColor, ps, colors, fromIndex, toIndex, NormalizedAge);
}

void ColorModule::CheckConsistency() { gradient.CheckConsistency(); }
