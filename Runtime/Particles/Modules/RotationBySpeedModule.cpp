#include "Runtime/Particles/Modules/RotationBySpeedModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
constexpr UInt32 kRotationBySpeedRandomOffset = 0xDEC4AEA1u;
}

void RotationBySpeedModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                                   ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const
{
    AddCurveToAngularVelocity(curve, kRotationBySpeedRandomOffset, ps, fromIndex, toIndex, SpeedToTime(range));
}

void RotationBySpeedModule::CheckConsistency()
{
    curve.CheckConsistency();
    SanitizeSpeedRange(range);
    range.y = std::max(range.y, range.x + 0.001f);
}
