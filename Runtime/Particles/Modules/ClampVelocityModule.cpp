/*
 * Slows particles whose speed is above a limit, either on the length of the velocity or on each
 * axis by itself. Both paths limit the sum of base and animated velocity, then write back only the
 * base part, so that the sum comes out at the limited value. The dampen share is applied once per
 * call, and no step length enters into it.
 */
#include "Runtime/Particles/Modules/ClampVelocityModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace clampvelocity
{
// |v| above the limit loses the dampen share of the excess; the sign stays (0 counts as positive).
inline float DampAxis(float v, float limit, float dampen)
{
    const float magnitude = std::fabs(v);
    // Written as a negated test so that a NaN speed or limit returns v unchanged. Otherwise, v =
    // -10 with limit 4 and dampen 0.5 gives 0.5 * 10 + 0.5 * 4 = 7, returned as -7.
    if (!(magnitude > limit))
        return v;
    const float damped = (1.0f - dampen) * magnitude + dampen * limit;
    return v < 0.0f ? -damped : damped;
}
} // namespace clampvelocity

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                 ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const
{
    if (!separateAxis)
    {
        const bool constant = magnitude.minMaxState == kMinMaxCurveConstant;
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
            float l = Magnitude(v);
            // Tiny speeds get a zero direction instead of a division by almost nothing.
            const Vector3f n = l > 0.00001f ? v / l : Vector3f();
            const float limit = constant ? magnitude.scalar
                                         : magnitude.Evaluate(NormalizedAge(ps, i),
                                                              ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetClampVelocity));
            if (l > limit)
                l = (1.0f - dampen) * l + dampen * limit;
            ps.velocity[i] = n * l - ps.animatedVelocity[i];
        }
        return;
    }

    Matrix4x4f toSimulation, toModule;
    const bool transform = GetSimulationSpaceTransforms(toSimulation, toModule, !roState.moveWithTransform, inWorldSpace,
                                                        state.localToWorld);
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        if (transform)
            v = toModule.MultiplyVector3(v);
        // Seeding from the particle's own seed gives it the same three values on every call. The
        // draws are separate statements because their order decides which axis gets which value.
        RandomGenerator random(ps.randomSeed[i] + kParticleRandomOffsetClampVelocity);
        const float rx = random.GetFloat();
        const float ry = random.GetFloat();
        const float rz = random.GetFloat();
        const float t = NormalizedAge(ps, i);
        v.x = clampvelocity::DampAxis(v.x, x.Evaluate(t, rx), dampen);
        v.y = clampvelocity::DampAxis(v.y, y.Evaluate(t, ry), dampen);
        v.z = clampvelocity::DampAxis(v.z, z.Evaluate(t, rz), dampen);
        if (transform)
            v = toSimulation.MultiplyVector3(v);
        ps.velocity[i] = v - ps.animatedVelocity[i];
    }
}

void ClampVelocityModule::CheckConsistency()
{
    // A non-finite share reads as the default; the curves rebuild with their scalars folded in.
    if (!std::isfinite(dampen))
        dampen = 1.0f;
    // The finite test must come first, since a NaN would pass through both comparisons here.
    dampen = dampen < 0.0f ? 0.0f : std::min(dampen, 1.0f);
    x.CheckConsistency();
    y.CheckConsistency();
    z.CheckConsistency();
    magnitude.CheckConsistency();
}
