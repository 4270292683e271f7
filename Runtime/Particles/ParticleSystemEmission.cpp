// The time stepping of one system's update: sub-steps, emission, new
// particles and the sub-emitter hand-off.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <mutex>
#include <unordered_set>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Particles/ParticleMath.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

namespace
{
// Turns the scaled time of one update into equal sub-steps, each of which first simulates the
// existing particles and then emits new ones at their exact birth offsets. UpdateSystem adds time
// to m_State.accumulatedDt, and RunSubStepLoop spends it, leaving a remainder shorter than one
// step for the next update. Emission is counted first, then cut to the particle budget, then
// initialised. Sub-emitters need a fixed order: InitSubEmitters builds the target records, the
// update queues emissions that refer to them by index, and ProcessPendingSubEmissions later writes
// into the targets.
constexpr float kMaxSubStepLength = 0.03f;
// A shorter step makes UpdateSystem return before it touches time, particles or bounds, which also
// keeps tiny divisors out of the step count.
constexpr float kMinSubStepLength = 1e-5f;
// A frame's update stops here: a huge stored speed would otherwise keep the
// loop running (or, once the step is lost in the float, never end).
constexpr int kMaxSubStepsPerUpdate = 4096;

// One warning per system for the whole process.
void WarnDroppedTime(const ParticleSystem& system)
{
    // Update jobs of different systems can arrive here at the same moment, so the shared set needs
    // a lock. The inner scope releases it before the message is reported.
    static std::mutex s_Lock;
    static std::unordered_set<SInt32> s_Warned;
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        if (!s_Warned.insert(system.GetInstanceID()).second)
            return;
    }
    VELMO_REPORT("Particle system update needed more than 4096 sub-steps (speed too high?); the remaining time is "
                 "dropped.",
                 kLogModeWarning, &system);
}
} // namespace

float ParticleSystem::GetSubStepLength(bool fixedStep, float dt) const
{
    if (fixedStep)
        return ParticleFixedDeltaTime();
    // Splits dt into the fewest equal parts that are no longer than the limit, so no short last
    // step is left over: 0.1 / 0.03 rounds up to 4, giving steps of 0.025. A dt within the limit
    // is a single step.
    if (dt > kMaxSubStepLength)
        return dt / std::ceil(dt / kMaxSubStepLength);
    return dt;
}

// The sub-step loop; frame updates pass a step limit, Simulate none.
static void RunSubStepLoop(ParticleSystem& system, ParticleSystemParticles& ps, size_t fromIndex, float step,
                           bool procedural, int maxSteps)
{
    const ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
    ParticleSystemState& state = system.GetState();
    if (state.delayT > 0.0f)
    {
        // The old delay is kept because both values change: the delay uses up time before any step
        // may run. A delay of 0.5 with 0.2 accumulated leaves 0.3 and 0; a delay of 0.1 with 0.25
        // leaves 0 and 0.15 to simulate.
        const float delay = state.delayT;
        state.delayT = std::max(0.0f, state.delayT - state.accumulatedDt);
        state.accumulatedDt = std::max(0.0f, state.accumulatedDt - delay);
    }
    // Written as a negated comparison so that a NaN also leaves here.
    if (!(state.accumulatedDt >= step))
        return;

    // The number of steps that follow the first one. If the quotient converts to 4, n is 3 and the
    // passes hand 3, 2, 1 and 0 remaining steps to EmitParticles, which places particles of
    // earlier steps further back along the emitter's path.
    const int n = SaturateToInt(state.accumulatedDt / step) - 1;
    const bool timeEmission = system.GetEmissionModule().m_Type == kEmissionTypeTime;
    const bool externalForces = system.GetExternalForcesModule().enabled;
    for (int i = 0; state.accumulatedDt >= step; ++i)
    {
        // The second test catches a step too small to change the float: at 1000000 neighbouring
        // floats are 0.0625 apart, so subtracting 0.03 gives 1000000 again. It is the only guard
        // for callers that pass INT_MAX.
        if (i >= maxSteps || state.accumulatedDt - step == state.accumulatedDt)
        {
            // The whole backlog goes, so the next update doesn't start with time it can't catch up
            // on.
            state.accumulatedDt = 0.0f;
            WarnDroppedTime(system);
            break;
        }
        const float t0 = state.t;
        state.AdvanceTime(ro, step);
        const float t1 = state.t;
        // A one-shot system has reached its end. Setting stopEmitting before the emission test
        // below means this step emits nothing more, while the loop goes on simulating the
        // particles that are left.
        if (!ro.looping && t1 >= ro.lengthInSec)
        {
            state.stopped = true;
            state.stopEmitting = true;
        }

        // Runs before emission so that new particles are not aged by a full step; they get only
        // their own birth offset. In procedural mode there are no particles to move yet, so only
        // the queued emissions grow older.
        if (procedural)
            for (ProceduralEmission& emission : state.proceduralEmissions)
                emission.age += step;
        else
            system.SimulateStep(ps, fromIndex, step);

        if (timeEmission && !state.stopEmitting)
        {
            unsigned int continuous = 0;
            const unsigned int count =
                system.CountEmission(state.emissionState, continuous, state.emitterVelocity, t0, t1, step);
            if (procedural)
                system.QueueProceduralEmission(t1, step, continuous, count);
            else
                system.EmitParticles(ps, t1, step, continuous, count, static_cast<float>(n - i));
        }

        state.accumulatedDt -= step;
        system.MergeIncomingParticles();
        // The wind zones are sized from the bounds.
        if (!procedural && externalForces && state.accumulatedDt >= step)
            system.UpdateBounds(ps, state);
    }
}

