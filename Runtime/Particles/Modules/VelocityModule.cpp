/*
 * Adds the velocity curves to the particles' animatedVelocity, either step by step or from the age
 * alone. Update picks one of four loops by the modes of the three curves and changes velocities
 * only; UpdateProcedural also moves the positions, using the curves' integral from birth to the
 * current age. Both ask GetSimulationSpaceTransform whether the result must go through a matrix
 * before it is added. Random weights come from the particle's own seed, so a particle keeps the
 * same weights from call to call.
 */
#include "Runtime/Particles/Modules/VelocityModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace
{
bool IsRandomMode(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxCurveRandomBetweenCurves ||
           curve.minMaxState == kMinMaxCurveRandomBetweenConstants;
}

// The three weights of one particle, x, y, z from one generator.
struct AxisWeights
{
    // The draw order is part of the result: swapping two draws would give existing seeds different
    // motion. A fresh generator per particle keeps the weights independent of loop order.
    explicit AxisWeights(UInt32 randomSeed)
    {
        RandomGenerator generator(randomSeed + kParticleRandomOffsetVelocity);
        x = generator.GetFloat();
        y = generator.GetFloat();
        z = generator.GetFloat();
    }
    float x, y, z;
};

// The general evaluation of the per-step loop: the max curve times the scalar, blended only in mode 2.
float EvaluateGeneral(const MinMaxCurve& curve, float t, float r)
{
    const float v = curve.maxCurve.Evaluate(t) * curve.scalar;
    if (curve.minMaxState != kMinMaxCurveRandomBetweenCurves)
        return v;
    // r weighs the max side. With scalar 2, max 1, min 0.5 and r 0.25, v is 2 and the result is 2
    // * 0.25 + 0.75 * 0.5 * 2 = 1.25.
    return v * r + (1.0f - r) * curve.minCurve.Evaluate(t) * curve.scalar;
}

float EvaluateBlended(const MinMaxOptimizedPolyCurves& poly, float t, float r)
{
    return (1.0f - r) * poly.min.Evaluate(t) + r * poly.max.Evaluate(t);
}

// The pair must already be integrated. The integral runs over normalised age, so multiplying by
// lifetime gives a distance: a constant velocity of 3 at t 0.5 integrates to 1.5, and a lifetime
// of 4 makes that 6, the same as 3 for 2 seconds.
template<class Pair>
float Displacement(const Pair& pair, float lifetime, float t, float r)
{
    return lifetime * ((1.0f - r) * pair.min.EvaluateIntegrated(t) + r * pair.max.EvaluateIntegrated(t));
}

// Adds the curves' integral since birth to the positions and their value to the animated velocities.
template<class Pair>
void AddIntegratedVelocity(const VelocityModule& module, Pair px, Pair py, Pair pz, bool convert,
                           const Matrix4x4f& matrix, ParticleSystemParticles& ps)
{
    // px, py and pz are copies, so integrating them leaves the module's own polyCurves as plain
    // velocity curves for Update.
    px.Integrate();
    py.Integrate();
    pz.Integrate();
    const size_t count = ps.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = NormalizedAge(ps, i);
        const float lifetime = ps.startLifetime[i];
        const AxisWeights r(ps.randomSeed[i]);
        Vector3f velocity(module.x.Evaluate(t, r.x), module.y.Evaluate(t, r.y), module.z.Evaluate(t, r.z));
        Vector3f displacement(Displacement(px, lifetime, t, r.x), Displacement(py, lifetime, t, r.y),
                              Displacement(pz, lifetime, t, r.z));
        if (convert)
        {
            velocity = matrix.MultiplyVector3(velocity);
            displacement = matrix.MultiplyVector3(displacement);
        }
        // This is the whole displacement since birth, so the position must not already include it;
        // a second call on the same positions would count it twice.
        ps.position[i] += displacement;
        ps.animatedVelocity[i] += velocity;
    }
}

MinMaxPolyCurves BuildPair(const MinMaxCurve& curve)
{
    MinMaxPolyCurves pair;
    pair.BuildCurves(curve);
    return pair;
}
} // namespace

void VelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                            ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex) const
{
    Matrix4x4f matrix;
    const bool convert =
        GetSimulationSpaceTransform(matrix, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    Vector3f* animatedVelocity = ps.animatedVelocity.data();
    auto add = [&](size_t i, const Vector3f& v) { animatedVelocity[i] += convert ? matrix.MultiplyVector3(v) : v; };

    if (x.minMaxState == kMinMaxCurveConstant && y.minMaxState == kMinMaxCurveConstant &&
        z.minMaxState == kMinMaxCurveConstant)
    {
        // Nothing here depends on age or seed, so one vector serves the whole range and is
        // converted once, outside the loop.
        Vector3f v(x.scalar, y.scalar, z.scalar);
        if (convert)
            v = matrix.MultiplyVector3(v);
        for (size_t i = fromIndex; i < toIndex; ++i)
            animatedVelocity[i] += v;
        return;
    }

    const bool allOptimized = x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve;
    if (allOptimized && IsRandomMode(x) && IsRandomMode(y) && IsRandomMode(z))
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const float t = NormalizedAge(ps, i);
            const AxisWeights r(ps.randomSeed[i]);
            add(i, Vector3f(EvaluateBlended(x.polyCurves, t, r.x), EvaluateBlended(y.polyCurves, t, r.y),
                            EvaluateBlended(z.polyCurves, t, r.z)));
        }
        return;
    }
    if (!allOptimized)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            const float t = NormalizedAge(ps, i);
            const AxisWeights r(ps.randomSeed[i]);
            add(i, Vector3f(EvaluateGeneral(x, t, r.x), EvaluateGeneral(y, t, r.y), EvaluateGeneral(z, t, r.z)));
        }
        return;
    }
    // All polynomial, not all random: the upper sides alone, so no draws.
    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        const float t = NormalizedAge(ps, i);
        add(i, Vector3f(x.polyCurves.max.Evaluate(t), y.polyCurves.max.Evaluate(t), z.polyCurves.max.Evaluate(t)));
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                      ParticleSystemParticles& ps) const
{
    Matrix4x4f matrix;
    const bool convert =
        GetSimulationSpaceTransform(matrix, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    // The template takes one Pair type for all three axes, so a single curve that isn't optimized
    // makes all of them use freshly built pairs.
    if (x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve)
        AddIntegratedVelocity(*this, x.polyCurves, y.polyCurves, z.polyCurves, convert, matrix, ps);
    else
        AddIntegratedVelocity(*this, BuildPair(x), BuildPair(y), BuildPair(z), convert, matrix, ps);
}

void VelocityModule::CalculateBounds(MinMaxAABB& bounds, const Matrix4x4f& localToWorld, float maxLifetime) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const std::pair<float, float> range = curves[axis]->FindMinMaxIntegrated();
        // Overwrites the box instead of growing it. An integrated range of -1 to 0.5 over 4
        // seconds gives -4 to 2.
        bounds.m_Min[axis] = range.first * maxLifetime;
        bounds.m_Max[axis] = range.second * maxLifetime;
    }
    if (inWorldSpace)
        RotateDisplacementBoundsIntoLocal(bounds, localToWorld);
}

void VelocityModule::CheckConsistency()
{
    x.CheckConsistency();
    y.CheckConsistency();
    z.CheckConsistency();
}
