/*
 * Adds to each particle's spin the curve's value at its current speed.
 */
#include "Runtime/Particles/Modules/RotationBySpeedModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

void RotationBySpeedModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                                   ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const
{
    AddCurveToAngularVelocity(curve, kParticleRandomOffsetRotationBySpeed, ps, fromIndex, toIndex, SpeedToTime(range));
}

void RotationBySpeedModule::CheckConsistency()
{
    curve.CheckConsistency();
    SanitizeSpeedRange(range);
    // SpeedToTime divides by y - x, so equal or reversed ends are pushed apart: (5, 2) becomes (5,
    // 5.001).
    range.y = std::max(range.y, range.x + 0.001f);
}