void ParticleSystem::UpdateSystem(ParticleSystemParticles& ps, float dt, bool fixedStep, bool procedural,
                                  int rayBudget)
{
    m_State.rayBudget = rayBudget;
    // A negative speed counts as zero, so time never runs backwards.
    const float scaledDt = std::max(0.0f, m_ReadOnlyState.speed) * dt;
    const float step = GetSubStepLength(fixedStep, scaledDt);
    if (!(step >= kMinSubStepLength))
        return;

    if (m_State.playing)
    {
        m_State.accumulatedDt += scaledDt;
        // Emission that is not time-based happens once for the whole update instead of once per
        // sub-step, so the step passed on is scaledDt with no steps remaining. The loop below
        // skips it by its timeEmission test.
        if (m_EmissionModule.m_Type != kEmissionTypeTime && !m_State.stopEmitting)
        {
            // With t at 4.9, 0.2 accumulated and a length of 5, a looping system wraps to about
            // 0.1 and a one-shot system stops at 5.
            float tEnd = m_State.t + m_State.accumulatedDt;
            tEnd = m_ReadOnlyState.looping ? std::fmod(tEnd, m_ReadOnlyState.lengthInSec)
                                           : std::min(m_ReadOnlyState.lengthInSec, tEnd);
            unsigned int continuous = 0;
            const unsigned int count =
                CountEmission(m_State.emissionState, continuous, m_State.emitterVelocity, m_State.t, tEnd, scaledDt);
            EmitParticles(ps, tEnd, scaledDt, continuous, count, 0.0f);
        }
    }

    RunSubStepLoop(*this, ps, 0, step, procedural, fixedStep ? INT_MAX : kMaxSubStepsPerUpdate);
    // Must follow the loop, which has queued the emissions and brought their ages up to date.
    if (procedural)
        SimulateProcedurally(ps);
    UpdateBounds(ps, m_State);
}

// Spends whatever is in m_State.accumulatedDt, so the caller has to put the time there first.
// There is no limit on the number of steps.
void ParticleSystem::RunSubSteps(ParticleSystemParticles& ps, size_t fromIndex, float step, bool procedural)
{
    RunSubStepLoop(*this, ps, fromIndex, step, procedural, INT_MAX);
}

