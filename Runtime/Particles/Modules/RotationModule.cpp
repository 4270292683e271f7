/*
 * Turns particles by a curve over their age: Update adds the rate to the angular velocity, while
 * UpdateProcedural adds the whole turn since birth straight to the rotation.
 */
#include "Runtime/Particles/Modules/RotationModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
// rotation += L x ((1 - r) min integral (t) + r max integral (t)): the turn since birth.
template<class Pair>
void AddIntegratedRotation(Pair pair, ParticleSystemParticles& ps)
{
    // Works on the by-value copy, so the module's own polynomials stay plain for Update.
    pair.Integrate();
    const size_t count = ps.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = NormalizedAge(ps, i);
        const float r = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetRotation);
        // The integral runs over normalised age, so the lifetime scales it back: rate 2, life 4,
        // half way gives 4 x (2 x 0.5) = 4.
        ps.rotation[i] += ps.startLifetime[i] *
                          ((1.0f - r) * pair.min.EvaluateIntegrated(t) + r * pair.max.EvaluateIntegrated(t));
    }
}
} // namespace

void RotationModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                            ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const
{
    AddCurveToAngularVelocity(curve, kParticleRandomOffsetRotation, ps, fromIndex, toIndex, NormalizedAge);
}

void RotationModule::UpdateProcedural(const ParticleSystemState&, ParticleSystemParticles& ps) const
{
    if (curve.isOptimizedCurve)
    {
        AddIntegratedRotation(curve.polyCurves, ps);
        return;
    }
    MinMaxPolyCurves pair;
    pair.BuildCurves(curve);
    AddIntegratedRotation(pair, ps);
}

void RotationModule::CheckConsistency() { curve.CheckConsistency(); }
