/*
 * Gives new particles their start values and opens each step by applying gravity and clearing the
 * per-step velocities. Start fills particles that already exist from fromIndex on, while StartAged
 * appends those of a procedural batch that are still alive at its age. Both draw from the module's
 * one generator, so the number and order of draws decide every later particle; ResetSeed sets
 * where that sequence begins.
 */
#include "Runtime/Particles/Modules/InitialModule.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystemUtils.h"
#include "Runtime/Scene/PhysicsInterface.h"

namespace
{
// The random byte and the random float of one draw (the float as GetFloat converts it).
struct StartDraw
{
    UInt8 byte;
    float value;
};

StartDraw SplitDraw(UInt32 u)
{
    // Byte and float come from the same 23 bits, so they rise together: 0x400000 gives byte 128
    // and a float of about 0.5.
    const UInt32 bits = u & 0x7FFFFFu;
    return {UInt8(bits >> 15), float(bits) * std::bit_cast<float>(0x34000001u)};
}

// The start values one draw gives; lifetime, size and rotation share the draw's float.
struct StartValues
{
    ColorRGBA32 color;
    float size;
    float lifetime;
    float rotation;
};

// tn is the system's position in its cycle, not a particle's age. Because one draw feeds
// everything, random lifetime, size, rotation and colour are correlated within a particle.
StartValues EvaluateStart(const InitialModule& module, float tn, UInt32 u)
{
    const StartDraw draw = SplitDraw(u);
    StartValues v;
    v.color = module.startColor.Evaluate(tn, draw.byte);
    v.size = module.startSize.Evaluate(tn, draw.value);
    v.lifetime = module.startLifetime.Evaluate(tn, draw.value);
    v.rotation = module.startRotation.Evaluate(tn, draw.value);
    return v;
}

// The lifetime argument is the time left, while startLifetime stores the full span. An aged
// particle with 5 and 1.75 left therefore reads as partly through its life.
void FillParticle(ParticleSystemParticles& ps, size_t i, const Matrix4x4f& emitMatrix, const StartValues& v,
                  float lifetime, UInt32 seed)
{
    ps.position[i] = emitMatrix.GetPosition();
    // The matrix's third column, its z axis, becomes the velocity; startSpeed is not applied here.
    ps.velocity[i] = Vector3f(emitMatrix.Get(0, 2), emitMatrix.Get(1, 2), emitMatrix.Get(2, 2));
    ps.animatedVelocity[i] = Vector3f();
    ps.lifetime[i] = lifetime;
    ps.startLifetime[i] = std::max(v.lifetime, 0.0f);
    ps.size[i] = std::max(v.size, 0.0f);
    ps.rotation[i] = v.rotation;
    // Optional arrays are written only when the particle set says it uses them.
    if (ps.usesAngularVelocity)
        ps.angularVelocity[i] = 0.0f;
    ps.color[i] = v.color;
    ps.randomSeed[i] = seed;
    if (ps.usesAxisOfRotation)
        ps.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < ps.numEmitAccumulators; ++k)
        ps.emitAccumulator[k][i] = 0.0f;
}

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
} // namespace

InitialModule::InitialModule() : ParticleSystemModule(true) {}

void InitialModule::ResetSeed(const ParticleSystemReadOnlyState& roState, UInt32 automaticSeed)
{
    // A fixed seed in the read-only state wins, then the caller's automatic seed; a new one is
    // requested only when both are zero.
    if (roState.randomSeed == 0 && automaticSeed == 0)
        automaticSeed = NextAutomaticRandomSeed();
    random.SetSeed(roState.randomSeed != 0 ? roState.randomSeed : automaticSeed);
}

void InitialModule::Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState&,
                          ParticleSystemParticles& ps, const Matrix4x4f& emitMatrix, size_t fromIndex, float time)
{
    const float tn = time / roState.lengthInSec;
    const size_t count = ps.GetParticleCount();
    for (size_t i = fromIndex; i < count; ++i)
    {
        // Two draws per particle, start values first and seed second. Swapping or adding draws
        // changes what a fixed seed produces.
        const StartValues v = EvaluateStart(*this, tn, random.Get());
        const UInt32 seed = random.Get();
        FillParticle(ps, i, emitMatrix, v, std::max(v.lifetime, 0.0f), seed);
    }
}

