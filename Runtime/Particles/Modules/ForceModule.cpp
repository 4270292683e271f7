/*
 * Applies a force given by three curves over normalised age, either step by step or in closed
 * form. Update adds force times dt to the velocity. UpdateProcedural instead integrates the curves
 * once and twice and adds each particle's whole velocity and displacement since birth, so no
 * earlier steps are needed. CalculateProceduralBounds takes the extremes of the same double
 * integral, so its handling of constants must match UpdateProcedural's. Both update paths first
 * find out whether the vector must be rotated between the force's axes and the simulation space.
 */
#include "Runtime/Particles/Modules/ForceModule.h"
#include "Runtime/Particles/Modules/ModuleEvaluation.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace forcemodule
{
// Narrower than ReadsConstants: random between two constants still differs per particle, so it
// can't take Update's single-vector path.
inline bool IsConstant(const MinMaxCurve& curve) { return curve.minMaxState == kMinMaxCurveConstant; }

// Modes 0 and 3 read constants whatever keys are stored, so their integrable pair is
// flat at those constants: the analytic result then equals the stepped one.
inline bool ReadsConstants(const MinMaxCurve& curve)
{
    return curve.minMaxState == kMinMaxCurveConstant || curve.minMaxState == kMinMaxCurveRandomBetweenConstants;
}

// Index 3 holds the constant term. Both segments get it, so the value holds on either side of
// their boundary.
inline void SetFlat(OptimizedPolynomialCurve& curve, float value)
{
    curve = OptimizedPolynomialCurve();
    curve.segments[0][3] = value;
    curve.segments[1][3] = value;
}

inline void SetFlat(PolynomialCurve& curve, float value)
{
    curve = PolynomialCurve();
    curve.segments[0][3] = value;
    // Ending past 1 keeps every normalised age up to and including 1 inside this first segment.
    curve.segmentEndTimes[0] = 1.01f;
}

template<class Pair>
void SetFlatPair(Pair& pair, const MinMaxCurve& curve)
{
    // Random 0 and 1 pick the two ends: constants 2 and 4 give a flat 2 in min and a flat 4 in
    // max. The time is irrelevant for constants.
    SetFlat(pair.min, curve.Evaluate(0.0f, 0.0f));
    SetFlat(pair.max, curve.Evaluate(0.0f, 1.0f));
}

// One axis' integrated and double-integrated pair, blended by the particle's random.
template<class Pair>
struct IntegratedAxis
{
    Pair once;
    Pair twice;

    void Build(const Pair& pair)
    {
        // Integration rewrites a pair in place, so each order starts from its own copy of the
        // source.
        once = pair;
        once.Integrate();
        twice = pair;
        twice.DoubleIntegrate();
    }
    float Velocity(float t, float r) const
    {
        return (1.0f - r) * once.min.EvaluateIntegrated(t) + r * once.max.EvaluateIntegrated(t);
    }
    float Displacement(float t, float r) const
    {
        return (1.0f - r) * twice.min.EvaluateDoubleIntegrated(t) + r * twice.max.EvaluateDoubleIntegrated(t);
    }
};

template<class Pair>
void ApplyIntegrated(const Pair pairs[3], const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                     bool inWorldSpace, ParticleSystemParticles& ps)
{
    IntegratedAxis<Pair> axes[3];
    for (int a = 0; a < 3; ++a)
        axes[a].Build(pairs[a]);
    Matrix4x4f matrix;
    const bool transform = GetSimulationSpaceTransform(matrix, !roState.moveWithTransform, inWorldSpace, state.localToWorld);
    const size_t count = ps.GetParticleCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float life = ps.startLifetime[i];
        const float t = NormalizedAge(ps, i);
        // Same seed offset and same x, y, z draw order as the per-particle branch of Update, so a
        // particle gets the same random blend on both paths. Change them together.
        RandomGenerator random(ps.randomSeed[i] + kParticleRandomOffsetForce);
        const float rx = random.GetFloat();
        const float ry = random.GetFloat();
        const float rz = random.GetFloat();
        Vector3f dv(axes[0].Velocity(t, rx), axes[1].Velocity(t, ry), axes[2].Velocity(t, rz));
        Vector3f dp(axes[0].Displacement(t, rx), axes[1].Displacement(t, ry), axes[2].Displacement(t, rz));
        // The curves run over normalised age, so each integration owes one factor of lifetime.
        // Constant force 2, lifetime 4, t = 0.5: velocity 1 * 4 = 4 and displacement 0.25 * 16 =
        // 4, matching 2 seconds of acceleration 2.
        dv = dv * life;
        dp = dp * (life * life);
        if (transform)
        {
            dv = matrix.MultiplyVector3(dv);
            dp = matrix.MultiplyVector3(dp);
        }
        // These are totals since birth, not increments: applying them twice to the same values
        // would count the force twice.
        ps.position[i] += dp;
        ps.velocity[i] += dv;
    }
}
// The range the bounds hold: the same flat pair as the analytic update for constants.
inline std::pair<float, float> DoubleIntegratedRange(const MinMaxCurve& curve)
{
    if (!ReadsConstants(curve))
        return curve.FindMinMaxDoubleIntegrated();
    MinMaxOptimizedPolyCurves pair;
    SetFlatPair(pair, curve);
    pair.DoubleIntegrate();
    return pair.FindMinMaxDoubleIntegrated();
}
} // namespace forcemodule

void ForceModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                         ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt)
{
    Matrix4x4f matrix;
    const bool transform = GetSimulationSpaceTransform(matrix, !roState.moveWithTransform, inWorldSpace, state.localToWorld);

    if (forcemodule::IsConstant(x) && forcemodule::IsConstant(y) && forcemodule::IsConstant(z))
    {
        // No age, no random: one vector for every particle.
        Vector3f f(x.scalar, y.scalar, z.scalar);
        if (transform)
            f = matrix.MultiplyVector3(f);
        const Vector3f dv = f * dt;
        for (size_t i = fromIndex; i < toIndex; ++i)
            ps.velocity[i] += dv;
        return;
    }

    for (size_t i = fromIndex; i < toIndex; ++i)
    {
        float rx, ry, rz;
        // Per-frame randomness advances the module's shared generator by three draws per particle,
        // so results depend on how many particles were processed before. The other branch rebuilds
        // a generator from the particle's seed and repeats the same values every step.
        if (randomizePerFrame)
        {
            rx = random.GetFloat();
            ry = random.GetFloat();
            rz = random.GetFloat();
        }
        else
        {
            RandomGenerator particleRandom(ps.randomSeed[i] + kParticleRandomOffsetForce);
            rx = particleRandom.GetFloat();
            ry = particleRandom.GetFloat();
            rz = particleRandom.GetFloat();
        }
        const float t = NormalizedAge(ps, i);
        Vector3f f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
        if (transform)
            f = matrix.MultiplyVector3(f);
        ps.velocity[i] += f * dt;
    }
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& ps) const
{
    using forcemodule::ReadsConstants;
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    bool allOptimized = true;
    // ApplyIntegrated takes one pair type for all three axes, so a single axis that is neither
    // optimised nor constant sends them all to the general form below.
    for (const MinMaxCurve* curve : curves)
        allOptimized = allOptimized && (curve->isOptimizedCurve || ReadsConstants(*curve));
    if (allOptimized)
    {
        MinMaxOptimizedPolyCurves pairs[3];
        for (int a = 0; a < 3; ++a)
        {
            if (ReadsConstants(*curves[a]))
                forcemodule::SetFlatPair(pairs[a], *curves[a]);
            else
                pairs[a] = curves[a]->polyCurves;
        }
        forcemodule::ApplyIntegrated(pairs, roState, state, inWorldSpace, ps);
        return;
    }
    MinMaxPolyCurves pairs[3];
    for (int a = 0; a < 3; ++a)
    {
        if (ReadsConstants(*curves[a]))
            forcemodule::SetFlatPair(pairs[a], *curves[a]);
        else
            pairs[a].BuildCurves(*curves[a]);
    }
    forcemodule::ApplyIntegrated(pairs, roState, state, inWorldSpace, ps);
}

void ForceModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& matrix, float T) const
{
    const std::pair<float, float> rx = forcemodule::DoubleIntegratedRange(x);
    const std::pair<float, float> ry = forcemodule::DoubleIntegratedRange(y);
    const std::pair<float, float> rz = forcemodule::DoubleIntegratedRange(z);
    const float t2 = T * T;
    // Displacement over normalised time scales with T squared: a range of -0.5..1 with T = 2
    // becomes -2..4.
    bounds = MinMaxAABB(Vector3f(rx.first, ry.first, rz.first) * t2, Vector3f(rx.second, ry.second, rz.second) * t2);
    if (!inWorldSpace)
        return;
    RotateDisplacementBoundsIntoLocal(bounds, matrix);
}

void ForceModule::CheckConsistency()
{
    x.CheckConsistency();
    y.CheckConsistency();
    z.CheckConsistency();
}