// The modules before integration get an explicit end index; those after it don't, because
// Integrate may have removed particles in between.
void ParticleSystem::SimulateStep(ParticleSystemParticles& ps, size_t fromIndex, float dt)
{
    UpdateModulesBeforeIntegrate(ps, fromIndex, ps.GetParticleCount(), dt);
    Integrate(ps, fromIndex, dt);
    UpdateModulesAfterIntegrate(ps, fromIndex, dt);
}

void ParticleSystem::Integrate(ParticleSystemParticles& ps, size_t fromIndex, float dt)
{
    size_t count = ps.GetParticleCount();
    float* lifetime = ps.lifetime.data();
    // Age everyone in one branch-free pass; the kill walk runs only when
    // someone died. Each particle is still aged once and examined in the
    // same slot order (a moved-in last particle was aged already).
    bool anyDead = false;
    for (size_t i = fromIndex; i < count; ++i)
    {
        lifetime[i] -= dt;
        anyDead |= lifetime[i] < 0.0f;
    }
    // A kill moves the last particle into the freed slot and lowers count, so i stays put and the
    // slot is tested again. With 5 particles and slot 1 dead, slot 4 moves to slot 1 and the walk
    // ends at 4. A lifetime of exactly 0 still counts as alive.
    if (anyDead)
    {
        for (size_t i = fromIndex; i < count;)
        {
            if (lifetime[i] < 0.0f)
            {
                KillParticleWithDeathSubEmitters(m_ReadOnlyState, m_State, ps, i, count);
                // The kill works on ps itself, so the array pointer is fetched again before the
                // next read.
                lifetime = ps.lifetime.data();
            }
            else
                ++i;
        }
        ps.Resize(count);
    }

    // These pointers are taken only after the kills and the Resize, and the loops below use the
    // reduced count.
    Vector3f* position = ps.position.data();
    const Vector3f* velocity = ps.velocity.data();
    const Vector3f* animatedVelocity = ps.animatedVelocity.data();
    for (size_t i = fromIndex; i < count; ++i)
        position[i] += dt * (velocity[i] + animatedVelocity[i]);
    if (ps.usesAngularVelocity)
    {
        float* rotation = ps.rotation.data();
        const float* angularVelocity = ps.angularVelocity.data();
        for (size_t i = fromIndex; i < count; ++i)
            rotation[i] += dt * angularVelocity[i];
    }
}

// Changes only the emission state passed in, not the system. That lets EstimateSubEmissionsPerStep
// run it on a scratch state without disturbing the real emission.
unsigned int ParticleSystem::CountEmission(ParticleEmissionState& emissionState, unsigned int& continuousCount,
                                           const Vector3f& emitterVelocity, float t0, float t1, float dt) const
{
    continuousCount = 0;
    if (!m_EmissionModule.enabled)
        return 0;
    return m_EmissionModule.CalculateEmissionCount(emissionState, continuousCount, emitterVelocity, t0, t1, dt,
                                                   m_ReadOnlyState.lengthInSec);
}

void ParticleSystem::EmitParticles(ParticleSystemParticles& ps, float cycleTime, float step,
                                   unsigned int continuousCount, unsigned int count, float remainingSteps)
{
    if (count == 0)
        return;
    const size_t oldCount = ps.GetParticleCount();
    // With a budget of 1000, 990 particles and 30 wanted, n is 1000 and 10 are new. If the budget
    // has dropped below the present count, the surplus is cut from the end, firstNew equals n and
    // nothing is initialised.
    const size_t n = std::min(oldCount + count, m_InitialModule.GetParticleBudget());
    ps.Resize(n);
    const size_t firstNew = std::min(n, oldCount);
    // With moveWithTransform the particles are kept in the system's own space, so localToWorld
    // must not be applied to them.
    const Matrix4x4f matrix = m_ReadOnlyState.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
    InitializeNewParticles(m_State.emissionState, m_State.emitterVelocity, matrix, ps, firstNew, step, cycleTime,
                           continuousCount, remainingSteps);
}

