/*
 * Carries script calls on particle systems and emitters to the engine objects behind them. The
 * functions on a particle system resolve the receiver through one helper that also waits for the
 * particle jobs, so what they read or write next is not being changed by a job. Most then touch a
 * single field of a module or of the state, while the particle read-out copies the live buffers
 * into the caller's array. The registration at the end ties each function to its script name and
 * has to run before a script makes these calls.
 */
#include "Runtime/Particles/Bindings/ParticlesScriptBindings.h"

#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptApi/Particles/ParticleEmitterCalls.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Particles/ParticleSystemCalls.h"

#include <algorithm>

namespace particlebindings
{
namespace
{
using Obj = managed::Object;
using ScriptParticle = VelmoEngine::ParticleSystem::Particle;

// The receiver, then no job running.
ParticleSystem& SystemOf(Obj* self)
{
    // Resolving comes before the wait, so a receiver whose engine object is gone raises its
    // exception without waiting for any job.
    ParticleSystem& system = ScriptingObjectToObjectChecked<ParticleSystem>(self);
    ParticleSystem::SyncJobs();
    return system;
}

// A channel clamped to [0, 1] (NaN to 0), x 255, + 0.5, truncated.
UInt8 ColorByte(float channel)
{
    // The order of the comparisons handles NaN: NaN > 0 is false, so it falls to 0 without a test
    // of its own. Infinity fails the < 1 test and becomes 1.
    const float clamped = channel > 0.0f ? (channel < 1.0f ? channel : 1.0f) : 0.0f;
    // The largest sum is 255.5, which truncates to 255, so the conversion to a byte cannot
    // overflow. A channel of 0.5 gives 127.5 + 0.5 = 128.
    return UInt8(clamped * 255.0f + 0.5f);
}

bool ParticleSystem_get_isPlaying(Obj* self) { return SystemOf(self).IsPlaying(); }
bool ParticleSystem_get_isPaused(Obj* self) { return SystemOf(self).IsPaused(); }
bool ParticleSystem_get_loop(Obj* self) { return SystemOf(self).GetReadOnlyState().looping; }
// Despite its name, the read-only state is handed out by a writable reference, and the setter
// stores straight into it.
void ParticleSystem_set_loop(Obj* self, bool value) { SystemOf(self).GetReadOnlyState().looping = value; }

void ParticleSystem_set_enableEmission(Obj* self, bool value)
{
    ParticleSystem& system = SystemOf(self);
    // Only the module's switch changes. A system told to stop emitting stays that way when
    // emission is switched on again.
    system.GetEmissionModule().enabled = value;
    // The start lifetime setter raises this flag too; the loop, size, rotation, colour and
    // simulation space setters leave it alone.
    system.GetState().invalidateProcedural = true;
}

float ParticleSystem_get_startSize(Obj* self) { return SystemOf(self).GetInitialModule().startSize.GetScalar(); }
void ParticleSystem_set_startSize(Obj* self, float value)
{
    SystemOf(self).GetInitialModule().startSize.SetScalar(value);
}

void ParticleSystem_INTERNAL_set_startColor(Obj* self, const VelmoEngine::Color* value)
{
    ParticleSystem& system = SystemOf(self);
    // Tested after the receiver is resolved, so a dead system still raises; a null colour on a
    // live one changes nothing and reports nothing.
    if (value == nullptr)
        return;
    system.GetInitialModule().startColor.maxColor =
        ColorRGBA32(ColorByte(value->r), ColorByte(value->g), ColorByte(value->b), ColorByte(value->a));
}

float ParticleSystem_get_startRotation(Obj* self)
{
    return SystemOf(self).GetInitialModule().startRotation.GetScalar();
}
void ParticleSystem_set_startRotation(Obj* self, float value)
{
    SystemOf(self).GetInitialModule().startRotation.SetScalar(value);
}

float ParticleSystem_get_startLifetime(Obj* self)
{
    return SystemOf(self).GetInitialModule().startLifetime.GetScalar();
}
void ParticleSystem_set_startLifetime(Obj* self, float value)
{
    ParticleSystem& system = SystemOf(self);
    system.GetInitialModule().startLifetime.SetScalar(value);
    system.GetState().invalidateProcedural = true;
}

// 0 local (moving with the transform), 1 world; any value but 0 selects world.
int32_t ParticleSystem_get_simulationSpace(Obj* self)
{
    return SystemOf(self).GetReadOnlyState().moveWithTransform ? 0 : 1;
}
void ParticleSystem_set_simulationSpace(Obj* self, int32_t value)
{
    // The number itself is not kept: setting 2 stores false, and the getter then answers 1.
    SystemOf(self).GetReadOnlyState().moveWithTransform = value == 0;
}

// None of the four Internal_ calls takes a flag for children; each is passed to the one system
// that was resolved.
void ParticleSystem_Internal_Play(Obj* self) { SystemOf(self).Play(true); }
void ParticleSystem_Internal_Stop(Obj* self) { SystemOf(self).Stop(); }
void ParticleSystem_Internal_Pause(Obj* self) { SystemOf(self).Pause(); }
bool ParticleSystem_Internal_IsAlive(Obj* self) { return SystemOf(self).IsAlive(); }

int32_t ParticleSystem_get_particleCount(Obj* self)
{
    return int32_t(SystemOf(self).GetParticleCount()); // at most the 100 000 the buffer is clamped to
}

// The live buffer read out element by element: the velocity seen is the particle's own plus the modules' part.
int32_t ParticleSystem_GetParticles(Obj* self, Obj* particles)
{
    // A reference to the live buffers, not a copy. The receiver is resolved before the array is
    // looked at, so a dead system raises even when the array is null too.
    const ParticleSystemParticles& ps = SystemOf(self).GetParticles();
    CheckNotNull(particles);
    // The call takes a plain managed object, so an array of another element type can arrive here;
    // the cast answers null for it, which is logged and answered with 0.
    auto* array = dynamic_cast<VelmoEngine::ParticleSystem::ParticleArray*>(particles);
    if (array == nullptr)
    {
        ErrorString("ParticleSystem.GetParticles: the particles must be a ParticleSystem.Particle array");
        return 0;
    }
    // The shorter side decides: 3 particles into an array of 5 write 3 elements, into an array of
    // 2 only 2. Elements past the count keep their old contents, so a caller must go by the
    // returned number.
    const size_t count = std::min(ps.GetParticleCount(), size_t(array->GetLength()));
    // The angular buffer is read only when it is in use and covers the whole count; otherwise the
    // loop would index past its end.
    const bool withAngularVelocity = ps.usesAngularVelocity && ps.angularVelocity.size() >= count;
    for (size_t i = 0; i < count; ++i)
    {
        ScriptParticle& out = (*array)[int32_t(i)];
        const Vector3f velocity = ps.velocity[i] + ps.animatedVelocity[i];
        out.m_Position = VelmoEngine::Vector3(ps.position[i].x, ps.position[i].y, ps.position[i].z);
        out.m_Velocity = VelmoEngine::Vector3(velocity.x, velocity.y, velocity.z);
        out.m_Size = ps.size[i];
        out.m_Rotation = ps.rotation[i];
        // Zero is written rather than skipped, so a reused array does not keep the angular
        // velocity of an earlier read.
        out.m_AngularVelocity = withAngularVelocity ? ps.angularVelocity[i] : 0.0f;
        out.m_Lifetime = ps.lifetime[i];
        out.m_StartLifetime = ps.startLifetime[i];
        out.m_Color = VelmoEngine::Color32(ps.color[i].r, ps.color[i].g, ps.color[i].b, ps.color[i].a);
        out.m_RandomSeed = ps.randomSeed[i];
    }
    return int32_t(count);
}

bool ParticleEmitter_get_emit(Obj* self) { return ScriptingObjectToObjectChecked<ParticleEmitter>(self).GetEmit(); }
void ParticleEmitter_set_emit(Obj* self, bool value)
{
    // The emitter calls resolve their receiver directly and do not wait for the particle jobs.
    ScriptingObjectToObjectChecked<ParticleEmitter>(self).SetEmit(value);
}
} // namespace
} // namespace particlebindings

