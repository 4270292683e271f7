/*
 * Applies wind to particle velocities from a snapshot of the scene's wind sources. BuildWindZones
 * copies the usable sources into the state with their pulse already worked out for the current
 * time, Update reads those records, and FreeWindZones releases them. The state owns the array, so
 * Update must run between the other two; without records it does nothing.
 */
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include <cmath>
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/WindManager.h"

namespace externalforces
{
// The pulse: three slow cosines, averaged with the float 0.333 (not a third).
float PulsedStrength(const WindZoneSettings& zone, float timeSinceLevelLoad)
{
    // At time 0 the cosines are all 1, so strength 2 with magnitude 0.5 gives 2 * (1 + 0.5 *
    // 0.999) = 2.999.
    const float a = timeSinceLevelLoad * 3.1415927f * zone.pulseFrequency;
    const float wave = (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f;
    return zone.strength * (1.0f + zone.pulseMagnitude * wave);
}
} // namespace externalforces

void ExternalForcesModule::BuildWindZones(ParticleSystemState& state) const
{
    // Releases an earlier snapshot and leaves the state empty, which the early return below relies
    // on.
    FreeWindZones(state);
    WindSourceList& sources = GetWindSourceList();
    const size_t capacity = sources.Count();
    if (capacity == 0)
        return;
    const TimeManager* timeManager = GetTimeManagerPtr();
    const float time = timeManager != nullptr ? static_cast<float>(timeManager->GetTimeSinceLevelLoad()) : 0.0f;

    // Sized for every source; skipped ones leave unused room at the end, and numWindZones holds
    // the count actually built.
    WindZoneRecord* records = static_cast<WindZoneRecord*>(
        VELMO_MALLOC_ALIGNED(kMemParticles, capacity * sizeof(WindZoneRecord), 16));
    int count = 0;
    for (const WindSourceNode& node : sources)
    {
        const WindSource* source = node.GetOwner();
        WindZoneSettings zone;
        if (source == nullptr || !source->GetWindZoneSettings(zone))
            continue;
        // The memory is raw, so each record is constructed in place. The count advances only for
        // accepted sources, which keeps the records contiguous.
        WindZoneRecord& record = *new (&records[count++]) WindZoneRecord();
        record.position = zone.position;
        record.forward = zone.forward;
        record.mode = zone.mode;
        record.radius = zone.radius;
        record.strength = externalforces::PulsedStrength(zone, time);
    }
    state.windZones = records;
    state.numWindZones = count;
}

void ExternalForcesModule::FreeWindZones(ParticleSystemState& state)
{
    if (state.windZones != nullptr)
        VELMO_FREE(kMemParticles, state.windZones);
    state.windZones = nullptr;
    state.numWindZones = 0;
}

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                  ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const
{
    if (state.numWindZones <= 0 || state.windZones == nullptr)
        return;
    // Zones are in world space; a local simulation sees them through the inverse.
    Matrix4x4f toSimulation;
    if (roState.moveWithTransform)
        InvertMatrix3x4(state.localToWorld, toSimulation);
    const AABB bounds = state.minMaxAABB.ToAABB();

    for (int z = 0; z < state.numWindZones; ++z)
    {
        const WindZoneRecord& zone = state.windZones[z];
        const float s = zone.strength * multiplier;
        if (zone.mode == 0)
        {
            const Vector3f w = toSimulation.MultiplyVector3(zone.forward);
            const Vector3f dv = w * s * dt;
            for (size_t i = fromIndex; i < toIndex; ++i)
                ps.velocity[i] += dv;
        }
        else if (zone.mode == 1)
        {
            const Vector3f center = toSimulation.MultiplyPoint3(zone.position);
            const float radius = zone.radius;
            // Beyond the radius the falloff is zero, so skipping the zone changes nothing as long
            // as the bounds enclose the particles.
            if (!BoundsOverlapSphere(bounds, Sphere(center, radius)))
                continue;
            for (size_t i = fromIndex; i < toIndex; ++i)
            {
                const Vector3f d = center - ps.position[i];
                const float l = Magnitude(d);
                // A particle practically at the centre has no usable direction and gets no push.
                const Vector3f n = l > 0.00001f ? d / l : Vector3f();
                // Falloff is 1 - q * q: with radius 10, a particle 5 away has q = 0.5 and feels
                // 0.75 of the strength. Positive strength pulls towards the centre.
                float q = l / radius;
                q = q < 0.0f ? 0.0f : (q > 1.0f ? 1.0f : q);
                ps.velocity[i] += n * s * (1.0f - q * q) * dt;
            }
        }
    }
}

void ExternalForcesModule::CheckConsistency()
{
    // Negative values are kept and reverse the wind.
    if (!std::isfinite(multiplier))
        multiplier = 1.0f;
}