void ParticleSystem::InitializeNewParticles(ParticleEmissionState& emissionState, const Vector3f& emitterVelocity,
                                            const Matrix4x4f& emissionMatrix, ParticleSystemParticles& ps,
                                            size_t firstNew, float step, float cycleTime,
                                            unsigned int continuousCount, float remainingSteps)
{
    size_t count = ps.GetParticleCount();
    if (firstNew >= count)
        return;

    // The order matters: the shape module works on particles that Start has already set up, and
    // start speed then scales the velocity the two have left.
    m_InitialModule.Start(m_ReadOnlyState, m_State, ps, emissionMatrix, firstNew, cycleTime);
    if (m_ShapeModule.enabled)
        m_ShapeModule.PlaceNewParticles(m_ReadOnlyState, m_State, ps, emissionMatrix, firstNew);

    const float normalizedTime = cycleTime / m_ReadOnlyState.lengthInSec;
    const float inheritVelocity = m_InitialModule.inheritVelocity;
    for (size_t i = firstNew; i < count; ++i)
    {
        const float r = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetStartSpeed);
        ps.velocity[i] *= m_InitialModule.startSpeed.Evaluate(normalizedTime, r);
        // Added after the scaling, so the inherited part is not multiplied by the start speed.
        ps.velocity[i] += inheritVelocity * emitterVelocity;
    }

    // Each new particle moves by its birth offset inside the step only.
    for (size_t i = firstNew; i < count;)
    {
        const size_t j = i - firstNew;
        float frac = 0.0f;
        // The share of the step this particle has already lived. With fraction 0.5 and spacing
        // 0.25, the second particle gets 1.5 * 0.25 = 0.375, or 0.0075 s of a 0.02 s step.
        // Particles beyond continuousCount keep 0 and are born at the end of the step.
        if (j < continuousCount)
            frac = std::clamp((static_cast<float>(j) + emissionState.fraction) * emissionState.spacing, 0.0f, 1.0f);
        const float age = frac * step;
        UpdateModulesBeforeIntegrate(ps, i, i + 1, age);
        // Puts the particle back where the emitter was at its birth. With frac 0.375, 2 steps
        // remaining and a step of 0.02, that is 0.0475 s of emitter travel.
        ps.position[i] -= emitterVelocity * ((frac + remainingSteps) * step);
        ps.lifetime[i] -= age;
        if (ps.lifetime[i] < 0.0f)
        {
            KillParticleWithDeathSubEmitters(m_ReadOnlyState, m_State, ps, i, count);
            // No increment: the slot now holds another new particle, which still has to go through
            // these steps.
            continue;
        }
        ps.position[i] += (ps.velocity[i] + ps.animatedVelocity[i]) * age;
        if (ps.usesAngularVelocity)
            ps.rotation[i] += ps.angularVelocity[i] * age;
        if (m_SubModule.enabled)
            m_SubModule.TriggerBirthSubEmitters(m_ReadOnlyState, m_State, ps, i, i + 1, age);
        ++i;
    }
    ps.Resize(count);
}

// Writes into the target systems as well as this one, so it must not overlap with their update
// jobs.
int ParticleSystem::InitSubEmitters()
{
    for (dynamic_array<SubEmitterEmissionData>& records : m_State.subEmitterEmissionData)
        records.clear();
    if (!m_SubModule.enabled)
        return 0;

    int targets = 0;
    for (int kind = kSubEmitterBirth; kind < kSubEmitterKindCount; ++kind)
    {
        ParticleSystem* systems[SubModule::kMaxSubEmittersPerKind];
        const int count = kind == kSubEmitterBirth       ? m_SubModule.GetBirthSubEmitters(systems)
                          : kind == kSubEmitterCollision ? m_SubModule.GetCollisionSubEmitters(systems)
                                                         : m_SubModule.GetDeathSubEmitters(systems);
        for (int i = 0; i < count; ++i)
        {
            ParticleSystem& target = *systems[i];
            // Emitting into itself would also silence its own emission.
            if (&target == this)
                continue;
            SubEmitterEmissionData record;
            // The target's settings are put in the record so that this system's job can count
            // sub-emissions without reading another system.
            record.emission = target.m_EmissionModule;
            record.emitter = &target;
            if (kind == kSubEmitterBirth)
            {
                record.startLifetime = target.m_InitialModule.startLifetime.GetScalar();
                record.startDelay = target.m_ReadOnlyState.startDelay;
                // A looping target has no end, so its length is set beyond any reachable time.
                record.lengthInSec = target.m_ReadOnlyState.looping ? FLT_MAX : target.m_ReadOnlyState.lengthInSec;
            }
            // From here on the target emits only on behalf of its parent; its own emission stays
            // off.
            target.m_State.stopEmitting = true;
            target.m_State.invalidateProcedural = true;
            target.m_State.isSubEmitter = true;
            // Pending emissions refer to positions in this list, not in the module's. A skipped
            // system leaves no gap, so the two can differ.
            m_State.subEmitterEmissionData[kind].push_back(record);
            ++targets;
        }
    }
    return targets;
}

