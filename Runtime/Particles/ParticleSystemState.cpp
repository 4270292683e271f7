#include "Runtime/Particles/ParticleSystemState.h"
#include <algorithm>
#include <cmath>

namespace
{
// A non-finite stored value reads as the field's default, then the range clamp applies.
float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

template<class T>
void ReleaseArray(dynamic_array<T>& array)
{
    dynamic_array<T> empty(array.get_label());
    array.swap(empty);
}
} // namespace

void ParticleSystemReadOnlyState::CheckConsistency()
{
    const ParticleSystemReadOnlyState defaults;
    lengthInSec = std::clamp(FiniteOr(lengthInSec, defaults.lengthInSec), 0.1f, 100000.0f);
    startDelay = std::max(FiniteOr(startDelay, defaults.startDelay), 0.0f);
    speed = std::max(FiniteOr(speed, defaults.speed), 0.0f);
}

ParticleSystemState::ParticleSystemState() {}

ParticleSystemState::~ParticleSystemState()
{
    FreePerUpdateData();
}

void ParticleSystemState::AdvanceTime(const ParticleSystemReadOnlyState& roState, float dt)
{
    t += dt;
    for (PendingSubEmission& pending : pendingSubEmissions)
        pending.timeToSimulate += dt;

    if (roState.looping)
    {
        // One wrap per call: a step longer than two cycles leaves t above the length.
        if (t > roState.lengthInSec)
        {
            t -= roState.lengthInSec;
            numLoops += 1;
        }
    }
    else
        t = std::min(roState.lengthInSec, t);
}

void ParticleSystemState::FreePerUpdateData()
{
    for (dynamic_array<SubEmitterEmissionData>& records : subEmitterEmissionData)
        ReleaseArray(records);
    ReleaseArray(pendingSubEmissions);
}
