/*
 * Hands the size curve to the shared ScaleSizesByCurve with NormalizedAge as its time source, so
 * age alone drives the curve time.
 */
#include "Runtime/Particles/Modules/SizeModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void SizeModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t fromIndex, size_t toIndex) const
{
    ScaleSizesByCurve(curve, kParticleRandomOffsetSize, ps, sizes, fromIndex, toIndex, NormalizedAge);
}

void SizeModule::CheckConsistency() { curve.CheckConsistency(); }