// Adds up the particles present at each sub-step, ignoring deaths. Starting from 10 with 3 emitted
// in each of two steps, running goes 13, 16 and sum 29, so the result is 5 + 16 + 29 = 50. The
// 64-bit sums are capped at INT_MAX before the conversion.
int ParticleSystem::EstimateSubEmissionsPerStep(float dt, bool fixedStep) const
{
    const float step = GetSubStepLength(fixedStep, dt);
    const int64_t particles = static_cast<int64_t>(GetParticleCount());
    if (step > dt)
        return static_cast<int>(std::min<int64_t>(5 + particles, INT_MAX));
    if (!(step >= kMinSubStepLength))
        return static_cast<int>(std::min<int64_t>(5 + particles, INT_MAX));

    const float length = m_ReadOnlyState.lengthInSec;
    ParticleEmissionState emission;
    int64_t running = particles;
    int64_t sum = 0;
    float t0 = m_State.t;
    float remaining = dt;
    for (int i = 0; remaining >= step && i < kMaxSubStepsPerUpdate; ++i)
    {
        float t1 = t0 + step;
        float interval = step;
        if (m_ReadOnlyState.looping)
            t1 = std::fmod(t1, length);
        else if (t1 > length)
        {
            // The last interval is cut at the end of the cycle: with length 5, t0 4.99 and step
            // 0.025, only 0.01 s counts. Later passes then have an interval of 0.
            t1 = length;
            interval = std::max(0.0f, length - t0);
        }
        unsigned int continuous = 0;
        running += CountEmission(emission, continuous, m_State.emitterVelocity, t0, t1, interval);
        sum += running;
        if (sum > INT_MAX)
            break;
        t0 = t1;
        remaining -= step;
    }
    return static_cast<int>(std::min<int64_t>(5 + running + sum, INT_MAX));
}

void ParticleSystem::ProcessPendingSubEmissions()
{
    // A target destroyed since the records were built no longer resolves:
    // only systems still listed by the module are written.
    ParticleSystem* live[kSubEmitterKindCount][SubModule::kMaxSubEmittersPerKind] = {};
    int liveCount[kSubEmitterKindCount] = {m_SubModule.GetBirthSubEmitters(live[kSubEmitterBirth]),
                                           m_SubModule.GetCollisionSubEmitters(live[kSubEmitterCollision]),
                                           m_SubModule.GetDeathSubEmitters(live[kSubEmitterDeath])};
    // Taken whole first: emitting into a target never writes this list, but stay safe if it did.
    dynamic_array<PendingSubEmission> pending;
    pending.swap(m_State.pendingSubEmissions);
    for (const PendingSubEmission& record : pending)
    {
        // The kind is checked before it is used as an array index, and the record index before the
        // lookup.
        if (record.kind < kSubEmitterBirth || record.kind >= kSubEmitterKindCount)
            continue;
        const int kind = record.kind;
        const dynamic_array<SubEmitterEmissionData>& records = m_State.subEmitterEmissionData[kind];
        if (record.index < 0 || static_cast<size_t>(record.index) >= records.size())
            continue;
        ParticleSystem* target = records[record.index].emitter;
        ParticleSystem** liveEnd = live[kind] + liveCount[kind];
        // The stored pointer may be stale, so it is only compared with the live list of the same
        // kind and not followed until it is found there.
        if (target == nullptr || std::find(live[kind], liveEnd, target) == liveEnd)
            continue;
        EmitForSubEmitter(*target, record, false);
    }
}