// Each line pairs a script name with the function of the same name above. A row added to the call
// tables of the script API needs its line here as well, or the signature lookup for it finds
// nothing.
void RegisterParticlesScriptBindings()
{
    using namespace particlebindings;
    VELMO_BIND(ParticleSystem, get_isPlaying, &ParticleSystem_get_isPlaying);
    VELMO_BIND(ParticleSystem, get_isPaused, &ParticleSystem_get_isPaused);
    VELMO_BIND(ParticleSystem, get_loop, &ParticleSystem_get_loop);
    VELMO_BIND(ParticleSystem, set_loop, &ParticleSystem_set_loop);
    VELMO_BIND(ParticleSystem, set_enableEmission, &ParticleSystem_set_enableEmission);
    VELMO_BIND(ParticleSystem, get_startSize, &ParticleSystem_get_startSize);
    VELMO_BIND(ParticleSystem, set_startSize, &ParticleSystem_set_startSize);
    VELMO_BIND(ParticleSystem, INTERNAL_set_startColor, &ParticleSystem_INTERNAL_set_startColor);
    VELMO_BIND(ParticleSystem, get_startRotation, &ParticleSystem_get_startRotation);
    VELMO_BIND(ParticleSystem, set_startRotation, &ParticleSystem_set_startRotation);
    VELMO_BIND(ParticleSystem, get_startLifetime, &ParticleSystem_get_startLifetime);
    VELMO_BIND(ParticleSystem, set_startLifetime, &ParticleSystem_set_startLifetime);
    VELMO_BIND(ParticleSystem, get_simulationSpace, &ParticleSystem_get_simulationSpace);
    VELMO_BIND(ParticleSystem, set_simulationSpace, &ParticleSystem_set_simulationSpace);
    VELMO_BIND(ParticleSystem, Internal_Play, &ParticleSystem_Internal_Play);
    VELMO_BIND(ParticleSystem, Internal_Stop, &ParticleSystem_Internal_Stop);
    VELMO_BIND(ParticleSystem, Internal_Pause, &ParticleSystem_Internal_Pause);
    VELMO_BIND(ParticleSystem, Internal_IsAlive, &ParticleSystem_Internal_IsAlive);
    VELMO_BIND(ParticleSystem, get_particleCount, &ParticleSystem_get_particleCount);
    VELMO_BIND(ParticleSystem, GetParticles, &ParticleSystem_GetParticles);
    VELMO_BIND(ParticleEmitter, get_emit, &ParticleEmitter_get_emit);
    VELMO_BIND(ParticleEmitter, set_emit, &ParticleEmitter_set_emit);
}
