/*
 * Converts particle data between module, simulation and world space, and turns particle events
 * into sub-emitter emissions. A kill runs each death record through the trigger, which takes the
 * particle's world position and velocity, asks the target's emission settings for a count, and
 * then either queues a record in the parent's state or emits at once. The branch depends on the
 * state's threadedUpdate flag, so that flag must match the thread the caller runs on.
 */
#include "Runtime/Particles/ParticleSystemUtils.h"
#include <algorithm>
#include <atomic>
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Scene/TimeManager.h"

// Read and advanced on the main thread only; atomic costs nothing here and
// keeps a stray worker call from tearing it.
static std::atomic<UInt32> s_AutomaticRandomSeed{4919};

void RotateDisplacementBoundsIntoLocal(MinMaxAABB& bounds, const Matrix4x4f& localToWorld)
{
    Matrix4x4f worldToLocal;
    InvertMatrix3x4(localToWorld, worldToLocal);
    // Elements 12 to 14 hold the translation. Left in, an unrotated emitter at x = 10 would shift
    // a displacement box by -10, although a displacement has no origin.
    worldToLocal.m_Data[12] = worldToLocal.m_Data[13] = worldToLocal.m_Data[14] = 0.0f;
    AABB local;
    TransformBoundsByCorners(bounds.ToAABB(), worldToLocal, local);
    bounds = MinMaxAABB(local);
}

float ParticleFixedDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

UInt32 NextAutomaticRandomSeed()
{
    // fetch_add returns the value before the addition, so the + 1 makes the result equal the
    // counter as stored. Relaxed order is enough because no other data is published through it.
    return s_AutomaticRandomSeed.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool GetSimulationSpaceTransform(Matrix4x4f& outMatrix, bool simulationInWorldSpace, bool moduleInWorldSpace,
                                 const Matrix4x4f& localToWorld)
{
    if (simulationInWorldSpace == moduleInWorldSpace)
    {
        outMatrix.SetIdentity();
        return false;
    }
    // A local module in a world simulation needs localToWorld; a world module in a local
    // simulation needs its inverse.
    if (simulationInWorldSpace)
        outMatrix = localToWorld;
    else
        InvertMatrix3x4(localToWorld, outMatrix);
    return true;
}

bool GetSimulationSpaceTransforms(Matrix4x4f& outForward, Matrix4x4f& outBack, bool simulationInWorldSpace,
                                  bool moduleInWorldSpace, const Matrix4x4f& localToWorld)
{
    if (simulationInWorldSpace == moduleInWorldSpace)
    {
        outForward.SetIdentity();
        outBack.SetIdentity();
        return false;
    }
    Matrix4x4f worldToLocal;
    InvertMatrix3x4(localToWorld, worldToLocal);
    // The two results are inverses of each other. outForward must not be the matrix passed as
    // localToWorld, which may still be read for outBack.
    outForward = simulationInWorldSpace ? localToWorld : worldToLocal;
    outBack = simulationInWorldSpace ? worldToLocal : localToWorld;
    return true;
}

void GetParticleWorldPositionAndVelocity(Vector3f& outPosition, Vector3f& outVelocity,
                                         const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                         const ParticleSystemParticles& ps, size_t index)
{
    outPosition = ps.position[index];
    outVelocity = ps.velocity[index] + ps.animatedVelocity[index];
    // Particles simulated in local space are converted here; the others are in world space
    // already. The velocity is a direction, so it goes through MultiplyVector3 and takes no
    // translation.
    if (roState.moveWithTransform)
    {
        outPosition = state.localToWorld.MultiplyPoint3(outPosition);
        outVelocity = state.localToWorld.MultiplyVector3(outVelocity);
    }
}

void KillParticleWithDeathSubEmitters(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                      ParticleSystemParticles& ps, size_t index, size_t& count)
{
    const dynamic_array<SubEmitterEmissionData>& deaths = state.subEmitterEmissionData[kSubEmitterDeath];
    for (size_t j = 0; j < deaths.size(); ++j)
    {
        // A fresh accumulator for each target, so no fraction carries over from one death to the
        // next. The window runs from 0 to min(0 + 0.0001, 1) = 0.0001, just enough to include the
        // start of the cycle.
        ParticleEmissionState accumulator;
        TriggerSubEmitter(accumulator, deaths[j], roState, state, ps, kSubEmitterDeath, static_cast<int>(j), index,
                          0.0f, 0.0001f, 1.0f);
    }
    // Must follow the triggers, which still read the dying particle from this slot. With count 5
    // and index 1, particle 4 lands in slot 1 and count becomes 4, so a caller's loop has to visit
    // index 1 again. Needs index < count.
    ps.CopyParticle(index, count - 1);
    count -= 1;
}

int TriggerSubEmitter(ParticleEmissionState& emissionState, const SubEmitterEmissionData& subEmitter,
                      const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                      const ParticleSystemParticles& ps, int kind, int subEmitterIndex, size_t particleIndex,
                      float t0, float dt, float limit)
{
    Vector3f position, velocity;
    GetParticleWorldPositionAndVelocity(position, velocity, roState, state, ps, particleIndex);

    unsigned int continuous = 0;
    // The window's end is cut at limit: t0 0.9 with dt 0.25 and limit 1 ends at 1, not 1.15, while
    // dt itself is passed uncut.
    const unsigned int count = subEmitter.emission.CalculateEmissionCount(
        emissionState, continuous, velocity, t0, std::min(t0 + dt, limit), dt, limit);
    if (count == 0)
        return 0;

    PendingSubEmission record;
    record.emissionState = emissionState;
    record.position = position;
    record.velocity = velocity;
    record.kind = kind;
    record.index = subEmitterIndex;
    // Clamped before the cast, since an unsigned count above INT_MAX would not fit the signed
    // field.
    record.count = static_cast<int>(std::min<unsigned int>(count, INT_MAX));
    record.continuousCount = static_cast<int>(std::min<unsigned int>(continuous, INT_MAX));
    record.step = dt;
    record.time = t0;
    record.timeToSimulate = 0.0f;

    if (state.threadedUpdate)
    {
        // The capacity was fixed before the job started: growing here would
        // allocate on a worker, so a full list drops the event.
        dynamic_array<PendingSubEmission>& pending = state.pendingSubEmissions;
        if (pending.size() < pending.capacity())
            pending.push_back(record);
    }
    else if (subEmitter.emitter != nullptr)
        ParticleSystem::EmitForSubEmitter(*subEmitter.emitter, record, true);
    return record.count;
}