void InitialModule::StartAged(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                              ParticleSystemParticles& ps, const ProceduralEmission& batch)
{
    // A system that moves with its transform simulates in local space, so the emitter's own matrix
    // is left out.
    const Matrix4x4f emitMatrix = roState.moveWithTransform ? Matrix4x4f() : state.localToWorld;
    const float tn = batch.time / roState.lengthInSec;
    for (int j = 0; j < batch.count; ++j)
    {
        const StartValues v = EvaluateStart(*this, tn, random.Get());
        // Continuous particles are spread over the step, bursts are not: with fraction 0.5 and
        // spacing 0.1, j = 2 is 0.25 older than the batch age.
        const float offset = j < batch.continuousCount ? (float(j) + batch.fraction) * batch.spacingTimesStep : 0.0f;
        // Lifetime 5, age 3 and offset 0.25 leave 1.75. Exactly zero still creates a particle.
        const float remaining = (std::max(v.lifetime, 0.0f) - batch.age) - offset;
        // Already dead: no particle, and no second draw.
        if (remaining < 0.0f)
            continue;
        // Grows by one per survivor, since the number of survivors isn't known until each lifetime
        // is drawn.
        const size_t i = ps.GetParticleCount();
        ps.Resize(i + 1);
        FillParticle(ps, i, emitMatrix, v, remaining, random.Get());
    }
}

void InitialModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                           ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const
{
    const Vector3f d = GetGravity(roState, state) * dt;
    // 9.999999e-9: a negligible gravity step skips the pass.
    if (SqrMagnitude(d) >= std::bit_cast<float>(0x322BCC76u))
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
            ps.velocity[i] += d;
    }
    // Anything stored in these arrays before this pass is lost, so contributions for the step have
    // to be added after it.
    for (size_t i = fromIndex; i < toIndex; ++i)
        ps.animatedVelocity[i] = Vector3f();
    if (ps.usesAngularVelocity)
    {
        for (size_t i = fromIndex; i < toIndex; ++i)
            ps.angularVelocity[i] = 0.0f;
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const
{
    // Gravity captured in the state takes precedence over asking physics; with neither there is no
    // gravity.
    Vector3f world;
    if (state.hasWorldGravity)
        world = state.worldGravity;
    else if (IPhysics* physics = GetIPhysics())
        world = physics->GetGravity();
    else
        return Vector3f();
    Vector3f g = world * gravityModifier;
    if (roState.moveWithTransform)
    {
        Matrix4x4f worldToLocal;
        InvertMatrix3x4(state.localToWorld, worldToLocal);
        // Transforms gravity as a direction, so the system's position has no effect on it.
        g = worldToLocal.MultiplyVector3(g);
    }
    return g;
}

void InitialModule::CheckConsistency()
{
    // Non-finite scalars and broken curves read as the defaults first; then the ranges.
    startLifetime.CheckConsistency();
    startSpeed.CheckConsistency();
    startColor.CheckConsistency();
    startSize.CheckConsistency();
    startRotation.CheckConsistency();
    const float life = startLifetime.scalar;
    // Relies on the check above: a NaN would fail both comparisons and pass through this clamp
    // unchanged.
    startLifetime.SetScalar(life < 0.05f ? 0.05f : std::min(life, 100000.0f));
    startSize.SetScalar(std::max(startSize.scalar, 0.0f));
    gravityModifier = FiniteOr(gravityModifier, 0.0f);
    inheritVelocity = FiniteOr(inheritVelocity, 0.0f);
    // A negative cap becomes 0.
    maxNumParticles = std::max(maxNumParticles, 0);
    if (maxNumParticles > kMaxParticleCap)
    {
        WarningString(FormatString("Particle system: maxNumParticles %d is above %d, using %d", maxNumParticles,
                                   kMaxParticleCap, kMaxParticleCap).c_str());
        maxNumParticles = kMaxParticleCap;
    }
}
