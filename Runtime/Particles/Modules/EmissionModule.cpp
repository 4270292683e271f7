/*
 * Turns the cycle step t0..t1 into a whole number of particles: the continuous amount is rounded
 * down with its remainder carried in the emission state, then the bursts inside the step are
 * added. A step with t1 below t0 is taken as having wrapped past the cycle's end. The caller must
 * pass the same state each step, or the remainder is lost.
 */
#include "Runtime/Particles/Modules/EmissionModule.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Particles/ParticleMath.h"
#include "Runtime/Particles/ParticleSystemState.h"

EmissionModule::EmissionModule() : ParticleSystemModule(true) {}

unsigned int EmissionModule::CalculateEmissionCount(ParticleEmissionState& emissionState,
                                                    unsigned int& continuousCount, const Vector3f& emitterVelocity,
                                                    float t0, float t1, float dt, float lengthInSec) const
{
    // The rate always takes its upper side (random 1).
    const bool byTime = m_Type == kEmissionTypeTime;
    const float a = std::max(t0, 0.0f);
    const float e = std::max(t1, 0.0f);
    float amount;
    if (byTime)
    {
        // After a wrap both ends count: length 5, t0 4.9 and t1 0.1 give 0.1 s at the early rate
        // plus 0.1 s at the end rate.
        if (e >= a)
            amount = (e - a) * std::max(rate.Evaluate(e / lengthInSec, 1.0f), 0.0f);
        else
            amount = e * std::max(rate.Evaluate(e / lengthInSec, 1.0f), 0.0f) +
                     (lengthInSec - a) * std::max(rate.Evaluate(1.0f, 1.0f), 0.0f);
    }
    else
    {
        amount = Magnitude(emitterVelocity) * std::max(rate.Evaluate(t1 / lengthInSec, 1.0f), 0.0f) * dt;
    }

    emissionState.spacing = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    // Carries fractions between steps: at 0.4 per step the sums are 0.4, 0.8 and 1.2, so the third
    // step emits one and keeps 0.2.
    const float s = amount + emissionState.fraction;
    const int n = std::max(SaturateToInt(s), 0);
    // A saturated (or non-finite) amount carries no remainder, so later steps start clean.
    emissionState.fraction = (n == INT_MAX || !std::isfinite(s)) ? 0.0f : s - float(n);
    continuousCount = unsigned(n);

    unsigned int total = unsigned(n);
    if (byTime)
    {
        if (e >= a)
        {
            total += CountBursts(a, e);
        }
        else
        {
            total += CountBursts(0.0f, e);
            // The small margin lets a burst placed exactly at the cycle's end fire, since the
            // upper bound is exclusive.
            total += CountBursts(a, lengthInSec + 0.0001f);
        }
    }
    return total;
}

unsigned int EmissionModule::CountBursts(float from, float to) const
{
    // The stored count is clamped on reading; the guard keeps a direct write inside the four bursts too.
    const int used = std::min<int>(m_BurstCount, kMaxBursts);
    unsigned int sum = 0;
    for (int i = 0; i < used; ++i)
    {
        if (from <= time[i] && time[i] < to)
            sum += cnt[i];
    }
    return sum;
}

void EmissionModule::CheckConsistency()
{
    rate.CheckConsistency();
    rate.SetScalar(std::max(rate.scalar, 0.0f));
    if (m_BurstCount > kMaxBursts)
        m_BurstCount = kMaxBursts;
    for (int i = 0; i < m_BurstCount; ++i)
        time[i] = std::isfinite(time[i]) ? std::max(time[i], 0.0f) : 0.0f;
}
