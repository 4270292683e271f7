/*
 * Scales render sizes by a curve read at each particle's speed, with SpeedToTime turning that
 * speed into curve time.
 */
#include "Runtime/Particles/Modules/SizeBySpeedModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

void SizeBySpeedModule::Update(const ParticleSystemParticles& ps, float* sizes, size_t fromIndex,
                               size_t toIndex) const
{
    ScaleSizesByCurve(curve, kParticleRandomOffsetSizeBySpeed, ps, sizes, fromIndex, toIndex, SpeedToTime(range));
}

void SizeBySpeedModule::CheckConsistency()
{
    curve.CheckConsistency();
    SanitizeSpeedRange(range);
    // Ends of 2 and 2 become 1.999 and 2, leaving the range some width.
    range.x = std::min(range.x, range.y - 0.001f);
}
