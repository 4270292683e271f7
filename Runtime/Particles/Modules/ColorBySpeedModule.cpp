/*
 * Tints the render colours in [fromIndex, toIndex) through the shared gradient multiply, with a
 * speed-to-time mapping in place of an age.
 */
#include "Runtime/Particles/Modules/ColorBySpeedModule.h"
#include <cmath>
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void ColorBySpeedModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t fromIndex,
                                size_t toIndex) const
{
    MultiplyColorsByGradient(gradient, kParticleRandomOffsetColorBySpeed, ps, colors, fromIndex, toIndex,
                             SpeedToTime(range));
}

void ColorBySpeedModule::CheckConsistency()
{
    gradient.CheckConsistency();
    SanitizeSpeedRange(range);
    // Keeps x below y at ordinary magnitudes: x = y = 1 becomes x = 0.999.
    range.x = std::min(range.x, range.y - 0.001f);
}