void ParticleSystem::EmitForSubEmitter(ParticleSystem& target, const PendingSubEmission& record, bool intoIncoming)
{
    if (record.count < 1)
        return;

    const float speed = Magnitude(record.velocity);
    const Vector3f direction = speed > 1e-5f ? record.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    const float c = std::fabs(Dot(direction, Vector3f(0.0f, 0.0f, 1.0f)));
    // Tilts the up vector away from the direction: for a velocity along z, c is 1 and up is y; for
    // one along x, c is 0 and up is z. Without this, a direction along z would be parallel to up
    // and give no usable rotation.
    const Vector3f up = (1.0f - c) * Vector3f(0.0f, 0.0f, 1.0f) + c * Vector3f(0.0f, 1.0f, 0.0f);
    Matrix3x3f rotation;
    rotation.SetIdentity();
    if (!LookRotationToMatrix(direction, up, &rotation))
        rotation.SetIdentity();
    Matrix4x4f matrix(rotation);
    matrix[12] = record.position.x;
    matrix[13] = record.position.y;
    matrix[14] = record.position.z;

    Vector3f velocity = record.velocity;
    if (target.m_ReadOnlyState.moveWithTransform)
    {
        // The record is in world space, so a target that keeps local particles needs both matrix
        // and velocity converted. The velocity goes through the vector form, as it has no position
        // to translate.
        matrix = target.m_State.worldToLocal * matrix;
        velocity = target.m_State.worldToLocal.MultiplyVector3(velocity);
    }

    float time = record.time;
    if (target.m_ReadOnlyState.looping)
        time = std::fmod(time, target.m_ReadOnlyState.lengthInSec);

    ParticleSystemParticles& buffer = intoIncoming ? target.m_IncomingParticles : target.m_Particles;
    const size_t oldCount = buffer.GetParticleCount();
    const size_t n = std::min(oldCount + static_cast<size_t>(record.count), target.m_InitialModule.GetParticleBudget());
    buffer.Resize(n);
    const size_t firstNew = std::min(n, oldCount);
    // A working copy, since initialisation takes a mutable state and the record is const.
    ParticleEmissionState emission = record.emissionState;
    // A negative continuousCount is raised to 0 first; cast directly, it would become a huge
    // unsigned number.
    target.InitializeNewParticles(emission, velocity, matrix, buffer, firstNew, record.step, time,
                                  static_cast<unsigned int>(std::max(record.continuousCount, 0)), 0.0f);
    // The buffer held nothing before, so the target may not be running and has to be started.
    if (firstNew == 0)
        target.PlayAsSubEmitter();

    const float fixed = ParticleFixedDeltaTime();
    if (fixed > 1e-4f)
    {
        // Lets the new particles catch up with the time since they were triggered, in whole fixed
        // steps: 0.05 s at 0.02 gives two steps, and the last 0.01 is not simulated. Starting at
        // firstNew keeps older particles from being advanced twice.
        float toSimulate = record.timeToSimulate;
        for (int i = 0; toSimulate >= fixed && i < kMaxSubStepsPerUpdate; ++i)
        {
            target.SimulateStep(buffer, firstNew, fixed);
            toSimulate -= fixed;
        }
    }
}

void ParticleSystem::PlayAsSubEmitter()
{
    // Playing with stopEmitting set means the system simulates what its parent gives it but emits
    // nothing itself. Without an active game object it is marked as playing but not put in the
    // update list.
    m_State.playing = true;
    m_State.stopEmitting = true;
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && gameObject->IsActive())
        AddToUpdateList();
}
