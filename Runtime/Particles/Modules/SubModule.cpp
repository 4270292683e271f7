/*
 * Resolves the sub-emitter references into packed arrays of systems and drives the emission that
 * follows living particles. The getters share CollectResolving, so they agree on order and on
 * skipping references that don't resolve. TriggerBirthSubEmitters works from the emission records
 * held in the state, not from the references: each record is paired with one accumulator array in
 * the particles, and the fraction kept there per particle carries over from call to call.
 */
#include "Runtime/Particles/Modules/SubModule.h"
#include <algorithm>
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystemUtils.h"

// Packs the systems that resolve at the front of out, so an output index isn't a reference index:
// with the first reference null and the second set, out[0] holds the second and the result is 1.
// Entries past the count aren't written.
static int CollectResolving(const PPtr<ParticleSystem>* references, int referenceCount, ParticleSystem** out)
{
    int count = 0;
    for (int i = 0; i < referenceCount; ++i)
        if (ParticleSystem* system = references[i])
            out[count++] = system;
    return count;
}

int SubModule::GetSubEmitterCount(int kind) const
{
    ParticleSystem* systems[kMaxSubEmittersPerKind];
    switch (kind)
    {
        case kSubEmitterBirth: return GetBirthSubEmitters(systems);
        case kSubEmitterCollision: return GetCollisionSubEmitters(systems);
        case kSubEmitterDeath: return GetDeathSubEmitters(systems);
        default: return 0;
    }
}

int SubModule::GetBirthSubEmitters(ParticleSystem** subEmitters) const
{
    const PPtr<ParticleSystem> references[] = {subEmitterBirth, subEmitterBirth1};
    return CollectResolving(references, kMaxSubEmittersPerKind, subEmitters);
}

int SubModule::GetCollisionSubEmitters(ParticleSystem** subEmitters) const
{
    const PPtr<ParticleSystem> references[] = {subEmitterCollision, subEmitterCollision1};
    return CollectResolving(references, kMaxSubEmittersPerKind, subEmitters);
}

int SubModule::GetDeathSubEmitters(ParticleSystem** subEmitters) const
{
    const PPtr<ParticleSystem> references[] = {subEmitterDeath, subEmitterDeath1};
    return CollectResolving(references, kMaxSubEmittersPerKind, subEmitters);
}

int SubModule::GetSubEmitterPtrs(ParticleSystem** subEmitters) const
{
    // CollectResolving leaves the slots past its count unwritten, so they are nulled here; the
    // caller's array needs room for kMaxSubEmitters entries.
    std::fill(subEmitters, subEmitters + kMaxSubEmitters, nullptr);
    const PPtr<ParticleSystem> references[] = {subEmitterBirth, subEmitterBirth1, subEmitterCollision,
                                               subEmitterCollision1, subEmitterDeath, subEmitterDeath1};
    return CollectResolving(references, kMaxSubEmitters, subEmitters);
}

void SubModule::TriggerBirthSubEmitters(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                        ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex,
                                        float dt) const
{
    const dynamic_array<SubEmitterEmissionData>& births = state.subEmitterEmissionData[kSubEmitterBirth];
    // One accumulator per birth record; the core sizes them, but never read past what exists.
    const size_t records = std::min<size_t>(births.size(), std::max(ps.numEmitAccumulators, 0));
    toIndex = std::min(toIndex, ps.GetParticleCount());
    for (size_t j = 0; j < records && j < ParticleSystemParticles::kMaxEmitAccumulators; ++j)
    {
        const SubEmitterEmissionData& record = births[j];
        float* accumulator = ps.emitAccumulator[j].data();
        for (size_t k = fromIndex; k < toIndex; ++k)
        {
            // The particle's age at the start of the step, held at 0 if it is younger than dt.
            // With startLifetime 5, lifetime 3 and dt 0.5 it is 1.5, and a startDelay of 1 leaves
            // local at 0.5.
            const float age = std::max(ps.startLifetime[k] - ps.lifetime[k] - dt, 0.0f);
            const float local = age - record.startDelay;
            if (local >= 0.0f && local < record.lengthInSec)
            {
                ParticleEmissionState emission;
                emission.fraction = accumulator[k];
                TriggerSubEmitter(emission, record, roState, state, ps, kSubEmitterBirth, static_cast<int>(j), k,
                                  local, dt, record.lengthInSec);
                accumulator[k] = emission.fraction;
            }
        }
    }
}
