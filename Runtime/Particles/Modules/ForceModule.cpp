#include "Runtime/Particles/Modules/ForceModule.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace forcemodule
{
// The force's per-particle random choice: seed + this offset, three draws (x, y, z).
constexpr UInt32 kForceRandomOffset = 0x12460F3Bu;

// A particle born with no lifetime counts as at the end of it, rather than 0 / 0.
inline float NormalizedAge(const ParticleSystemParticles& ps, size_t i)
{
    const float start = ps.startLifetime[i];
    return start > 0.0f ? (start - ps.lifetime[i]) / start : 1.0f;
}

inline bool IsConstant(const MinMaxCurve& curve) { return curve.minMaxState == kMinMaxCurveConstant; }

// One axis' integrated and double-integrated pair, blended by the particle's random.
template<class Pair>
struct IntegratedAxis
{
    Pair once;
    Pair twice;

    void Build(const Pair& pair)
    {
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
        RandomGenerator random(ps.randomSeed[i] + kForceRandomOffset);
        const float rx = random.GetFloat();
        const float ry = random.GetFloat();
        const float rz = random.GetFloat();
        Vector3f dv(axes[0].Velocity(t, rx), axes[1].Velocity(t, ry), axes[2].Velocity(t, rz));
        Vector3f dp(axes[0].Displacement(t, rx), axes[1].Displacement(t, ry), axes[2].Displacement(t, rz));
        dv = dv * life;
        dp = dp * (life * life);
        if (transform)
        {
            dv = matrix.MultiplyVector3(dv);
            dp = matrix.MultiplyVector3(dp);
        }
        ps.position[i] += dp;
        ps.velocity[i] += dv;
    }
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
        if (randomizePerFrame)
        {
            rx = random.GetFloat();
            ry = random.GetFloat();
            rz = random.GetFloat();
        }
        else
        {
            RandomGenerator particleRandom(ps.randomSeed[i] + forcemodule::kForceRandomOffset);
            rx = particleRandom.GetFloat();
            ry = particleRandom.GetFloat();
            rz = particleRandom.GetFloat();
        }
        const float t = forcemodule::NormalizedAge(ps, i);
        Vector3f f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
        if (transform)
            f = matrix.MultiplyVector3(f);
        ps.velocity[i] += f * dt;
    }
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& ps) const
{
    if (x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve)
    {
        const MinMaxOptimizedPolyCurves pairs[3] = {x.polyCurves, y.polyCurves, z.polyCurves};
        forcemodule::ApplyIntegrated(pairs, roState, state, inWorldSpace, ps);
        return;
    }
    MinMaxPolyCurves pairs[3];
    pairs[0].BuildCurves(x);
    pairs[1].BuildCurves(y);
    pairs[2].BuildCurves(z);
    forcemodule::ApplyIntegrated(pairs, roState, state, inWorldSpace, ps);
}

void ForceModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& matrix, float T) const
{
    const std::pair<float, float> rx = x.FindMinMaxDoubleIntegrated();
    const std::pair<float, float> ry = y.FindMinMaxDoubleIntegrated();
    const std::pair<float, float> rz = z.FindMinMaxDoubleIntegrated();
    const float t2 = T * T;
    bounds = MinMaxAABB(Vector3f(rx.first, ry.first, rz.first) * t2, Vector3f(rx.second, ry.second, rz.second) * t2);
    if (!inWorldSpace)
        return;
    // The box holds displacements, not points: only the inverse rotation applies.
    Matrix4x4f worldToLocal;
    InvertMatrix3x4(matrix, worldToLocal);
    worldToLocal.m_Data[12] = worldToLocal.m_Data[13] = worldToLocal.m_Data[14] = 0.0f;
    AABB local;
    TransformBoundsByCorners(bounds.ToAABB(), worldToLocal, local);
    bounds = MinMaxAABB(local);
}
